#pragma once

#include <QHashFunctions>

namespace folby {

// Where a cell sits in the grid: its section, then its position in that section.
// Ordered section first, then item, which is the order cells appear on screen.
struct IndexPath
{
    int section = 0;
    int item = 0;

    friend bool operator==(const IndexPath &, const IndexPath &) = default;
    friend auto operator<=>(const IndexPath &, const IndexPath &) = default;
};

inline size_t qHash(const IndexPath &path, size_t seed = 0) noexcept
{
    return qHashMulti(seed, path.section, path.item);
}

} // namespace folby
