#include "FolbyPlatform/ContentDigest.h"

#include "FolbyPlatform/Sha256.h"

#include "FolbyPlatform/ContentFile.h"

#include <QtEndian>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace folby {

namespace {

// An open descriptor whose cached pages are dropped when it closes.
class Reader
{
public:
    explicit Reader(const QString &path)
        : m_fd(ContentFile::open(path, O_RDONLY))
    {
        if (m_fd >= 0)
            ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    ~Reader()
    {
        if (m_fd < 0)
            return;
        ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(m_fd);
    }
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    bool isOpen() const { return m_fd >= 0; }

    // Fills up to `max` bytes from the current position (short only at the end);
    // -1 on a read error.
    qint64 read(char *buffer, qint64 max)
    {
        qint64 total = 0;
        while (total < max) {
            const ssize_t n = ::read(m_fd, buffer + total, size_t(max - total));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return -1;
            }
            if (n == 0)
                break;
            total += n;
        }
        return total;
    }

    bool seek(qint64 offset) { return ::lseek(m_fd, off_t(offset), SEEK_SET) >= 0; }

    // Drops the pages read so far, so a long file never piles up in the cache.
    void release() { ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_DONTNEED); }

private:
    int m_fd;
};

} // namespace

std::optional<QString> ContentDigest::partial(const QString &path, qint64 size)
{
    Reader reader(path);
    if (!reader.isOpen())
        return std::nullopt;
    Sha256 digest;
    uchar sizeBytes[8];
    qToLittleEndian<qint64>(size, sizeBytes);
    digest.addData(sizeBytes, 8);

    QByteArray buffer(edgeBytes, Qt::Uninitialized);
    const qint64 head = reader.read(buffer.data(), edgeBytes);
    if (head <= 0)
        return std::nullopt;
    digest.addData(buffer.constData(), std::size_t(head));

    if (size > 2 * edgeBytes) {
        // A failed seek leaves the position after the head: the tail read then
        // continues from there, as the digest of an unseekable file always has.
        reader.seek(size - edgeBytes);
        const qint64 tail = reader.read(buffer.data(), edgeBytes);
        if (tail > 0)
            digest.addData(buffer.constData(), std::size_t(tail));
    }
    return hex(digest.result());
}

std::optional<QString> ContentDigest::full(const QString &path, const std::atomic_bool *stop)
{
    Reader reader(path);
    if (!reader.isOpen())
        return std::nullopt;
    Sha256 digest;
    QByteArray buffer(blockBytes, Qt::Uninitialized);
    qint64 sinceRelease = 0;
    for (;;) {
        if (stop && stop->load(std::memory_order_relaxed))
            return std::nullopt;
        const qint64 n = reader.read(buffer.data(), blockBytes);
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        digest.addData(buffer.constData(), std::size_t(n));
        sinceRelease += n;
        if (sinceRelease >= 64 * blockBytes) {
            reader.release();
            sinceRelease = 0;
        }
    }
    return hex(digest.result());
}

QString ContentDigest::hex(const QByteArray &digest) { return QString::fromLatin1(digest.toHex()); }

} // namespace folby
