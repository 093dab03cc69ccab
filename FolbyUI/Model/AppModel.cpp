/*
 * Holds the state the screens show, signals its changes and hands the work itself to collaborators
 * made in the constructor. A search text is parsed into a spec, the spec and the selected place
 * decide which list is loaded, and the list together with the selected ids gives the selection
 * summary. Setters store a value with its signal, and some then run a follow-up step, so the order
 * inside them matters. Counts and facts that arrive late from workers are matched against epoch
 * counters and dropped when the selection has moved on.
 */
#include "FolbyUI/Model/AppModel.h"

#include "FolbyCore/EnrichState.h"
#include "FolbyCore/NameState.h"
#include "FolbyCore/QueryParser.h"
#include "FolbyCore/Settings.h"
#include "FolbyEngine/Engine.h"
#include "FolbyEngine/Enricher.h"
#include "FolbyPlatform/ReleaseOffThread.h"
#include "FolbyPlatform/ThreadPools.h"
#include "FolbyUI/Desktop/DesktopSettings.h"
#include "FolbyUI/Desktop/FileOpener.h"
#include "FolbyUI/Desktop/ShowInFiles.h"
#include "FolbyUI/Kit/FutureResult.h"
#include "FolbyUI/Model/DestinationSpec.h"
#include "FolbyUI/Model/FileListLoader.h"
#include "FolbyUI/Model/FileOperations.h"
#include "FolbyUI/Model/LibraryOperations.h"
#include "FolbyUI/Model/ModelReads.h"
#include "FolbyUI/Model/RefreshScheduler.h"
#include "FolbyUI/Model/ScanRunner.h"
#include "FolbyUI/Model/SearchModeController.h"
#include "FolbyUI/Model/TidyScore.h"
#include "FolbyUI/Model/ToastCenter.h"
#include "FolbyUI/Model/ViewSettings.h"

#include <QFileInfo>
#include <QThreadPool>

#include <algorithm>

namespace folby {

AppModel::AppModel(Engine &engine, QObject *parent)
    : AppModel(engine, Settings::instance(), parent)
{ }

AppModel::AppModel(Engine &engine, Settings &settings, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_settings(settings)
    , m_reads(std::make_unique<ModelReads>(engine))
{
    // Set straight into the members, without signals: nothing can be connected yet to a model
    // still being constructed.
    const ViewSettings view(settings);
    m_viewMode = view.viewMode();
    m_cellSize = view.cellSize();
    m_showInspector = view.showInspector();
    m_groupByDate = view.groupByDate();
    m_recentSearches = view.recentSearches();
    // Motion follows the desktop's preference, read now and whenever it changes.
    DesktopSettings &desktop = DesktopSettings::instance();
    m_reduceMotion = desktop.reduceMotion();
    connect(&desktop, &DesktopSettings::changed, this,
        [this, &desktop] { setReduceMotion(desktop.reduceMotion()); });
    // "Show in Files" with nothing on the desktop to show the folder says so.
    connect(&ShowInFiles::instance(), &ShowInFiles::failed, this, [this](const QString &folder) {
        showToast(Toast::error(QStringLiteral("Couldn't open a file manager"), folder));
    });
    // So does a file, a folder or an address that nothing on the desktop opens.
    connect(&FileOpener::instance(), &FileOpener::failed, this,
        [this](const QUrl &url, const QString &reason) {
            const QString name = url.isLocalFile() ? QFileInfo(url.toLocalFile()).fileName()
                                                   : url.toDisplayString();
            showToast(
                Toast::error(QStringLiteral("Couldn't open \u201C%1\u201D").arg(name), reason));
        });

    // One small read, on a worker like every other; the window cannot be chosen before
    // it is known whether the library has roots.
    m_roots = m_reads->roots().result();
    m_onboardingNeeded = m_roots.isEmpty();

    // Each collaborator takes the model by reference, and its pointer is null until its line here
    // has run. Setters that can do without the loader test m_fileList first.
    m_refresh = std::make_unique<RefreshScheduler>(*this);
    m_fileList = std::make_unique<FileListLoader>(*this);
    m_scans = std::make_unique<ScanRunner>(*this);
    m_toasts = std::make_unique<ToastCenter>(*this);
    m_fileOps = std::make_unique<FileOperations>(*this);
    m_libraryOps = std::make_unique<LibraryOperations>(*this);
    m_searchMode = std::make_unique<SearchModeController>(*this);
    // Records arriving may complete a small selection (or change its facts).
    connect(this, &AppModel::fileItemsChanged, this, [this] {
        // Longer selections are left out, so that records arriving for a large selection do not
        // start a new count each time.
        if (!m_selectionSummary.isEmpty()
            && m_selectionSummary.count <= FileListLoader::selectionKeptRead)
            updateSelectionSummary();
    });

    // The page caches a search left in its readers and the memory it freed are given
    // back once nothing has used them for a while, the heap's only while nothing here
    // changes.
    for (auto signal :
        { &AppModel::filesChanged, &AppModel::fileItemsChanged, &AppModel::selectedIDsChanged,
            &AppModel::searchTextChanged, &AppModel::selectionChanged, &AppModel::overviewApplied,
            &AppModel::batchesChanged, &AppModel::operationFinished })
        connect(this, signal, this, [this] { m_reads->noteActivity(); });
    m_idleMemory.setInterval(m_timings.idleMemoryCheckMs);
    connect(&m_idleMemory, &QTimer::timeout, this, [this] {
        m_reads->releaseIdleMemory(std::chrono::milliseconds(m_timings.idleMemoryAfterMs));
    });
    m_idleMemory.start();
}

AppModel::~AppModel()
{
    // Stop the timers and waiting work first, then wait for the workers.
    m_idleMemory.stop();
    // The collaborators go in the reverse of the order they were made in, while the model members
    // they refer to still exist. m_reads was made before them and goes last.
    m_searchMode.reset();
    m_libraryOps.reset();
    m_fileOps.reset();
    m_toasts.reset();
    m_scans.reset();
    m_fileList.reset();
    m_refresh.reset();
    m_reads.reset();
}

// --- Setters ---------------------------------------------------------------------------

void AppModel::setEngineStarted(bool v)
{
    store(m_engineStarted, v, &AppModel::engineStartedChanged);
}

void AppModel::setSelection(const SidebarItem &v)
{
    // Copied before store overwrites the member: the side effect compares the two to see whether
    // the place changed.
    const SidebarItem old = m_selection;
    store(m_selection, v, &AppModel::selectionChanged);
    selectionSideEffect(old);
}

void AppModel::giveWayToTheScreen()
{
    // The screen goes first: background enrichment waits while the person searches
    // and browses, so the reads for what they see neither share the processor with it
    // nor find their snapshot renewed by its commits.
    m_engine.enricher().holdFor(std::chrono::milliseconds(m_timings.backgroundHoldMs));
}

void AppModel::selectionSideEffect(const SidebarItem &old)
{
    // Nothing below runs for the place already shown; a caller that wants its list read again
    // calls reloadFiles itself, as searchTextSideEffect does.
    if (m_selection == old)
        return;
    giveWayToTheScreen();
    if (m_selection.kind() != SidebarItem::search)
        setPreviousSelection(m_selection);
    // Going anywhere but the search itself ends the search: the sidebar comes back and
    // the field empties.
    if (m_isSearchMode && m_selection.kind() != SidebarItem::search && m_searchMode)
        m_searchMode->exitSearchMode();
    // The selected ids belong to the list being left, so they go before the new list is asked for,
    // and reloadFiles is told to keep none.
    setSelectedIDs({});
    reloadFiles(false);
}

void AppModel::setPreviousSelection(const SidebarItem &v)
{
    // Never `search`: that is the place a search returns from, not to.
    if (v.kind() == SidebarItem::search)
        return;
    store(m_previousSelection, v, &AppModel::previousSelectionChanged);
}

void AppModel::setSearchText(const QString &v)
{
    // The order matters: the text is parsed and its list asked for first, then the text is stored
    // and signalled, then the side effect applies the parsed spec. A listener of searchTextChanged
    // therefore still finds the former m_searchSpec.
    const QString old = m_searchText;
    std::optional<QuerySpec> parsed;
    if (v != old) {
        // A blank text leaves parsed empty, which is how searchTextSideEffect learns that there is
        // nothing to search for.
        if (const QString trimmed = trimmedSpaces(v); !trimmed.isEmpty())
            parsed = QueryParser::current().parse(trimmed);
        // A text that asks for a new list has it read while the screens follow the text
        // (their layout takes a few milliseconds): its first page is then in their first
        // paint.
        if (parsed && m_fileList
            && !(m_selection.kind() == SidebarItem::search && *parsed == m_searchSpec)) {
            // Built from *parsed, as m_searchSpec is not replaced until the side effect runs. The
            // other arguments are those spec() passes, so that both describe the same list.
            if (const auto spec = DestinationSpec::of(SidebarItem(SidebarItem::search),
                    m_savedSearches, m_roots, *parsed, m_sortOverride)) {
                giveWayToTheScreen();
                m_fileList->readAhead(*spec);
            }
        }
    }
    store(m_searchText, v, &AppModel::searchTextChanged);
    searchTextSideEffect(old, parsed);
    // Reads ahead that no load took over (the text changed nothing after all).
    if (m_fileList)
        m_fileList->dropReadAhead();
}

void AppModel::searchTextSideEffect(const QString &old, const std::optional<QuerySpec> &parsed)
{
    if (m_searchText == old)
        return;
    giveWayToTheScreen();
    // Typed text governs the spec again, which ends an edit made through editSearchSpec, even if
    // the new text reads as the same query.
    m_searchSpecEdited = false;
    if (parsed) {
        const QuerySpec &spec = *parsed;
        // Text that reads as the query already searched for ("pdf" then "pdfs", a space
        // typed) leaves its list as it is, shown or on its way.
        if (m_selection.kind() == SidebarItem::search && spec == m_searchSpec)
            return;
        setSearchSpec(spec);
        // setSelection has no further effect when the place is unchanged, so a search already
        // shown is reloaded here. Coming from elsewhere, the side effect of the selection does the
        // reload.
        if (m_selection.kind() == SidebarItem::search)
            reloadFiles(false);
        else
            setSelection(SidebarItem::search);
        return;
    }
    setSearchSpec(QuerySpec());
    // Without text, search mode stays on the search with an empty list, while outside search mode
    // the previous place comes back.
    if (m_isSearchMode) {
        m_fileList->supersede();
        setFiles({});
        if (m_selection.kind() != SidebarItem::search)
            setSelection(SidebarItem::search);
    } else if (m_selection.kind() == SidebarItem::search) {
        setSelection(m_previousSelection);
    }
}

void AppModel::setSearchSpec(const QuerySpec &v)
{
    store(m_searchSpec, v, &AppModel::searchSpecChanged);
}
void AppModel::setSearchFocusToken(int v)
{
    store(m_searchFocusToken, v, &AppModel::searchFocusTokenChanged);
}
void AppModel::setFiles(const FileWindow &v)
{
    if (m_files == v)
        return;
    m_files = v;
    // The flags are held by row, so they mean nothing once the rows belong to another list.
    m_selectedRowFlags.reset();
    if (m_fileList)
        m_fileList->readSelected();
    // Done before filesChanged, so that a listener reading both finds list and summary in step,
    // unless the selection is long enough to be counted on a worker.
    updateSelectionSummary();
    emit filesChanged();
}

void AppModel::setFilesTotal(FileTotals v)
{
    m_filesTotal = v;
    emit filesTotalChanged();
}

bool AppModel::isListReadAhead() const { return m_fileList && m_fileList->isReadingAhead(); }

void AppModel::setIsLoadingFiles(bool v)
{
    store(m_isLoadingFiles, v, &AppModel::isLoadingFilesChanged);
}
void AppModel::setSelectedIDs(const FileIDSet &v)
{
    if (v == m_selectedIDs)
        return;
    ReleaseOffThread::drop(std::exchange(m_selectedIDs, v));
    m_selectedRowFlags.reset();
    // Both counters move with the ids, but m_selectionEpoch also moves when applySelectionCount
    // starts a new read of the facts, while m_selectionVersion does not.
    ++m_selectionEpoch;
    ++m_selectionVersion;
    // A few selected records are read at once, so that actions on them act at once.
    if (m_fileList)
        m_fileList->readSelected();
    updateSelectionSummary();
    emit selectedIDsChanged();
}
void AppModel::setSortOverride(OptionalSort v)
{
    store(m_sortOverride, v, &AppModel::sortOverrideChanged);
}

void AppModel::setViewMode(ViewMode v)
{
    store(m_viewMode, v, &AppModel::viewModeChanged);
    ViewSettings(m_settings).setViewMode(m_viewMode);
}

void AppModel::setCellSize(double v)
{
    // Clamped before it is stored, so that the member and the saved setting agree on the limited
    // value.
    store(m_cellSize, ViewSettings::clampedCellSize(v), &AppModel::cellSizeChanged);
    ViewSettings(m_settings).setCellSize(m_cellSize);
}

void AppModel::setShowInspector(bool v)
{
    store(m_showInspector, v, &AppModel::showInspectorChanged);
    ViewSettings(m_settings).setShowInspector(m_showInspector);
}

void AppModel::setGroupByDate(bool v)
{
    store(m_groupByDate, v, &AppModel::groupByDateChanged);
    ViewSettings(m_settings).setGroupByDate(m_groupByDate);
}

void AppModel::setQuickLookURL(const QUrl &v)
{
    store(m_quickLookURL, v, &AppModel::quickLookURLChanged);
    syncQuickLook();
}

void AppModel::setRenameTarget(const OptionalFile &v)
{
    store(m_renameTarget, v, &AppModel::renameTargetChanged);
}
void AppModel::setCategoryStats(const CategoryStatMap &v)
{
    store(m_categoryStats, v, &AppModel::categoryStatsChanged);
}
void AppModel::setSourceStats(const SourceStatList &v)
{
    store(m_sourceStats, v, &AppModel::sourceStatsChanged);
}
void AppModel::setShelfSamples(const ShelfSampleMap &v)
{
    store(m_shelfSamples, v, &AppModel::shelfSamplesChanged);
}
void AppModel::setRecentPhotos(const FileList &v)
{
    store(m_recentPhotos, v, &AppModel::recentPhotosChanged);
}
void AppModel::setRecentVideos(const FileList &v)
{
    store(m_recentVideos, v, &AppModel::recentVideosChanged);
}
void AppModel::setRecentDocuments(const FileList &v)
{
    store(m_recentDocuments, v, &AppModel::recentDocumentsChanged);
}
void AppModel::setCleanupCards(const CleanupCardList &v)
{
    // Without a total of its own, reclaimableBytes adds up the cards. Dropping a former total can
    // change that number though the cards are the same, so the signal is then sent here. The total
    // is reset first so that a listener of store's signal already reads the new number.
    const bool bytesChange = m_cleanupBytes.has_value();
    m_cleanupBytes.reset();
    if (!store(m_cleanupCards, v, &AppModel::cleanupCardsChanged) && bytesChange)
        emit cleanupCardsChanged();
}

void AppModel::setCleanupCards(const CleanupCardList &v, qint64 bytesTogether)
{
    // An empty optional differs from any number, so a first total counts as a change, 0 included.
    // The total need not be the sum: with cards of 100 and 50 and bytesTogether 120,
    // reclaimableBytes gives 120.
    const bool bytesChange = m_cleanupBytes != bytesTogether;
    m_cleanupBytes = bytesTogether;
    if (!store(m_cleanupCards, v, &AppModel::cleanupCardsChanged) && bytesChange)
        emit cleanupCardsChanged();
}
void AppModel::setCleanupSamples(const FileByID &v)
{
    store(m_cleanupSamples, v, &AppModel::cleanupSamplesChanged);
}
void AppModel::setIsScanningCleanup(bool v)
{
    store(m_isScanningCleanup, v, &AppModel::isScanningCleanupChanged);
}
void AppModel::setGrowth(const WeeklyGrowth &v) { store(m_growth, v, &AppModel::growthChanged); }
void AppModel::setTotalCount(qint64 v) { store(m_totalCount, v, &AppModel::totalCountChanged); }
void AppModel::setTotalBytes(qint64 v) { store(m_totalBytes, v, &AppModel::totalBytesChanged); }
void AppModel::setDiskFree(qint64 v) { store(m_diskFree, v, &AppModel::diskFreeChanged); }
void AppModel::setDiskTotal(qint64 v) { store(m_diskTotal, v, &AppModel::diskTotalChanged); }
void AppModel::setScreenshotCount(qint64 v)
{
    store(m_screenshotCount, v, &AppModel::screenshotCountChanged);
}
void AppModel::setLargeCount(qint64 v) { store(m_largeCount, v, &AppModel::largeCountChanged); }
void AppModel::setSensitiveCount(qint64 v)
{
    store(m_sensitiveCount, v, &AppModel::sensitiveCountChanged);
}
void AppModel::setRenameSuggestionCount(qint64 v)
{
    store(m_renameSuggestionCount, v, &AppModel::renameSuggestionCountChanged);
}
void AppModel::setAppearanceTick(int v)
{
    store(m_appearanceTick, v, &AppModel::appearanceTickChanged);
}
void AppModel::setShowCommandPalette(bool v)
{
    store(m_showCommandPalette, v, &AppModel::showCommandPaletteChanged);
}
// Sets the flag alone; going in or out of search mode is left to SearchModeController.
void AppModel::setIsSearchMode(bool v) { store(m_isSearchMode, v, &AppModel::isSearchModeChanged); }
void AppModel::setColumnVisibility(ColumnVisibility v)
{
    store(m_columnVisibility, v, &AppModel::columnVisibilityChanged);
}
void AppModel::setSuggestions(const SuggestionList &v)
{
    store(m_suggestions, v, &AppModel::suggestionsChanged);
}
void AppModel::setRecentSearches(const QStringList &v)
{
    store(m_recentSearches, v, &AppModel::recentSearchesChanged);
}
void AppModel::setExactGroups(const DuplicateGroupList &v)
{
    store(m_exactGroups, v, &AppModel::exactGroupsChanged);
}
void AppModel::setLookAlikeGroups(const DuplicateGroupList &v)
{
    store(m_lookAlikeGroups, v, &AppModel::lookAlikeGroupsChanged);
}
void AppModel::setScanningDuplicates(bool v)
{
    store(m_scanningDuplicates, v, &AppModel::scanningDuplicatesChanged);
}
void AppModel::setScanningLookAlikes(bool v)
{
    store(m_scanningLookAlikes, v, &AppModel::scanningLookAlikesChanged);
}
void AppModel::setDuplicatesScanned(bool v)
{
    store(m_duplicatesScanned, v, &AppModel::duplicatesScannedChanged);
}
void AppModel::setBatches(const BatchList &v) { store(m_batches, v, &AppModel::batchesChanged); }
void AppModel::setRoots(const RootList &v) { store(m_roots, v, &AppModel::rootsChanged); }
void AppModel::setSavedSearches(const SavedSearchList &v)
{
    store(m_savedSearches, v, &AppModel::savedSearchesChanged);
}
void AppModel::setIsIndexing(bool v) { store(m_isIndexing, v, &AppModel::isIndexingChanged); }
void AppModel::setIndexedFound(int v) { store(m_indexedFound, v, &AppModel::indexedFoundChanged); }
void AppModel::setOcrDone(int v) { store(m_ocrDone, v, &AppModel::ocrDoneChanged); }
void AppModel::setOcrTotal(int v) { store(m_ocrTotal, v, &AppModel::ocrTotalChanged); }
void AppModel::setIndexingProblem(EngineEvent::Problem v)
{
    store(m_indexingProblem, v, &AppModel::indexingProblemChanged);
}
void AppModel::setPassedOver(qint64 v) { store(m_passedOver, v, &AppModel::passedOverChanged); }
void AppModel::setPaused(bool v) { store(m_paused, v, &AppModel::pausedChanged); }
void AppModel::setToast(const OptionalToast &v) { store(m_toast, v, &AppModel::toastChanged); }
void AppModel::setOnboardingNeeded(bool v)
{
    store(m_onboardingNeeded, v, &AppModel::onboardingNeededChanged);
}
void AppModel::setReduceMotion(bool v) { store(m_reduceMotion, v, &AppModel::reduceMotionChanged); }

void AppModel::editSearchSpec(const std::function<void(QuerySpec &)> &edit)
{
    // Changes the spec in place and signals in any case, without comparing. The list is not
    // reloaded here and the text stays as it was; m_searchSpecEdited records the edit until the
    // text changes again.
    edit(m_searchSpec);
    m_searchSpecEdited = true;
    emit searchSpecChanged();
}

void AppModel::editRecentSearches(const std::function<void(QStringList &)> &edit)
{
    // The edit works on the member itself, without a copy, and is signalled even if it changed
    // nothing. The two functions below do the same.
    edit(m_recentSearches);
    emit recentSearchesChanged();
}

void AppModel::editExactGroups(const std::function<void(DuplicateGroupList &)> &edit)
{
    edit(m_exactGroups);
    emit exactGroupsChanged();
}

void AppModel::editLookAlikeGroups(const std::function<void(DuplicateGroupList &)> &edit)
{
    edit(m_lookAlikeGroups);
    emit lookAlikeGroupsChanged();
}

// --- Derived ---------------------------------------------------------------------------

std::optional<QuerySpec> AppModel::spec(const SidebarItem &item) const
{
    return DestinationSpec::of(item, m_savedSearches, m_roots, m_searchSpec, m_sortOverride);
}

ResultSort AppModel::effectiveSort() const
{
    // Newest first stands in both for a place without a spec and for a spec without a sort.
    const auto s = spec(m_selection);
    return s && s->sort ? *s->sort : ResultSort(ResultSort::newest);
}

bool AppModel::showsDateSections() const
{
    if (!m_groupByDate)
        return false;
    // Sections by date need rows in date order; in another order one day's files would be
    // scattered and its heading repeated.
    const ResultSort sort = effectiveSort();
    return sort == ResultSort::newest || sort == ResultSort::oldest;
}

QList<qsizetype> AppModel::selectedRows() const
{
    QList<qsizetype> rows;
    rows.reserve(m_selectedIDs.size());
    for (qint64 id : m_selectedIDs) {
        // An id that the list does not hold gives a negative row and is passed over. Ids at rows 7
        // and 2 and one not listed give [2, 7] after the sort.
        if (const qsizetype row = m_files.rowOf(id); row >= 0)
            rows.append(row);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

FileList AppModel::selectedFiles() const
{
    // An empty answer has two meanings: no listed file is selected, or one of them is not read
    // yet. selectionRead tells them apart.
    FileList list;
    const QList<qsizetype> rows = selectedRows();
    list.reserve(rows.size());
    for (qsizetype row : rows) {
        // Nothing acts on part of a selection.
        if (!m_files.isRead(row))
            return {};
        list.append(m_files.at(row));
    }
    return list;
}

// Counts only selected files that the list holds, and keeps the former number while a long
// selection is still being counted.
qsizetype AppModel::selectedCount() const { return m_selectionSummary.count; }

void AppModel::updateSelectionSummary()
{
    // Each call makes older counts out of date. If count 5 is still on the worker when call 6
    // starts, its result finds m_countEpoch at 6 and is dropped.
    const quint64 epoch = ++m_countEpoch;
    if (m_selectedIDs.size() > m_timings.selectionCountedAtOnce) {
        // A long selection is counted from the list's keys on a worker; the bar follows.
        onResult(this, ThreadPools::runUserInitiated([keys = m_files.keys(), ids = m_selectedIDs] {
            return countSelection(keys, ids);
        }),
            [this, epoch](const SelectionCount &counted) {
                // isWhole is asked now, not when the count began, as the list may have been filled
                // in meanwhile.
                if (epoch == m_countEpoch)
                    applySelectionCount(counted, m_files.isWhole());
            });
        return;
    }
    SelectionCount counted;
    SelectionSummary &summary = counted.summary;
    // Count, size and the first rows from the keys: one look-up a selected id.
    QList<qsizetype> first;
    bool allRead = true;
    for (qint64 id : std::as_const(m_selectedIDs)) {
        const qsizetype row = m_files.rowOf(id);
        if (row < 0)
            continue;
        counted.listed.append(id);
        ++summary.count;
        summary.size += m_files.key(row).size;
        summary.bytes += m_files.key(row).reclaimable;
        // Keeps the three lowest rows, in order, without sorting the whole selection. Rows 9, 4,
        // 7, 2 give [9], [4, 9], [4, 7, 9], then 2 goes in front and 9 drops out: [2, 4, 7].
        if (first.size() < 3 || row < first.last()) {
            first.insert(std::lower_bound(first.begin(), first.end(), row), row);
            if (first.size() > 3)
                first.removeLast();
        }
        if (allRead && !m_files.record(row))
            allRead = false;
    }
    summary.firstRows = first;
    applySelectionCount(counted, allRead);
}

void AppModel::applySelectionCount(const SelectionCount &counted, bool recordsAtHand)
{
    // Adds the two facts, recognised text and suggested name, to a finished count and signals if
    // the summary changed. The facts come from the records at hand, else from the summary before,
    // else from a read of their own.
    SelectionSummary summary = counted.summary;
    if (summary.count == 0) {
        summary.factsKnown = true;
    } else if (recordsAtHand) {
        // Every record is at hand: the facts from them, without a copy.
        summary.factsKnown = true;
        for (qint64 id : counted.listed) {
            // The count may come from a worker, so the row is looked up afresh, and a file without
            // a record is skipped.
            const qsizetype row = m_files.rowOf(id);
            const FileItem *f = row >= 0 ? m_files.record(row) : nullptr;
            if (!f)
                continue;
            summary.recognisedText = summary.recognisedText || f->ocrState == EnrichState::done;
            summary.suggestedName = summary.suggestedName || f->nameState == NameState::suggested;
            if (summary.recognisedText && summary.suggestedName)
                break;
        }
        // Marks the facts as belonging to this selection, so that the next branch can keep them
        // when a later call comes without the records.
        m_factsEpoch = m_selectionEpoch;
    } else if (m_factsEpoch == m_selectionEpoch && summary.count == m_selectionSummary.count) {
        // The facts of this selection are read, or being read (a list read again for a
        // change of the library keeps them: the same files are selected).
        summary.factsKnown = m_selectionSummary.factsKnown;
        // If the read is still under way, the facts are carried over as they stand, and its answer
        // is still accepted because the epoch has not moved.
        summary.recognisedText = m_selectionSummary.recognisedText;
        summary.suggestedName = m_selectionSummary.suggestedName;
    } else {
        // Making both counters equal marks the facts as asked for. The step is needed even for the
        // same ids, as this branch also runs when the number of listed files changed; an answer
        // for the former set then fails the epoch test below.
        m_factsEpoch = ++m_selectionEpoch;
        const quint64 epoch = m_selectionEpoch;
        // Tells a read still running that its answer is no longer wanted. The next read gets a
        // flag of its own, so that it does not start cancelled.
        if (m_factsCancel)
            m_factsCancel->store(true);
        m_factsCancel = ModelReads::newFlag();
        onResult(this, m_reads->selectionFacts(counted.listed, m_factsCancel),
            [this, epoch](const SelectionFacts &facts) {
                if (epoch != m_selectionEpoch)
                    return;
                // Starts from the summary as it is now, so that only the facts are replaced and a
                // count or size updated during the read is kept.
                SelectionSummary known = m_selectionSummary;
                known.factsKnown = true;
                known.recognisedText = facts.recognisedText;
                known.suggestedName = facts.suggestedName;
                if (known != m_selectionSummary) {
                    m_selectionSummary = known;
                    emit selectionSummaryChanged();
                }
            });
    }
    if (summary != m_selectionSummary) {
        m_selectionSummary = summary;
        emit selectionSummaryChanged();
    }
}

void AppModel::setFilesKeeping(const FileWindow &files, const FileIDSet &kept,
    const SelectionCount &counted, std::shared_ptr<const std::vector<bool>> rows)
{
    // Puts a new list and the selection kept with it in place together. Both members are set
    // before filesChanged, so its listeners do not find the new list with the old ids. Unlike
    // setFiles and setSelectedIDs, it takes a count already made.
    m_files = files;
    // Flags given for a different number of rows cannot fit this list and are left out.
    m_selectedRowFlags = rows && rows->size() == size_t(files.size()) ? std::move(rows) : nullptr;
    const bool changed = kept != m_selectedIDs;
    if (changed) {
        ReleaseOffThread::drop(std::exchange(m_selectedIDs, kept));
        ++m_selectionEpoch;
        ++m_selectionVersion;
    }
    if (m_fileList)
        m_fileList->readSelected();
    // Makes a count begun for the former list or ids out of date, so that it cannot overwrite the
    // one given.
    ++m_countEpoch;
    // With false the facts are not looked up record by record: for the same ids and count they can
    // be kept, otherwise they are read.
    applySelectionCount(counted, false);
    emit filesChanged();
    if (changed)
        emit selectedIDsChanged();
}

void AppModel::withSelectedFiles(std::function<void(const FileList &)> action)
{
    if (m_fileList)
        m_fileList->withSelectedFiles(std::move(action));
}

void AppModel::trashSelected()
{
    if (m_fileList)
        m_fileList->trashSelected();
}

bool AppModel::selectionRead() const
{
    for (qint64 id : m_selectedIDs) {
        // Selected ids that the list does not hold do not count as unread, so a selection with
        // nothing listed gives true.
        if (const qsizetype row = m_files.rowOf(id); row >= 0 && !m_files.isRead(row))
            return false;
    }
    return true;
}

void AppModel::needFile(qsizetype row)
{
    if (m_fileList)
        m_fileList->needFile(row);
}

qint64 AppModel::reclaimableBytes() const
{
    // A total set with the cards wins over their sum, even when it is 0.
    if (m_cleanupBytes)
        return *m_cleanupBytes;
    qint64 sum = 0;
    for (const CleanupCard &card : m_cleanupCards)
        sum += card.bytes;
    return sum;
}

int AppModel::healthScore() const
{
    // The values go by position. healthAdvice passes the same six in the same order, so that the
    // score and the advice speak of the same state; change both together.
    return TidyScore::score({ m_totalBytes, reclaimableBytes(), m_sensitiveCount,
        m_renameSuggestionCount, m_cleanupCards, m_exactGroups.size() });
}

QString AppModel::healthAdvice() const
{
    return TidyScore::advice({ m_totalBytes, reclaimableBytes(), m_sensitiveCount,
        m_renameSuggestionCount, m_cleanupCards, m_exactGroups.size() });
}

QString AppModel::trimmedSpaces(const QString &text)
{
    // Only tabs and space separators are cut, so a line break stays and stops the cut: "\t pdf \n"
    // gives "pdf \n". For a blank text begin runs up to end and the result is empty.
    const auto isSpace
        = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isSpace(text.at(begin)))
        ++begin;
    while (end > begin && isSpace(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// --- Forwarding to the collaborators ----------------------------------------------------

void AppModel::start() { m_refresh->start(); }
// The forwards in this section use their collaborator without a test, so they need the constructor
// to have finished and the destructor not to have begun.
void AppModel::handle(const EngineEvent &event) { m_refresh->handle(event); }
void AppModel::scheduleRefresh() { m_refresh->scheduleRefresh(); }
void AppModel::refreshStats() { m_refresh->refreshStats(); }
void AppModel::reloadLists(std::function<void()> then) { m_refresh->reloadLists(std::move(then)); }
void AppModel::reloadBatches() { m_refresh->reloadBatches(); }
void AppModel::apply(const Overview &overview) { m_refresh->apply(overview); }
void AppModel::crawlAgainWhenCrawlEnds() { m_refresh->crawlAgainAfterCurrent(); }

void AppModel::reloadFiles(bool keepSelection) { m_fileList->reloadFiles(keepSelection); }
void AppModel::loadFiles(
    const QuerySpec &spec, const QList<qint64> &contentMatches, bool keepSelection)
{
    m_fileList->loadFiles(spec, contentMatches, keepSelection);
}
void AppModel::searchContent(const QuerySpec &spec) { m_fileList->searchContent(spec); }
// The chips of UnderstoodRow call this with the id of the chip they show at the moment of the
// click.
void AppModel::removeChip(const QString &chipID) { m_fileList->removeChip(chipID); }
void AppModel::setDatePreset(std::optional<DatePreset> preset)
{
    // The optional may be empty as well as hold a preset; "Any date" in the menu of UnderstoodRow
    // goes through removeChip instead.
    m_fileList->setDatePreset(preset);
}
void AppModel::syncQuickLook() { m_fileList->syncQuickLook(); }

void AppModel::scanCleanup() { m_scans->scanCleanup(); }
void AppModel::scanDuplicates() { m_scans->scanDuplicates(); }
void AppModel::scanLookAlikes() { m_scans->scanLookAlikes(); }
void AppModel::setKeeper(const QString &groupID, qint64 keeperID, bool lookAlike)
{
    // The model holds exact and look-alike groups in separate lists, so lookAlike goes along with
    // the id to say which kind is meant.
    m_scans->setKeeper(groupID, keeperID, lookAlike);
}
void AppModel::rescan() { m_scans->rescan(); }

void AppModel::showToast(const Toast &toast) { m_toasts->showToast(toast); }
void AppModel::dismissToast(const QUuid &id) { m_toasts->dismissToast(id); }
void AppModel::trash(const FileList &files, const QString &title)
{
    m_fileOps->trash(files, title);
}
void AppModel::trashByID(const QList<qint64> &ids, const QString &title)
{
    m_fileOps->trashByID(ids, title);
}
void AppModel::move(const FileList &files, const QString &folder)
{
    m_fileOps->move(files, folder);
}
void AppModel::zip(const FileList &files) { m_fileOps->zip(files); }
void AppModel::rename(const FileItem &file, const QString &newName)
{
    m_fileOps->rename(file, newName);
}
void AppModel::applyNames(const QList<QPair<FileItem, QString>> &pairs)
{
    // The pairs have the form SelectionBarRules::autoNamePairs returns: a file with its new name.
    m_fileOps->applyNames(pairs);
}
void AppModel::execute(const CommandPlan &plan) { m_fileOps->execute(plan); }
void AppModel::undo(qint64 batchID) { m_fileOps->undo(batchID); }
void AppModel::putBack(qint64 batchID, const QSet<qint64> &itemIDs)
{
    m_fileOps->putBack(batchID, itemIDs);
}
void AppModel::undoLatest() { m_fileOps->undoLatest(); }
void AppModel::markNotSensitive(const FileList &files, std::function<void(bool)> stored)
{
    m_fileOps->markNotSensitive(files, std::move(stored));
}

void AppModel::setAutoNameMode(AutoNameMode mode) { m_libraryOps->setAutoNameMode(mode); }
void AppModel::keepCurrentNames(const FileList &files, std::function<void(bool)> stored)
{
    m_libraryOps->keepCurrentNames(files, std::move(stored));
}
void AppModel::saveCurrentSearch() { m_libraryOps->saveCurrentSearch(); }
void AppModel::deleteSavedSearch(qint64 id) { m_libraryOps->deleteSavedSearch(id); }
void AppModel::addFolders(const QStringList &folders) { m_libraryOps->addFolders(folders); }
void AppModel::removeFolder(qint64 rootID) { m_libraryOps->removeFolder(rootID); }
void AppModel::togglePause() { m_libraryOps->togglePause(); }

// m_searchMode is made last in the constructor and reset first in the destructor, so these
// forwards are usable for the shortest time. selectionSideEffect, which can do without it, tests
// the pointer.
void AppModel::enterSearchMode() { m_searchMode->enterSearchMode(); }
void AppModel::exitSearchMode() { m_searchMode->exitSearchMode(); }
void AppModel::search(const QString &text) { m_searchMode->search(text); }
void AppModel::rememberSearch(const QString &text) { m_searchMode->rememberSearch(text); }
void AppModel::forgetRecentSearch(const QString &text) { m_searchMode->forgetRecentSearch(text); }
void AppModel::refreshSuggestions() { m_searchMode->refreshSuggestions(); }

} // namespace folby
