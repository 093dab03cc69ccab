#pragma once

#include <QByteArray>
#include <QString>

class QFile;

namespace folby {

// Read-only access to a user's files and folders that does not touch their access
// time (O_NOATIME where the kernel allows it), so Folby's own reads never make a file
// look opened. O_NOATIME is refused (EPERM) on files the process does not own; the
// open is then retried without it. An instance holds one regular file, move-only and
// closed on destruction; the static functions open anything (folders too) the same way.
class ContentFile
{
public:
    // open(2)/openat(2) with O_NOATIME and O_CLOEXEC added; a file descriptor, or -1
    // with errno set.
    static int open(const QString &path, int flags);
    static int openAt(int dirFd, const char *name, int flags);
    // Opens `file` read-only on such a descriptor (closed with the QFile).
    static bool openForReading(QFile &file, const QString &path);

    ContentFile() = default;
    explicit ContentFile(const QString &path);
    ~ContentFile();

    ContentFile(ContentFile &&other) noexcept;
    ContentFile &operator=(ContentFile &&other) noexcept;
    ContentFile(const ContentFile &) = delete;
    ContentFile &operator=(const ContentFile &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    qint64 size() const; // -1 when unknown

    // Reads up to maxBytes from the start; a read error ends the data early.
    QByteArray readHead(qint64 maxBytes) const;

    // The whole content when the file holds at most maxBytes, else nothing. Files are
    // read rather than mapped: a file truncated by its owner while mapped would kill
    // the process with SIGBUS.
    QByteArray readAll(qint64 maxBytes) const;

private:
    void release();

    int m_fd = -1;
};

} // namespace folby
