#pragma once

#include <QtGlobal>

namespace folby {

// What the crawler compares to tell whether a file changed since it was indexed: the
// row id, the stored size, the stored modification and last-opened times in whole
// seconds since 1970 (0 when the column is NULL), and the stored inode (0 when none):
// a file copied back in place keeps its size and times but is another inode.
struct FileFingerprint
{
    qint64 id = 0;
    qint64 size = 0;
    double modifiedAt = 0;
    double lastOpenedAt = 0;
    qint64 inode = 0;

    friend bool operator==(const FileFingerprint &, const FileFingerprint &) = default;
};

} // namespace folby
