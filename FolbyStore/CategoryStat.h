#pragma once

#include "FolbyCore/FileCategory.h"

#include <QHashFunctions>

namespace folby {

// The number of files of one category and the sum of their sizes.
struct CategoryStat
{
    FileCategory category;
    qint64 count = 0;
    qint64 bytes = 0;

    friend bool operator==(const CategoryStat &a, const CategoryStat &b)
    {
        return a.category == b.category && a.count == b.count && a.bytes == b.bytes;
    }
};

inline size_t qHash(const CategoryStat &stat, size_t seed = 0) noexcept
{
    return qHashMulti(seed, int(stat.category.value()), stat.count, stat.bytes);
}

} // namespace folby
