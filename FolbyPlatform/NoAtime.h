#pragma once

#include <QString>

class QFile;

namespace folby {

// Opening files and folders for reading without moving their access time, so Folby's
// own reads never make a file look opened. O_NOATIME is refused (EPERM) on files the
// process does not own; the open is then retried without it.
class NoAtime
{
public:
    NoAtime() = delete;

    // open(2)/openat(2) with O_NOATIME added; a file descriptor, or -1 with errno set.
    static int open(const QString &path, int flags);
    static int openAt(int dirFd, const char *name, int flags);

    // Opens `file` read-only on such a descriptor (closed with the QFile).
    static bool openForReading(QFile &file, const QString &path);
};

} // namespace folby
