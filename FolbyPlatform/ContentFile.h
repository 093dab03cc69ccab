#pragma once

#include <QByteArray>
#include <QString>

namespace folby {

// Read-only access to a user's file content that does not touch its access time
// (O_NOATIME where the kernel allows it), so Folby's own reads never make a file
// look opened. Move-only; closes on destruction.
class ContentFile
{
public:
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
