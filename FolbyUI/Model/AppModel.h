#pragma once

#include "FolbyCore/AutoNameMode.h"
#include "FolbyCore/DatePreset.h"
#include "FolbyCore/QuerySpec.h"
#include "FolbyEngine/CommandPlan.h"
#include "FolbyEngine/EngineEvent.h"
#include "FolbyStore/FileTotals.h"
#include "FolbyUI/Model/ModelTypes.h"
#include "FolbyUI/Model/SelectionSummary.h"
#include "FolbyUI/Model/SidebarItem.h"
#include "FolbyUI/Model/ViewMode.h"
#include "FolbyUI/Model/WeeklyGrowth.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace folby {

class Engine;
class FileListLoader;
class FileOperations;
class LibraryOperations;
class ModelReads;
class RefreshScheduler;
class ScanRunner;
class SearchModeController;
class Settings;
class ToastCenter;
struct Overview;

// The one application state of the interface, confined to the GUI thread. Views read
// its properties and call its operations; every property notifies only when its value
// really changes, and a setter's side effect (persisting, reloading) runs on every
// assignment. Heavy work runs on worker threads through ModelReads and the engine's
// services; results come back to the GUI thread and are applied only while still
// current. The loads, scans and operations live in small collaborators it owns.
class AppModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(
        bool engineStarted READ engineStarted WRITE setEngineStarted NOTIFY engineStartedChanged)
    Q_PROPERTY(
        folby::SidebarItem selection READ selection WRITE setSelection NOTIFY selectionChanged)
    Q_PROPERTY(folby::SidebarItem previousSelection READ previousSelection WRITE
            setPreviousSelection NOTIFY previousSelectionChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(
        folby::QuerySpec searchSpec READ searchSpec WRITE setSearchSpec NOTIFY searchSpecChanged)
    Q_PROPERTY(int searchFocusToken READ searchFocusToken WRITE setSearchFocusToken NOTIFY
            searchFocusTokenChanged)
    Q_PROPERTY(folby::FileWindow files READ files WRITE setFiles NOTIFY filesChanged)
    Q_PROPERTY(
        folby::FileTotals filesTotal READ filesTotal WRITE setFilesTotal NOTIFY filesTotalChanged)
    Q_PROPERTY(bool isLoadingFiles READ isLoadingFiles WRITE setIsLoadingFiles NOTIFY
            isLoadingFilesChanged)
    Q_PROPERTY(folby::FileIDSet selectedIDs READ selectedIDs WRITE setSelectedIDs NOTIFY
            selectedIDsChanged)
    Q_PROPERTY(folby::OptionalSort sortOverride READ sortOverride WRITE setSortOverride NOTIFY
            sortOverrideChanged)
    Q_PROPERTY(folby::ViewMode viewMode READ viewMode WRITE setViewMode NOTIFY viewModeChanged)
    Q_PROPERTY(double cellSize READ cellSize WRITE setCellSize NOTIFY cellSizeChanged)
    Q_PROPERTY(
        bool showInspector READ showInspector WRITE setShowInspector NOTIFY showInspectorChanged)
    Q_PROPERTY(bool groupByDate READ groupByDate WRITE setGroupByDate NOTIFY groupByDateChanged)
    Q_PROPERTY(QUrl quickLookURL READ quickLookURL WRITE setQuickLookURL NOTIFY quickLookURLChanged)
    Q_PROPERTY(folby::OptionalFile renameTarget READ renameTarget WRITE setRenameTarget NOTIFY
            renameTargetChanged)
    Q_PROPERTY(folby::CategoryStatMap categoryStats READ categoryStats WRITE setCategoryStats NOTIFY
            categoryStatsChanged)
    Q_PROPERTY(folby::SourceStatList sourceStats READ sourceStats WRITE setSourceStats NOTIFY
            sourceStatsChanged)
    Q_PROPERTY(folby::ShelfSampleMap shelfSamples READ shelfSamples WRITE setShelfSamples NOTIFY
            shelfSamplesChanged)
    Q_PROPERTY(folby::FileList recentPhotos READ recentPhotos WRITE setRecentPhotos NOTIFY
            recentPhotosChanged)
    Q_PROPERTY(folby::FileList recentVideos READ recentVideos WRITE setRecentVideos NOTIFY
            recentVideosChanged)
    Q_PROPERTY(folby::FileList recentDocuments READ recentDocuments WRITE setRecentDocuments NOTIFY
            recentDocumentsChanged)
    Q_PROPERTY(folby::CleanupCardList cleanupCards READ cleanupCards WRITE setCleanupCards NOTIFY
            cleanupCardsChanged)
    Q_PROPERTY(folby::FileByID cleanupSamples READ cleanupSamples WRITE setCleanupSamples NOTIFY
            cleanupSamplesChanged)
    Q_PROPERTY(bool isScanningCleanup READ isScanningCleanup WRITE setIsScanningCleanup NOTIFY
            isScanningCleanupChanged)
    Q_PROPERTY(folby::WeeklyGrowth growth READ growth WRITE setGrowth NOTIFY growthChanged)
    Q_PROPERTY(qint64 totalCount READ totalCount WRITE setTotalCount NOTIFY totalCountChanged)
    Q_PROPERTY(qint64 totalBytes READ totalBytes WRITE setTotalBytes NOTIFY totalBytesChanged)
    Q_PROPERTY(qint64 diskFree READ diskFree WRITE setDiskFree NOTIFY diskFreeChanged)
    Q_PROPERTY(qint64 diskTotal READ diskTotal WRITE setDiskTotal NOTIFY diskTotalChanged)
    Q_PROPERTY(qint64 screenshotCount READ screenshotCount WRITE setScreenshotCount NOTIFY
            screenshotCountChanged)
    Q_PROPERTY(qint64 largeCount READ largeCount WRITE setLargeCount NOTIFY largeCountChanged)
    Q_PROPERTY(qint64 sensitiveCount READ sensitiveCount WRITE setSensitiveCount NOTIFY
            sensitiveCountChanged)
    Q_PROPERTY(qint64 renameSuggestionCount READ renameSuggestionCount WRITE
            setRenameSuggestionCount NOTIFY renameSuggestionCountChanged)
    Q_PROPERTY(
        int appearanceTick READ appearanceTick WRITE setAppearanceTick NOTIFY appearanceTickChanged)
    Q_PROPERTY(bool showCommandPalette READ showCommandPalette WRITE setShowCommandPalette NOTIFY
            showCommandPaletteChanged)
    Q_PROPERTY(bool isSearchMode READ isSearchMode WRITE setIsSearchMode NOTIFY isSearchModeChanged)
    Q_PROPERTY(folby::ColumnVisibility columnVisibility READ columnVisibility WRITE
            setColumnVisibility NOTIFY columnVisibilityChanged)
    Q_PROPERTY(folby::SuggestionList suggestions READ suggestions WRITE setSuggestions NOTIFY
            suggestionsChanged)
    Q_PROPERTY(QStringList recentSearches READ recentSearches WRITE setRecentSearches NOTIFY
            recentSearchesChanged)
    Q_PROPERTY(folby::DuplicateGroupList exactGroups READ exactGroups WRITE setExactGroups NOTIFY
            exactGroupsChanged)
    Q_PROPERTY(folby::DuplicateGroupList lookAlikeGroups READ lookAlikeGroups WRITE
            setLookAlikeGroups NOTIFY lookAlikeGroupsChanged)
    Q_PROPERTY(bool scanningDuplicates READ scanningDuplicates WRITE setScanningDuplicates NOTIFY
            scanningDuplicatesChanged)
    Q_PROPERTY(bool scanningLookAlikes READ scanningLookAlikes WRITE setScanningLookAlikes NOTIFY
            scanningLookAlikesChanged)
    Q_PROPERTY(bool duplicatesScanned READ duplicatesScanned WRITE setDuplicatesScanned NOTIFY
            duplicatesScannedChanged)
    Q_PROPERTY(folby::BatchList batches READ batches WRITE setBatches NOTIFY batchesChanged)
    Q_PROPERTY(folby::RootList roots READ roots WRITE setRoots NOTIFY rootsChanged)
    Q_PROPERTY(folby::SavedSearchList savedSearches READ savedSearches WRITE setSavedSearches NOTIFY
            savedSearchesChanged)
    Q_PROPERTY(bool isIndexing READ isIndexing WRITE setIsIndexing NOTIFY isIndexingChanged)
    Q_PROPERTY(int indexedFound READ indexedFound WRITE setIndexedFound NOTIFY indexedFoundChanged)
    Q_PROPERTY(int ocrDone READ ocrDone WRITE setOcrDone NOTIFY ocrDoneChanged)
    Q_PROPERTY(int ocrTotal READ ocrTotal WRITE setOcrTotal NOTIFY ocrTotalChanged)
    Q_PROPERTY(bool paused READ paused WRITE setPaused NOTIFY pausedChanged)
    Q_PROPERTY(folby::OptionalToast toast READ toast WRITE setToast NOTIFY toastChanged)
    Q_PROPERTY(bool onboardingNeeded READ onboardingNeeded WRITE setOnboardingNeeded NOTIFY
            onboardingNeededChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)

public:
    // Builds the state: the view settings and recent searches from `settings`, the roots
    // of the index (read on a worker; the constructor waits for that one small read) and
    // whether onboarding is needed. Starts nothing.
    explicit AppModel(Engine &engine, Settings &settings, QObject *parent = nullptr);
    explicit AppModel(Engine &engine, QObject *parent = nullptr); // the process's settings
    ~AppModel() override;

    Engine &engine() const { return m_engine; }
    Settings &settings() const { return m_settings; }
    ModelReads &reads() const { return *m_reads; }
    const ModelTimings &timings() const { return m_timings; }
    void setTimings(const ModelTimings &timings) { m_timings = timings; }

    // --- Stored properties ------------------------------------------------------------
    bool engineStarted() const { return m_engineStarted; }
    const SidebarItem &selection() const { return m_selection; }
    const SidebarItem &previousSelection() const { return m_previousSelection; }
    const QString &searchText() const { return m_searchText; }
    const QuerySpec &searchSpec() const { return m_searchSpec; }
    // Whether the query was changed through its chips since the text was parsed: the
    // text then no longer says what is shown.
    bool searchSpecEdited() const { return m_searchSpecEdited; }
    int searchFocusToken() const { return m_searchFocusToken; }
    // The listed files: every row's key, and the records of the rows read so far (those
    // on screen and the selected ones). A row not read yet is read once a view asks for
    // it through needFile(); fileItemsChanged() tells when records arrive.
    const FileWindow &files() const { return m_files; }
    FileTotals filesTotal() const { return m_filesTotal; }
    bool isLoadingFiles() const { return m_isLoadingFiles; }
    // A keystroke's new list is being read ahead of its load: the load that takes it
    // over follows within the same change of the search text.
    bool isListReadAhead() const;
    const FileIDSet &selectedIDs() const { return m_selectedIDs; }
    // Changes whenever the selection does.
    quint64 selectionVersion() const { return m_selectionVersion; }
    // A new list with what is left of the selection on it, counted on a worker: nothing
    // here walks the selection.
    // `rows` flags the selected rows of the new list, when known.
    void setFilesKeeping(const FileWindow &files, const FileIDSet &kept,
        const SelectionCount &counted, std::shared_ptr<const std::vector<bool>> rows = {});
    // Which rows of the list are selected, one flag a row, when they were worked out
    // with the selection (a refresh that kept a long one); none otherwise. A view places
    // a long selection from them without looking up each id.
    const std::vector<bool> *selectedRowFlags() const { return m_selectedRowFlags.get(); }

    OptionalSort sortOverride() const { return m_sortOverride; }
    ViewMode viewMode() const { return m_viewMode; }
    double cellSize() const { return m_cellSize; }
    bool showInspector() const { return m_showInspector; }
    bool groupByDate() const { return m_groupByDate; }
    const QUrl &quickLookURL() const { return m_quickLookURL; }
    const OptionalFile &renameTarget() const { return m_renameTarget; }
    const CategoryStatMap &categoryStats() const { return m_categoryStats; }
    const SourceStatList &sourceStats() const { return m_sourceStats; }
    const ShelfSampleMap &shelfSamples() const { return m_shelfSamples; }
    const FileList &recentPhotos() const { return m_recentPhotos; }
    const FileList &recentVideos() const { return m_recentVideos; }
    const FileList &recentDocuments() const { return m_recentDocuments; }
    const CleanupCardList &cleanupCards() const { return m_cleanupCards; }
    const FileByID &cleanupSamples() const { return m_cleanupSamples; }
    bool isScanningCleanup() const { return m_isScanningCleanup; }
    const WeeklyGrowth &growth() const { return m_growth; }
    qint64 totalCount() const { return m_totalCount; }
    qint64 totalBytes() const { return m_totalBytes; }
    qint64 diskFree() const { return m_diskFree; }
    qint64 diskTotal() const { return m_diskTotal; }
    qint64 screenshotCount() const { return m_screenshotCount; }
    qint64 largeCount() const { return m_largeCount; }
    qint64 sensitiveCount() const { return m_sensitiveCount; }
    qint64 renameSuggestionCount() const { return m_renameSuggestionCount; }
    int appearanceTick() const { return m_appearanceTick; }
    bool showCommandPalette() const { return m_showCommandPalette; }
    bool isSearchMode() const { return m_isSearchMode; }
    ColumnVisibility columnVisibility() const { return m_columnVisibility; }
    const SuggestionList &suggestions() const { return m_suggestions; }
    const QStringList &recentSearches() const { return m_recentSearches; }
    const DuplicateGroupList &exactGroups() const { return m_exactGroups; }
    const DuplicateGroupList &lookAlikeGroups() const { return m_lookAlikeGroups; }
    bool scanningDuplicates() const { return m_scanningDuplicates; }
    bool scanningLookAlikes() const { return m_scanningLookAlikes; }
    bool duplicatesScanned() const { return m_duplicatesScanned; }
    const BatchList &batches() const { return m_batches; }
    const RootList &roots() const { return m_roots; }
    const SavedSearchList &savedSearches() const { return m_savedSearches; }
    bool isIndexing() const { return m_isIndexing; }
    int indexedFound() const { return m_indexedFound; }
    int ocrDone() const { return m_ocrDone; }
    int ocrTotal() const { return m_ocrTotal; }
    // Why indexing stopped (the index cannot be written), else None; and the entries the
    // indexer passed over. Read from the indexer when its events arrive.
    EngineEvent::Problem indexingProblem() const { return m_indexingProblem; }
    qint64 passedOver() const { return m_passedOver; }
    bool paused() const { return m_paused; }
    const OptionalToast &toast() const { return m_toast; }
    bool onboardingNeeded() const { return m_onboardingNeeded; }
    bool reduceMotion() const { return m_reduceMotion; }

    void setEngineStarted(bool v);
    void setSelection(const SidebarItem &v); // side effect: navigation
    void setPreviousSelection(const SidebarItem &v);
    void setSearchText(const QString &v); // side effect: parse and load
    void setSearchSpec(const QuerySpec &v);
    void setSearchFocusToken(int v);
    void setFiles(const FileWindow &v);
    void setFilesTotal(FileTotals v); // always notifies
    void setIsLoadingFiles(bool v);
    void setSelectedIDs(const FileIDSet &v);
    void setSortOverride(OptionalSort v);
    void setViewMode(ViewMode v); // side effect: persisted
    void setCellSize(double v); // side effect: persisted
    void setShowInspector(bool v); // side effect: persisted
    void setGroupByDate(bool v); // side effect: persisted
    void setQuickLookURL(const QUrl &v); // side effect: syncQuickLook()
    void setRenameTarget(const OptionalFile &v);
    void setCategoryStats(const CategoryStatMap &v);
    void setSourceStats(const SourceStatList &v);
    void setShelfSamples(const ShelfSampleMap &v);
    void setRecentPhotos(const FileList &v);
    void setRecentVideos(const FileList &v);
    void setRecentDocuments(const FileList &v);
    void setCleanupCards(const CleanupCardList &v);
    // The cards of a clean-up scan and the bytes they free together, each file counted
    // once (a file may fit more than one card).
    void setCleanupCards(const CleanupCardList &v, qint64 bytesTogether);
    void setCleanupSamples(const FileByID &v);
    void setIsScanningCleanup(bool v);
    void setGrowth(const WeeklyGrowth &v);
    void setTotalCount(qint64 v);
    void setTotalBytes(qint64 v);
    void setDiskFree(qint64 v);
    void setDiskTotal(qint64 v);
    void setScreenshotCount(qint64 v);
    void setLargeCount(qint64 v);
    void setSensitiveCount(qint64 v);
    void setRenameSuggestionCount(qint64 v);
    void setAppearanceTick(int v);
    void setShowCommandPalette(bool v);
    void setIsSearchMode(bool v);
    void setColumnVisibility(ColumnVisibility v);
    void setSuggestions(const SuggestionList &v);
    void setRecentSearches(const QStringList &v);
    void setExactGroups(const DuplicateGroupList &v);
    void setLookAlikeGroups(const DuplicateGroupList &v);
    void setScanningDuplicates(bool v);
    void setScanningLookAlikes(bool v);
    void setDuplicatesScanned(bool v);
    void setBatches(const BatchList &v);
    void setRoots(const RootList &v);
    void setSavedSearches(const SavedSearchList &v);
    void setIsIndexing(bool v);
    void setIndexedFound(int v);
    void setOcrDone(int v);
    void setOcrTotal(int v);
    void setIndexingProblem(EngineEvent::Problem v);
    void setPassedOver(qint64 v);
    void setPaused(bool v);
    void setToast(const OptionalToast &v);
    void setOnboardingNeeded(bool v);
    void setReduceMotion(bool v);

    // In-place edits that notify without comparing.
    void editSearchSpec(const std::function<void(QuerySpec &)> &edit);
    void editRecentSearches(const std::function<void(QStringList &)> &edit);
    void editExactGroups(const std::function<void(DuplicateGroupList &)> &edit);
    void editLookAlikeGroups(const std::function<void(DuplicateGroupList &)> &edit);

    // --- Derived ----------------------------------------------------------------------
    // The query a destination lists; none for screens that are not file lists.
    std::optional<QuerySpec> spec(const SidebarItem &item) const;
    ResultSort effectiveSort() const;
    bool showsDateSections() const;
    // The records of the selected files that are listed, in list order; none while some
    // of them are still being read (see selectionRead()), so that nothing acts on part
    // of a selection. Copies every record: actions ask through withSelectedFiles().
    FileList selectedFiles() const;
    // The listed rows of the selected files, in list order.
    QList<qsizetype> selectedRows() const;
    // What the views show of the selection (count, size, first rows, the facts that
    // decide the actions offered), kept up to date without reading records.
    const SelectionSummary &selectionSummary() const { return m_selectionSummary; }
    // Runs `action` with the records of the selected, listed files in list order, once
    // every one is read: at once when they are, else after the missing ones are read off
    // the GUI thread, in batches (they are not kept). An action waiting for its records
    // is dropped when the selection or the list changes, or another action is asked for:
    // nothing acts on part of a selection, nor on one no longer shown.
    void withSelectedFiles(std::function<void(const FileList &)> action);
    // Moves the selected, listed files to the Trash, titled as the file views word it. A
    // long selection goes to the action as ids in list order, and its records are read a
    // chunk at a time as the action goes; dropped as withSelectedFiles() drops an action.
    void trashSelected();
    // The number of selected files that are listed, read or not.
    qsizetype selectedCount() const;
    // Whether every selected, listed file has its record: actions on the selection
    // wait for it.
    bool selectionRead() const;
    // Asks for the record of a listed row that a view is about to show; rows asked for
    // together are read together, after the current event.
    void needFile(qsizetype row);
    // What the clean-up cards would free, each file counted once; the sum of the cards'
    // bytes when the cards came without that figure.
    qint64 reclaimableBytes() const;
    int healthScore() const;
    QString healthAdvice() const;

    // --- Start-up, events and refresh ----------------------------------------------------
    void start();
    void handle(const EngineEvent &event);
    void scheduleRefresh();
    void refreshStats();
    // Rereads roots, smart shelves and history; `then` runs after they are applied.
    void reloadLists(std::function<void()> then = {});
    void reloadBatches();
    void apply(const Overview &overview);
    // Folders were added while a crawl runs: crawl once more when it ends.
    void crawlAgainWhenCrawlEnds();

    // --- File list and search state ------------------------------------------------------
    void reloadFiles(bool keepSelection);
    void loadFiles(const QuerySpec &spec, const QList<qint64> &contentMatches, bool keepSelection);
    // The content search for the query's text needles, after a typing pause.
    void searchContent(const QuerySpec &spec);
    void removeChip(const QString &chipID);
    void setDatePreset(std::optional<DatePreset> preset);
    void syncQuickLook();

    // --- Scans ---------------------------------------------------------------------------
    void scanCleanup();
    void scanDuplicates();
    void scanLookAlikes();
    void setKeeper(const QString &groupID, qint64 keeperID, bool lookAlike);
    void rescan();

    // --- File actions, toasts and undo ---------------------------------------------------
    void showToast(const Toast &toast);
    void dismissToast(const QUuid &id);
    void trash(const FileList &files, const QString &title);
    void trashByID(const QList<qint64> &ids, const QString &title);
    void move(const FileList &files, const QString &folder);
    void zip(const FileList &files);
    void rename(const FileItem &file, const QString &newName);
    void applyNames(const QList<QPair<FileItem, QString>> &pairs);
    void execute(const CommandPlan &plan);
    void undo(qint64 batchID);
    void putBack(qint64 batchID, const QSet<qint64> &itemIDs);
    void undoLatest();
    // `stored` hears whether the store took the change (an error toast says when not).
    void markNotSensitive(const FileList &files, std::function<void(bool stored)> stored = {});

    // --- Settings, smart shelves, locations and pause -------------------------------------
    void setAutoNameMode(AutoNameMode mode);
    void keepCurrentNames(const FileList &files, std::function<void(bool stored)> stored = {});
    void saveCurrentSearch();
    void deleteSavedSearch(qint64 id);
    void addFolders(const QStringList &folders);
    void removeFolder(qint64 rootID);
    void togglePause();

    // --- Search mode, recent searches and suggestions --------------------------------------
    void enterSearchMode();
    void exitSearchMode();
    void search(const QString &text);
    void rememberSearch(const QString &text);
    void forgetRecentSearch(const QString &text);
    void refreshSuggestions();

    // Trims the Unicode space separators and tabs at both ends (not line breaks).
    static QString trimmedSpaces(const QString &text);

signals:
    void engineStartedChanged();
    void selectionChanged();
    void previousSelectionChanged();
    void searchTextChanged();
    void searchSpecChanged();
    void searchFocusTokenChanged();
    void filesChanged();
    // Records of listed rows were read (or read again): views refresh what they show.
    void fileItemsChanged();
    void filesTotalChanged();
    void isLoadingFilesChanged();
    void selectedIDsChanged();
    // The selection's summary changed (its facts may arrive after the selection).
    void selectionSummaryChanged();
    void sortOverrideChanged();
    void viewModeChanged();
    void cellSizeChanged();
    void showInspectorChanged();
    void groupByDateChanged();
    void quickLookURLChanged();
    void renameTargetChanged();
    void categoryStatsChanged();
    void sourceStatsChanged();
    void shelfSamplesChanged();
    void recentPhotosChanged();
    void recentVideosChanged();
    void recentDocumentsChanged();
    void cleanupCardsChanged();
    void cleanupSamplesChanged();
    void isScanningCleanupChanged();
    void growthChanged();
    void totalCountChanged();
    void totalBytesChanged();
    void diskFreeChanged();
    void diskTotalChanged();
    void screenshotCountChanged();
    void largeCountChanged();
    void sensitiveCountChanged();
    void renameSuggestionCountChanged();
    void appearanceTickChanged();
    void showCommandPaletteChanged();
    void isSearchModeChanged();
    void columnVisibilityChanged();
    void suggestionsChanged();
    void recentSearchesChanged();
    void exactGroupsChanged();
    void lookAlikeGroupsChanged();
    void scanningDuplicatesChanged();
    void scanningLookAlikesChanged();
    void duplicatesScannedChanged();
    void batchesChanged();
    void rootsChanged();
    void savedSearchesChanged();
    void isIndexingChanged();
    void indexedFoundChanged();
    void ocrDoneChanged();
    void ocrTotalChanged();
    void indexingProblemChanged();
    void passedOverChanged();
    void pausedChanged();
    void toastChanged();
    void onboardingNeededChanged();
    void reduceMotionChanged();

    // The preview window should show these files, starting at `index`.
    void quickLookShowRequested(const QList<QUrl> &urls, int index);
    // The preview window should close.
    void quickLookCloseRequested();
    // Emitted after a statistics pass has been applied (for tests and the self-test).
    void overviewApplied();
    // Emitted after a file list load has been applied.
    void filesLoaded();
    // Emitted when the first page of a new list is applied (the rest of a long list
    // follows with filesLoaded()).
    void firstPageApplied();
    // Emitted when a file operation has reported its outcome (toast or not).
    void operationFinished();

private:
    // Stores the value; notifies only when it differs. Returns whether it changed.
    template <typename T> bool store(T &field, const T &value, void (AppModel::*changed)())
    {
        if (field == value)
            return false;
        field = value;
        emit(this->*changed)();
        return true;
    }

    void selectionSideEffect(const SidebarItem &old);
    // Works out the selection's summary again; its facts from the records when all are
    // read, else from a read of the index (one per selection and list).
    void updateSelectionSummary();
    // The summary of a selection counted (here or on a worker): its facts kept, taken
    // from the records, or read from the index.
    void applySelectionCount(const SelectionCount &counted, bool recordsAtHand);
    void giveWayToTheScreen();
    // `parsed`: the new text trimmed and parsed, when it is not empty.
    void searchTextSideEffect(const QString &old, const std::optional<QuerySpec> &parsed);

    Engine &m_engine;
    Settings &m_settings;
    ModelTimings m_timings;
    std::unique_ptr<ModelReads> m_reads;
    QTimer m_idleMemory; // gives back what idle readers and the heap hold, now and then

    bool m_engineStarted = false;
    SidebarItem m_selection = SidebarItem::home;
    SidebarItem m_previousSelection = SidebarItem::home;
    QString m_searchText;
    QuerySpec m_searchSpec;
    bool m_searchSpecEdited = false;
    int m_searchFocusToken = 0;
    FileWindow m_files;
    FileTotals m_filesTotal;
    bool m_isLoadingFiles = false;
    FileIDSet m_selectedIDs;
    std::shared_ptr<const std::vector<bool>> m_selectedRowFlags; // for m_files and m_selectedIDs
    SelectionSummary m_selectionSummary;
    quint64 m_selectionEpoch = 0; // a new selection, or a new read of its facts
    quint64 m_factsEpoch = 0; // the selection and list whose facts are read or being read
    std::shared_ptr<std::atomic_bool> m_factsCancel;
    quint64 m_countEpoch = 0; // the newest count of the selection asked of a worker
    quint64 m_selectionVersion = 0;
    OptionalSort m_sortOverride;
    ViewMode m_viewMode = ViewMode::grid;
    double m_cellSize = 168;
    bool m_showInspector = true;
    bool m_groupByDate = true;
    QUrl m_quickLookURL;
    OptionalFile m_renameTarget;
    CategoryStatMap m_categoryStats;
    SourceStatList m_sourceStats;
    ShelfSampleMap m_shelfSamples;
    FileList m_recentPhotos;
    FileList m_recentVideos;
    FileList m_recentDocuments;
    CleanupCardList m_cleanupCards;
    std::optional<qint64> m_cleanupBytes;
    FileByID m_cleanupSamples;
    bool m_isScanningCleanup = false;
    WeeklyGrowth m_growth;
    qint64 m_totalCount = 0;
    qint64 m_totalBytes = 0;
    qint64 m_diskFree = 0;
    qint64 m_diskTotal = 0;
    qint64 m_screenshotCount = 0;
    qint64 m_largeCount = 0;
    qint64 m_sensitiveCount = 0;
    qint64 m_renameSuggestionCount = 0;
    int m_appearanceTick = 0;
    bool m_showCommandPalette = false;
    bool m_isSearchMode = false;
    ColumnVisibility m_columnVisibility = ColumnVisibility::all;
    SuggestionList m_suggestions;
    QStringList m_recentSearches;
    DuplicateGroupList m_exactGroups;
    DuplicateGroupList m_lookAlikeGroups;
    bool m_scanningDuplicates = false;
    bool m_scanningLookAlikes = false;
    bool m_duplicatesScanned = false;
    BatchList m_batches;
    RootList m_roots;
    SavedSearchList m_savedSearches;
    bool m_isIndexing = false;
    int m_indexedFound = 0;
    int m_ocrDone = 0;
    int m_ocrTotal = 0;
    EngineEvent::Problem m_indexingProblem = EngineEvent::Problem::None;
    qint64 m_passedOver = 0;
    bool m_paused = false;
    OptionalToast m_toast;
    bool m_onboardingNeeded = false;
    bool m_reduceMotion = false;

    // Collaborators, last: they refer to the state above.
    std::unique_ptr<RefreshScheduler> m_refresh;
    std::unique_ptr<FileListLoader> m_fileList;
    std::unique_ptr<ScanRunner> m_scans;
    std::unique_ptr<ToastCenter> m_toasts;
    std::unique_ptr<FileOperations> m_fileOps;
    std::unique_ptr<LibraryOperations> m_libraryOps;
    std::unique_ptr<SearchModeController> m_searchMode;
};

} // namespace folby
