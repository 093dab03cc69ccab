#pragma once

#include "FolbyCore/FileCategory.h"
#include "FolbyCore/FileItem.h"
#include "FolbyCore/IndexRoot.h"
#include "FolbyCore/ResultSort.h"
#include "FolbyEngine/CleanupCard.h"
#include "FolbyEngine/DuplicateGroup.h"
#include "FolbyStore/ActionBatch.h"
#include "FolbyStore/CategoryStat.h"
#include "FolbyStore/SavedSearch.h"
#include "FolbyStore/SourceStat.h"
#include "FolbyUI/Model/FileWindow.h"
#include "FolbyUI/Model/SearchSuggestion.h"
#include "FolbyUI/Model/Toast.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <optional>

namespace folby {

// Names for the value types of the model's properties.
using FileList = QList<FileItem>;
using FileIDSet = QSet<qint64>;
using CategoryStatMap = QHash<FileCategory, CategoryStat>;
using SourceStatList = QList<SourceStat>;
using ShelfSampleMap = QHash<FileCategory, QList<FileItem>>;
using FileByID = QHash<qint64, FileItem>;
using CleanupCardList = QList<CleanupCard>;
using DuplicateGroupList = QList<DuplicateGroup>;
using SuggestionList = QList<SearchSuggestion>;
using BatchList = QList<ActionBatch>;
using RootList = QList<IndexRoot>;
using SavedSearchList = QList<SavedSearch>;
using OptionalSort = std::optional<ResultSort>;
using OptionalFile = std::optional<FileItem>;
using OptionalToast = std::optional<Toast>;

// The model's delays. Tests shorten them; nothing ever sleeps on them.
struct ModelTimings
{
    int refreshMs = 350; // after a library change
    int refreshWhileIndexingMs = 1200;
    int contentSearchDelayMs = 220; // typing pause before the content search
    int backgroundHoldMs = 2'000; // enrichment waits this long after a keystroke or a move
    int idleMemoryCheckMs = 15'000; // how often idle readers and the heap give memory back
    int idleMemoryAfterMs = 10'000; // how long a reader stays unused before it does
    int toastMs = 10'000; // a toast's life
    // A selection of more files is counted on a worker, and a refresh works out what is
    // left of it there too; the selection bar follows a moment later.
    qsizetype selectionCountedAtOnce = 2'000;
};

} // namespace folby
