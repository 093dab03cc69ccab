#pragma once

#include <QtGlobal>

namespace folby {

// What the crawler compares to tell whether a file changed since it was indexed: the
// row id, the stored size, and the stored modification and last-opened times in whole
// seconds since 1970 (0 when the column is NULL).
struct FileFingerprint
{
    qint64 id = 0;
    qint64 size = 0;
    double modifiedAt = 0;
    double lastOpenedAt = 0;

    friend bool operator==(const FileFingerprint &, const FileFingerprint &) = default;
};

} // namespace folby
