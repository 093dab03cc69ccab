/*
 * Adds O_NOATIME to every open and falls back to a plain open on EPERM; open() and
 * openForReading() both end in openAt(), so the retries live in one place.
 */
#include "FolbyPlatform/NoAtime.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace folby {

int NoAtime::openAt(int dirFd, const char *name, int flags)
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

int NoAtime::open(const QString &path, int flags)
{
    return openAt(AT_FDCWD, QFile::encodeName(path).constData(), flags);
}

bool NoAtime::openForReading(QFile &file, const QString &path)
{
    const int fd = open(path, O_RDONLY);
    if (fd < 0)
        return false;
    // The QFile owns the descriptor only once its open succeeds, so a failure must close it here.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

} // namespace folby
