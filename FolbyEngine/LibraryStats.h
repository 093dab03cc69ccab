#pragma once

#include "FolbyStore/CategoryStat.h"
#include "FolbyStore/EnrichmentProgress.h"
#include "FolbyStore/SourceStat.h"

#include <QList>

namespace folby {

// The figures the interface shows about the whole index, read together.
struct LibraryStats
{
    QList<CategoryStat> categories;
    QList<SourceStat> sources; // largest count first
    qint64 totalCount = 0;
    qint64 sensitiveCount = 0;
    qint64 nameSuggestionCount = 0;
    EnrichmentProgress enrichment;
    qint64 trashedBytesNotRestored = 0;

    friend bool operator==(const LibraryStats &, const LibraryStats &) = default;
};

} // namespace folby
