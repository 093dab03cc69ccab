/*
 * Gives a test a small disk by one of two routes, chosen by the effective user: root mounts a
 * tmpfs, others mount an ext4 image through FUSE. Both leave the mount point in m_root and the
 * outcome in m_mounted, with the reason for a failure in m_whyNot. Tests check isValid() first,
 * then use fill() to take the space and release() to give it back.
 */
#include "tests/support/SmallDisk.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace folby::test {

namespace {

// Gives the process (run as root) a mount namespace of its own, once; an empty text
// on success.
QString privateMounts()
{
    // The static runs the lambda on the first call only, so later calls return the same result, a
    // failure included. Unsharing alone is not enough: copied mounts can still propagate to the
    // namespace they came from, so everything below "/" is made private too.
    static const QString failure = []() -> QString {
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

void SmallDisk::isolateMounts()
{
    // The result is dropped here because the constructor asks again and gets the stored text.
    if (::geteuid() == 0)
        privateMounts();
}

SmallDisk::SmallDisk(qint64 bytes)
{
    if (!m_dir.isValid()) {
        m_whyNot = QStringLiteral("no temporary folder");
        return;
    }
    if (::geteuid() != 0) {
        m_mounted = mountImage(bytes);
        return;
    }
    m_root = m_dir.path();
    // Must come before the mount, which would otherwise appear in the namespace shared with other
    // processes.
    m_whyNot = privateMounts();
    if (!m_whyNot.isEmpty())
        return;
    // The default size gives "size=8388608,mode=0755".
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
    if (::mount("tmpfs", QFile::encodeName(root()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
            options.constData())
        != 0) {
        m_whyNot = QStringLiteral("cannot mount a tmpfs: ")
            + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    // Set only after the mount succeeded, since the destructor unmounts on the strength of it.
    m_mounted = true;
}

bool SmallDisk::mountImage(qint64 bytes)
{
    const QStringList sbin { QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"),
        QStringLiteral("/usr/bin") };
    const QString mkfs = QStandardPaths::findExecutable(QStringLiteral("mkfs.ext4"), sbin);
    const QString fuse2fs = QStandardPaths::findExecutable(QStringLiteral("fuse2fs"), sbin);
    if (mkfs.isEmpty() || fuse2fs.isEmpty()) {
        m_whyNot = QStringLiteral(
            "fuse2fs or mkfs.ext4 is not installed (and mounting a tmpfs needs root)");
        return false;
    }
    m_whyNot = FuseMount::unavailable();
    if (!m_whyNot.isEmpty())
        return false;
    const QString image = m_dir.filePath(QStringLiteral("disk.img"));
    m_root = m_dir.filePath(QStringLiteral("disk"));
    QFile file(image);
    // Resizing gives the empty file its full length, from which mkfs takes the size of the file
    // system.
    if (!QDir().mkpath(m_root) || !file.open(QIODevice::WriteOnly) || !file.resize(bytes)) {
        m_whyNot = QStringLiteral("the image file could not be made");
        return false;
    }
    file.close();
    // Nearly all of it for files: no blocks kept for root, no journal, few inodes. Its
    // top folder is the user's.
    QProcess make;
    // Errors go to the same channel as output, so readAll() below can put them in m_whyNot.
    make.setProcessChannelMode(QProcess::MergedChannels);
    make.start(mkfs,
        { QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-m"), QStringLiteral("0"),
            QStringLiteral("-N"), QStringLiteral("64"), QStringLiteral("-O"),
            QStringLiteral("^has_journal,^resize_inode"), QStringLiteral("-E"),
            QStringLiteral("root_owner"), image });
    // The exit code means something only after a normal exit, so a timeout and a crash are ruled
    // out first.
    if (!make.waitForFinished(60000) || make.exitStatus() != QProcess::NormalExit
        || make.exitCode() != 0) {
        m_whyNot = mkfs + QStringLiteral(": ") + QString::fromLocal8Bit(make.readAll()).trimmed();
        return false;
    }
    // With default_permissions the kernel checks file modes itself; -f keeps fuse2fs in the
    // foreground.
    return m_fuse.mount(fuse2fs,
        { image, m_root, QStringLiteral("-f"), QStringLiteral("-o"),
            QStringLiteral("default_permissions,") + FuseMount::removeAtOnce },
        m_root, &m_whyNot);
}

SmallDisk::~SmallDisk()
{
    // Runs before m_dir is destroyed, so the folder is no longer a mount point when it is removed.
    // MNT_DETACH lets the unmount go through even while files on it are open.
    if (m_mounted && ::geteuid() == 0)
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
    // Halves the block from 65,536 bytes down to 1, writing at each size until an error, so a gap
    // too small for one size is filled by a later one. Only ENOSPC on a single byte counts as
    // full; another error there gives false.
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
