#pragma once

#include <QtGlobal>

#include <limits>

namespace folby {

// What a list needs of a file to place it before its record is read: its id, its
// effective date (when it arrived where it is), its size and what trashing it frees.
struct FileKey
{
    static constexpr qint64 noDate = std::numeric_limits<qint64>::min();

    qint64 id = 0;
    qint64 dateMs = noDate; // milliseconds since the epoch, UTC
    qint64 size = 0;
    qint64 reclaimable = 0;

    friend bool operator==(const FileKey &, const FileKey &) = default;
};

} // namespace folby
