#pragma once

#include <QString>

#include <cstdint>

namespace folby::bench {

// Lays out a realistic, deterministic tree of files for the benchmarks: folders of
// varied depth and fan-out, a real-world mix of extensions and sizes, exact copies,
// hard links, same-size files that differ only in the middle, hidden folders and
// node_modules trees. The same seed always gives the same tree.
struct TreeStats
{
    qint64 files = 0;
    qint64 folders = 0;
    qint64 copies = 0; // files that are exact copies of another file
    qint64 hardLinks = 0; // extra names for an existing file
    qint64 middleTwins = 0; // same size and ends as another file, different middle
    qint64 bytes = 0; // logical bytes of all files
};

struct TreeOptions
{
    qint64 files = 10000;
    std::uint64_t seed = 1;
    // Largest size of a file whose bytes are all written; larger files are sparse in
    // the middle (only their first and last 4 KiB and a few bytes in the middle are
    // written for twins), so a big tree stays small on disk.
    qint64 denseLimit = 8 * 1024;
};

TreeStats generateTree(const QString &root, const TreeOptions &options);

} // namespace folby::bench
