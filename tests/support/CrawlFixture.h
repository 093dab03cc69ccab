#pragma once

#include "tests/support/TempTree.h"

#include <QSet>
#include <QString>

namespace folby::test {

// A small folder tree with everything a crawl must tell apart: hidden files and
// folders, tool and cache folders, an application and a presentation package, a
// photo library, file and folder links, decomposed and emoji names, and names that
// are not UTF-8.
struct CrawlFixture
{
    // Lays the tree out in `tree`; false when something could not be created.
    static bool build(TempTree &tree);

    // Paths (relative to the tree's root) that indexing records.
    static QSet<QString> recorded();
    // Of these, the packages.
    static QSet<QString> packages();
    // Entries whose names are not UTF-8 (each skipped and counted once).
    static constexpr int badNames = 2;
};

} // namespace folby::test
