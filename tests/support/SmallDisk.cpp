#include "tests/support/SmallDisk.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace folby::test {

namespace {

// Gives the process a mount namespace of its own, once; an empty text on success.
QString privateMounts()
{
    static const QString failure = []() -> QString {
        if (::geteuid() != 0)
            return QStringLiteral("mounting a small file system needs root");
        if (::unshare(CLONE_NEWNS) != 0)
            return QStringLiteral("no mount namespace: ")
                + QString::fromLocal8Bit(std::strerror(errno));
        // Mounts made from now on stay inside this process.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return QStringLiteral("cannot make mounts private: ")
                + QString::fromLocal8Bit(std::strerror(errno));
        return QString();
    }();
    return failure;
}

const char fillerName[] = "filler";

} // namespace

void SmallDisk::isolateMounts() { privateMounts(); }

SmallDisk::SmallDisk(qint64 bytes)
{
    if (!m_dir.isValid()) {
        m_whyNot = QStringLiteral("no temporary folder");
        return;
    }
    m_whyNot = privateMounts();
    if (!m_whyNot.isEmpty())
        return;
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
    if (::mount("tmpfs", QFile::encodeName(root()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
            options.constData())
        != 0) {
        m_whyNot = QStringLiteral("cannot mount a tmpfs: ")
            + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    m_mounted = true;
}

SmallDisk::~SmallDisk()
{
    if (m_mounted)
        ::umount2(QFile::encodeName(root()).constData(), MNT_DETACH);
}

bool SmallDisk::fill()
{
    const int fd = ::open(QFile::encodeName(path(QString::fromLatin1(fillerName))).constData(),
        O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const QByteArray block(64 * 1024, 'x');
    bool full = false;
    for (qsizetype size = block.size(); size > 0 && !full; size /= 2) {
        for (;;) {
            const ssize_t n = ::write(fd, block.constData(), size_t(size));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                full = errno == ENOSPC && size == 1;
                break;
            }
        }
    }
    ::close(fd);
    return full;
}

void SmallDisk::release()
{
    ::unlink(QFile::encodeName(path(QString::fromLatin1(fillerName))).constData());
}

} // namespace folby::test
