#pragma once

#include "FolbyCore/FileCategory.h"
#include "FolbyCore/FileItem.h"
#include "FolbyStore/CategoryStat.h"
#include "FolbyStore/SourceStat.h"
#include "FolbyUI/Model/WeeklyGrowth.h"

#include <QHash>
#include <QList>

namespace folby {

// The library statistics of one background pass, copied into the model once.
struct Overview
{
    QList<CategoryStat> categories;
    QList<SourceStat> sources;
    QHash<FileCategory, QList<FileItem>> shelfSamples; // every shelf category has an entry
    QList<FileItem> recentPhotos;
    QList<FileItem> recentVideos;
    QList<FileItem> recentDocuments;
    qint64 diskFree = 0;
    qint64 diskTotal = 0;
    WeeklyGrowth growth;
    qint64 screenshotCount = 0;
    qint64 largeCount = 0;
    qint64 sensitiveCount = 0;
    qint64 renameSuggestionCount = 0;
};

} // namespace folby
