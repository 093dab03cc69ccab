#include "FolbyPlatform/ContentFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace folby {

int ContentFile::openAt(int dirFd, const char *name, int flags)
{
    int fd;
    do {
        fd = ::openat(dirFd, name, flags | O_NOATIME | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno == EPERM) {
        do {
            fd = ::openat(dirFd, name, flags | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
    }
    return fd;
}

int ContentFile::open(const QString &path, int flags)
{
    return openAt(AT_FDCWD, QFile::encodeName(path).constData(), flags);
}

bool ContentFile::openForReading(QFile &file, const QString &path)
{
    const int fd = open(path, O_RDONLY);
    if (fd < 0)
        return false;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

ContentFile::ContentFile(const QString &path)
{
    // Non-blocking so that a FIFO or device named like a document cannot hang the
    // reader; anything but a regular file is refused.
    m_fd = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    if (m_fd < 0)
        return;
    struct stat st
    {
    };
    if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) & ~O_NONBLOCK);
}

ContentFile::~ContentFile() { release(); }

ContentFile::ContentFile(ContentFile &&other) noexcept
    : m_fd(other.m_fd)
{
    other.m_fd = -1;
}

ContentFile &ContentFile::operator=(ContentFile &&other) noexcept
{
    if (this != &other) {
        release();
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

void ContentFile::release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

qint64 ContentFile::size() const
{
    struct stat st
    {
    };
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return -1;
    return st.st_size;
}

QByteArray ContentFile::readHead(qint64 maxBytes) const
{
    QByteArray out;
    if (m_fd < 0 || maxBytes <= 0)
        return out;
    // A buffer as large as the file (and a byte more, to see one that grew), not of the
    // largest head asked for: a text of a few kilobytes takes a few kilobytes.
    const qint64 known = size();
    if (known >= 0)
        maxBytes = std::min(maxBytes, known + 1);
    out.resize(maxBytes);
    qint64 got = 0;
    while (got < maxBytes) {
        const ssize_t n = ::pread(m_fd, out.data() + got, std::size_t(maxBytes - got), got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    out.truncate(got);
    return out;
}

QByteArray ContentFile::readAll(qint64 maxBytes) const
{
    const qint64 bytes = size();
    if (bytes < 0 || bytes > maxBytes)
        return {};
    // Read one byte more than announced to notice a file that grew meanwhile.
    QByteArray out = readHead(bytes + 1);
    if (out.size() > bytes)
        return {};
    return out;
}

} // namespace folby
