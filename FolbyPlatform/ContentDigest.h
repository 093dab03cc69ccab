#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <optional>

namespace folby {

// SHA-256 digests of file content for the duplicate search, as lower-case hexadecimal
// text. Reads never move the file's access time (O_NOATIME) and tell the kernel the
// pages are not needed afterwards (posix_fadvise DONTNEED), so a scan neither marks
// files opened nor pushes the user's working set out of the page cache. No state;
// callable from any thread.
class ContentDigest
{
public:
    ContentDigest() = delete;

    static constexpr qint64 edgeBytes = 65536;
    static constexpr qint64 blockBytes = 1048576;

    // The digest of the size (8 bytes, little-endian), the first 64 KiB and, when
    // `size` exceeds 128 KiB, the 64 KiB that start at size - 64 KiB. `size` is the
    // one the caller holds for the file, not a fresh one. Nothing when the file cannot
    // be opened, the first read fails or the file is empty.
    static std::optional<QString> partial(const QString &path, qint64 size);

    // The digest of the whole content, read in 1 MiB blocks. Nothing when the file
    // cannot be opened, any read fails or `stop` (when given) is set between blocks.
    static std::optional<QString> full(const QString &path, const std::atomic_bool *stop = nullptr);

    // 64 lower-case hexadecimal digits of a 32-byte digest.
    static QString hex(const QByteArray &digest);
};

} // namespace folby
