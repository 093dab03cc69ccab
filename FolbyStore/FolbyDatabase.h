#pragma once

#include "FolbyCore/EnrichState.h"
#include "FolbyCore/FileItem.h"
#include "FolbyCore/IndexRoot.h"
#include "FolbyCore/SensitiveKind.h"
#include "FolbyStore/ActionBatch.h"
#include "FolbyStore/ActionItem.h"
#include "FolbyStore/BegunBatch.h"
#include "FolbyStore/CategoryStat.h"
#include "FolbyStore/EnrichmentProgress.h"
#include "FolbyStore/FileFingerprint.h"
#include "FolbyStore/FileHashes.h"
#include "FolbyStore/FileKey.h"
#include "FolbyStore/FilePlace.h"
#include "FolbyStore/FileRow.h"
#include "FolbyStore/FileTotals.h"
#include "FolbyStore/FinishedActionItem.h"
#include "FolbyStore/PlannedActionItem.h"
#include "FolbyStore/SavedSearch.h"
#include "FolbyStore/SizeSnapshot.h"
#include "FolbyStore/SourceStat.h"
#include "FolbyStore/Sql/SqlPool.h"
#include "FolbyStore/Sql/SqlValue.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace folby {

class NameCatalog;
class SharedNameCatalog;
class SqlConnection;
class SqlStatement;

// The index database: roots, files, recognised text, size snapshots, saved searches
// and the action journal in one SQLite file.
//
// Callable from any thread. Every read runs in one read transaction on a reader
// connection (it sees one committed state and never waits for a write); every write
// runs in one write transaction on the single writer, so writes run one at a time and
// a failing write leaves nothing behind. Failures throw DatabaseError. Every value
// from the user or from a file reaches SQL as a bound parameter.
class FolbyDatabase
{
public:
    // What each reader keeps of the file, at most. Readers copy the pages they read
    // into a page cache of their own rather than map the file: a mapped page counts in
    // the process's resident memory once per reader that touched it, and with the
    // interface's reads kept busy by every change of the library, the maps of a
    // 1 GB index grew past 1.2 GB together. Copying costs a search's first page about
    // twice the time (a common name at a million rows: 7 ms mapped, 16–20 ms copied);
    // the file stays in the system's cache either way. A reader's cache is emptied
    // whenever it begins a read after a commit, so it helps within a read more than
    // across them: five readers hold 40 MiB at most while they read.
    static constexpr qint64 readerMapBytes = 0;
    static constexpr qint64 readerCacheBytes = qint64(8) * 1024 * 1024;
    // What a reader's cache keeps between reads, at most: SQLite's own default size.
    // Past it (a long scan) the cache is given back when the read ends, so idle readers
    // do not each hold a full cache while a long action keeps the interface reading.
    static constexpr qint64 readerKeptCacheBytes = qint64(2) * 1024 * 1024;
    // The size the write-ahead log is kept to: a commit that takes it past waits while
    // it is checkpointed whole and started again (see SqlPool).
    static constexpr qint64 logLimitBytes = qint64(64) * 1024 * 1024;

    // Opens or creates the database at `path` and brings its schema up to date. A new
    // file is created readable by its owner only (the index holds recognised text).
    // Throws on any failure, leaving nothing open.
    explicit FolbyDatabase(const QString &path);
    ~FolbyDatabase();

    FolbyDatabase(const FolbyDatabase &) = delete;
    FolbyDatabase &operator=(const FolbyDatabase &) = delete;

    const QString &path() const;
    // Direct access to the connections, for callers that need it.
    SqlPool &writer() const;
    // The log is checkpointed no more (SqlPool::stopCheckpoints): for quitting.
    void stopCheckpoints();
    // Gives back the maps and page caches of readers unused for `idleFor`
    // (SqlPool::releaseIdleMemory). Not on the GUI thread.
    int releaseIdleMemory(std::chrono::milliseconds idleFor);

    // Roots and file-index writes --------------------------------------------------

    // Every root, oldest first.
    QList<IndexRoot> roots() const;
    // Roots may lie inside one another; each file row belongs to the innermost root
    // that holds it (the upsert and movePath choose it, whatever root the caller names).
    //
    // The root with this exact path if there is one (unchanged), else a new root, which
    // takes over the rows below it from the roots around it.
    IndexRoot addRoot(const QString &path, const QString &volumeID, const QString &kind);
    // Removes the root. Its rows move to the innermost root around it, those of the
    // folders that root admits (`admits(folder, outerRootPath)`; all when not given);
    // the others, and all when no other root covers them, go with it.
    using FolderAdmission = std::function<bool(const QString &folder, const QString &rootPath)>;
    void removeRoot(qint64 id, const FolderAdmission &admits = {});
    void updateRootEventID(qint64 id, qint64 eventID);
    // One fingerprint per file of the root, keyed by path.
    QHash<QString, FileFingerprint> fingerprints(qint64 rootID) const;

    // Inserts each file, or updates the row of its path; a change of size or
    // modification time sends the file back to the enrichment passes. All or nothing.
    void upsert(const QList<FileItem> &items);
    // The same, of records already made into rows (see FileRow).
    void upsertRows(const std::vector<FileRow> &rows);
    void deleteFiles(const QList<qint64> &ids);
    void deleteFiles(const QStringList &paths);
    // Deletes every file below the folder (not the folder's own row).
    void deleteFilesUnder(const QString &folder);
    // Runs `writes`, calls of this database's write functions made on this thread, as
    // one write transaction: all of them take effect or none does. The first failure
    // rolls everything back and is rethrown.
    void writeTogether(const std::function<void()> &writes);
    // Moves a file's row to a new path (name settled). A row already at the new path
    // is deleted first. `inode`, when given, is the file's inode at its new path (a
    // move across file systems gives it a new one).
    void movePath(
        const QString &from, const QString &to, std::optional<qint64> inode = std::nullopt);
    // Moves the rows of every file below the folder `from` to the same place below
    // `to` (names kept, not settled). `inodes`, by new path, holds the files' inodes
    // where they changed (a folder moved across file systems); the others keep theirs.
    void movePathsUnder(
        const QString &from, const QString &to, const QHash<QString, qint64> &inodes = {});
    // Rows that follow their files through moves seen from outside: each path of
    // `gone` whose row's file (same volume, same inode) is one of `arrived` at a path
    // that has no row yet has its row moved there (its id and facts kept) instead of
    // deleted. Returns the paths of `gone` whose rows moved.
    QSet<QString> followMoves(const QStringList &gone, const QList<FileItem> &arrived);

    // File queries, statistics and size snapshots ----------------------------------

    std::optional<FileItem> file(qint64 id) const;
    std::optional<FileItem> file(const QString &path) const;
    // The files of the ids, in the order of the ids (missing ids skipped, repeated
    // ids repeated).
    QList<FileItem> files(const QList<qint64> &ids) const;
    // Which of the ids the index holds now: only the ids are read, so a long list is
    // checked without its records.
    QSet<qint64> presentIDs(const QList<qint64> &ids) const;
    // "SELECT files.* FROM files WHERE <where> ORDER BY <order> [LIMIT n OFFSET m]".
    // `where` and `order` are program-written SQL; values go in `arguments`.
    QList<FileItem> files(const QString &where, const QList<SqlValue> &arguments,
        const QString &order, std::optional<qint64> limit = std::nullopt, qint64 offset = 0) const;
    // The path, extension and size of the same rows, in the same order, at most `limit`:
    // a long list of places without the records' other fields.
    QList<FilePlace> filePlaces(const QString &where, const QList<SqlValue> &arguments,
        const QString &order, qint64 limit) const;
    // The keys of the same rows, in the same order: a list read whole without its records.
    // A long list from its start in the order of the effective date or the size (then the
    // id) is read in pieces (see ReadPieces) and given as of the end of its last piece for
    // every row whose key changed meanwhile; the others are as their piece read them.
    QList<FileKey> fileKeys(const QString &where, const QList<SqlValue> &arguments,
        const QString &order, qint64 limit, qint64 offset = 0) const;
    // As filesWithin() and filesAmong(), the keys of the rows alone.
    std::optional<QList<FileKey>> fileKeysWithin(const QString &where,
        const QList<SqlValue> &arguments, const QString &order, qint64 limit, qint64 offset,
        qint64 budget) const;
    QList<FileKey> fileKeysAmong(const QString &among, const QList<SqlValue> &amongArguments,
        const QString &where, const QList<SqlValue> &arguments, const QString &order, qint64 limit,
        qint64 offset) const;
    FileTotals count(const QString &where, const QList<SqlValue> &arguments = {}) const;
    // The number of rows matching, without a size total.
    qint64 countOnly(const QString &where, const QList<SqlValue> &arguments = {}) const;
    // Like files(where:…), but gives up and returns none once the statement has run
    // about `budget` steps of SQLite's virtual machine: a plan that turns out to read
    // far more rows than it returns can be abandoned for another.
    std::optional<QList<FileItem>> filesWithin(const QString &where,
        const QList<SqlValue> &arguments, const QString &order, qint64 limit, qint64 offset,
        qint64 budget) const;
    // Like files(where:…), reading only the rows where `among` holds, found through
    // the index that serves `among` and then sorted: for a narrow condition that the
    // planner would otherwise test row by row down an index in the order's order.
    QList<FileItem> filesAmong(const QString &among, const QList<SqlValue> &amongArguments,
        const QString &where, const QList<SqlValue> &arguments, const QString &order, qint64 limit,
        qint64 offset) const;
    // Like count(where:…), over the rows where `among` holds only, found through the
    // index that serves `among` (as filesAmong() reads them).
    FileTotals countAmong(const QString &among, const QList<SqlValue> &amongArguments,
        const QString &where, const QList<SqlValue> &arguments) const;
    // The rows where `where` holds, counted up to `cap` at most.
    qint64 countUpTo(const QString &where, const QList<SqlValue> &arguments, qint64 cap) const;
    // Files whose name matches a name-index expression, read from the name index
    // alone; counting stops at `cap` when one is given.
    qint64 nameMatchCount(
        const QString &expression, std::optional<qint64> cap = std::nullopt) const;
    // Files whose name matches `nameExpression` or whose recognised text matches
    // `textExpression`, from the two full-text indexes (the file rows are read only
    // for text matches that the name does not already count).
    qint64 nameOrTextMatchCount(const QString &nameExpression, const QString &textExpression) const;
    // The name index's terms (three-character pieces of names, folded) that begin with
    // `prefix`, in order, and the sum of the names holding each; none when there are
    // more than `maxTerms`.
    std::optional<std::pair<QStringList, qint64>> nameTermsStartingWith(
        const QString &prefix, qsizetype maxTerms) const;
    // Runs `use` on every file's name and key held in memory (NameCatalog), brought up
    // to date, in one read transaction whose connection it is given for further reads
    // of the same state. False, without running it, while they are not in memory: they
    // are then read in the background (see loadNameCatalog()).
    bool withNameCatalog(
        const std::function<void(const NameCatalog &, SqlConnection &)> &use) const;
    // Reads every file's name and key into memory now, unless they are there already:
    // for start-up work and tests. False when it could not (a bulk load under way).
    bool loadNameCatalog() const;
    // The bytes the names in memory hold (none when not read).
    qint64 nameCatalogBytes() const;
    // Whether the names are in memory. Waits on no lock: the interface's thread may ask.
    bool hasNameCatalog() const;
    // How the long reads (a list's keys, the names read into memory, the duplicate
    // scan's sizes, the totals by category) are split: into pieces of about `rows` rows,
    // each its own read transaction, so that no reader keeps the log from starting
    // again for long. `between`, when set, runs between two pieces of one read (where
    // tests change the library). Set before the database is shared between threads.
    struct ReadPieces
    {
        qint64 rows = 20'000;
        std::function<void()> between;
    };
    void setReadPieces(ReadPieces pieces);
    // The same on a thread of its own, returning at once (at most one attempt every
    // few seconds).
    void loadNameCatalogLater() const;
    // The files' distinct extensions, the empty one included.
    QStringList extensions() const;
    // The largest file id: a cheap upper bound of the number of files.
    qint64 fileIDBound() const;
    // Refreshes the statistics the query planner weighs indexes by (a sampled
    // ANALYZE): after a root's first crawl, when the table has changed in bulk.
    void analyze();

    // Bulk loading -----------------------------------------------------------------------
    //
    // A root's first crawl can write its rows without the secondary indexes of `files`
    // and the triggers that keep the name index in step. beginBulkLoad records the root
    // and the definition of each of them, and drops them, all in one transaction;
    // finishBulkLoad rebuilds the name index from every row together with its triggers,
    // then creates the indexes again (those searches read first) and clears the record.
    // Opening a database that has a load recorded finishes it, so a crash at any point
    // leaves no index missing and no name index stale. Meanwhile every write works as
    // before; name searches see the name index as it was before the load.

    // False, doing nothing, when a load is already recorded. The indexes named in
    // `kept` stay and are kept up to date as ever (a crawl of a root that has rows reads
    // them by folder through the folder index).
    bool beginBulkLoad(qint64 rootID, const QStringList &kept = {});
    // The root of the load in progress, if any.
    std::optional<qint64> bulkLoadRoot() const;
    // Whether the load this open found cut short and finished (a crawl writing many
    // rows, killed part-way) was one of this root's, once: true for the first caller
    // only. The crawl that completes it writes as many again.
    bool takeCutBulkLoad(qint64 rootID)
    {
        return m_cutBulkLoadRoot.compare_exchange_strong(rootID, -1);
    }
    // `searchable` is called once the name index and the effective-date index are back
    // (a search by name and date is fast again), before the other indexes are built.
    // Run under a SqlInterruption::Scope, an interruption stops it between two indexes
    // or within one (throwing the "interrupted" error); the load stays recorded and the
    // next open finishes it.
    void finishBulkLoad(const std::function<void()> &searchable = {});

    QList<CategoryStat> categoryStats() const;
    // Largest count first.
    QList<SourceStat> sourceStats() const;
    qint64 totalCount() const;
    // At most five folders holding indexed files whose last component is `name`
    // (ASCII case ignored), shortest path first.
    QStringList folders(const QString &name) const;
    // Records today's totals per category under the day key ("yyyy-MM-dd"); returns
    // how many files they count (every row of the table, read in the same transaction).
    qint64 recordSnapshot(const QString &day);
    // The snapshots of the day and after, oldest first.
    QList<SizeSnapshot> snapshots(const QString &sinceDay) const;

    // Enrichment bookkeeping --------------------------------------------------------

    QList<FileItem> pendingFacts(qint64 limit) const;
    // Images waiting for text recognition, screenshots first.
    QList<FileItem> pendingOCR(qint64 limit) const;
    QList<FileItem> pendingSensitive(qint64 limit) const;
    // Screenshots anywhere and PDFs below the Downloads folder (path ending in "/").
    QList<FileItem> pendingNames(qint64 limit, const QString &downloadsPrefix) const;
    // Flagged, not dismissed files holding at least one of the kinds.
    QList<FileItem> sensitiveFiles(const QSet<SensitiveKind> &kinds) const;
    QList<FileItem> nameSuggestions() const;
    qint64 sensitiveCount() const;
    qint64 nameSuggestionCount() const;
    EnrichmentProgress enrichmentProgress() const;
    std::optional<QString> ocrText(qint64 id) const;
    // The non-empty recognised texts of the ids, in the order of the ids (files without
    // text skipped), read in one transaction; reading stops once the texts kept hold
    // `maxChars` characters or more.
    QList<std::pair<qint64, QString>> ocrTexts(const QList<qint64> &ids, qint64 maxChars) const;

    // Stores the facts read and the facts state: done, or skipped for a file whose
    // reader passed it over (too large, or out of time).
    void saveFacts(qint64 id, std::optional<qint64> width, std::optional<qint64> height,
        std::optional<double> duration, std::optional<qint64> pageCount,
        const std::optional<QString> &cameraMake, std::optional<qint64> privateSize,
        qint64 state = EnrichState::done);
    void updateSize(qint64 id, qint64 size);
    // Non-empty text is stored (state 1); no text sets state 2 and keeps any stored text.
    void saveOCR(qint64 id, const std::optional<QString> &text);
    // Stores the kinds found and the scan state: done, or skipped when only the name
    // could be scanned.
    void saveSensitive(
        qint64 id, const QSet<SensitiveKind> &kinds, qint64 state = EnrichState::done);
    void dismissSensitive(const QList<qint64> &ids);
    // A name (even empty) is suggested (state 1); none means not applicable (state 2).
    void saveNameSuggestion(qint64 id, const std::optional<QString> &name);
    void settleName(const QList<qint64> &ids);
    void saveHashes(const QList<FileHashes> &hashes);

    // Clean-up and duplicate queries ---------------------------------------------------
    //
    // "Local" files are those whose content is on this computer (not only in the cloud).
    // A file is "stale" at a cut-off when its effective date (added, else created, else
    // modified) lies before it and it was not opened since (never, or before it).

    // Local stale files below the folder, at any depth; largest first, at most `limit`.
    QList<FileItem> staleFilesBelow(
        const QString &folder, const QDateTime &cutoff, qint64 limit) const;
    // Local screenshots whose effective date lies before the cut-off; oldest first.
    QList<FileItem> screenshotsBefore(const QDateTime &cutoff, qint64 limit) const;
    // Local stale files of the category larger than `moreThan` bytes; largest first.
    QList<FileItem> staleFiles(
        const FileCategory &category, qint64 moreThan, const QDateTime &cutoff, qint64 limit) const;
    // Files below the folder with one of the extensions, opened at least once and last
    // before the cut-off; largest first.
    QList<FileItem> filesLastOpenedBefore(
        const QStringList &extensions, const QString &folder, const QDateTime &cutoff) const;
    // Local files of at least `minimumSize` bytes with none of the extensions; largest
    // first, at most `limit`.
    QList<FileItem> largeFiles(
        qint64 minimumSize, const QStringList &excludedExtensions, qint64 limit) const;
    // Local files with one of the extensions, and local zip archives whose name holds
    // "install" or "setup"; largest first.
    QList<FileItem> installerCandidates(const QStringList &extensions) const;
    // Sizes of at least `minimumSize` bytes shared by two or more different local files
    // (volume and inode) with none of the extensions.
    QList<qint64> sharedSizes(qint64 minimumSize, const QStringList &excludedExtensions) const;
    // Local files of one of the sizes with none of the extensions; largest first.
    QList<FileItem> filesOfSizes(
        const QList<qint64> &sizes, const QStringList &excludedExtensions) const;
    // The newest `limit` local photos that are not screenshots, larger than `moreThan`
    // bytes, with one of the extensions: newest first (created, else modified), then
    // highest id first.
    QList<FileItem> newestPhotos(
        const QStringList &extensions, qint64 moreThan, qint64 limit) const;

    // Saved searches ----------------------------------------------------------------------

    // Stores the search with its query as JSON text; returns its id.
    qint64 saveSearch(const QString &name, const QString &queryText, const QuerySpec &spec);
    // Every saved search whose query still reads, oldest first. Rows that no longer
    // read are left out (and stay in the table).
    QList<SavedSearch> savedSearches() const;
    void deleteSavedSearch(qint64 id);

    // Action journal ------------------------------------------------------------------

    // Records a batch and one pending item per planned item, in one transaction.
    BegunBatch beginBatch(const QString &kind, const QString &title, const QString &source,
        const QList<PlannedActionItem> &items);
    // Records more pending items of a batch already begun, in one transaction; their
    // ids in the order given.
    QList<qint64> addBatchItems(qint64 batchID, const QList<PlannedActionItem> &items);
    // Settles an item: status, result path, error and reversible flag replaced;
    // `stamp` identifies what lies at the result path (see ActionItem::stamp).
    void finishItem(qint64 id, ActionItem::Status status, const std::optional<QString> &resultPath,
        const std::optional<QString> &error, bool reversible,
        const std::optional<QString> &stamp = std::nullopt);
    // Writes many items "done" (reversible, no error) in one transaction: all of them
    // or none.
    void finishItemsDone(const QList<FinishedActionItem> &items);
    // Writes each item's own status, result path, error and stamp (reversible), all
    // in one transaction.
    void settleItems(const QList<FinishedActionItem> &items);
    // Records, on a pending item, where its file is about to go (before the file is
    // touched), or with `copied` that the complete copy lies there and the original
    // is being removed. Throws when the item is not pending any more.
    void intendItem(qint64 id, const QString &target, bool copied = false);
    // The same with the item's stamp as given (see ActionItem::stamp).
    void intendItem(qint64 id, const QString &target, const std::optional<QString> &stamp);
    // The same for many items in one transaction (item id, target).
    void intendItems(const QList<QPair<qint64, QString>> &targets);
    // Records on a done item where restore is about to put it back, or clears it.
    void setUndoPath(qint64 id, const std::optional<QString> &path);
    // The same for many items, in one transaction.
    void setUndoPaths(const QList<QPair<qint64, QString>> &paths);
    // The items that may still be put back (done, or failed with a result path) and
    // carry a stamp, of every batch.
    QList<ActionItem> stampedItems() const;
    // Replaces the stamp of each item (item id, stamp), in one transaction.
    void setItemStamps(const QList<QPair<qint64, QString>> &stamps);
    // Done items whose restore was begun and not settled.
    QList<ActionItem> itemsBeingUndone() const;
    // Changes the status, keeping the earlier error when none is given.
    void setItemStatus(qint64 id, ActionItem::Status status, const std::optional<QString> &error);
    // Sets the status of many items (errors kept), in one transaction.
    void setItemsStatus(const QList<qint64> &ids, ActionItem::Status status);
    void markBatchUndone(qint64 id);
    // Newest first.
    QList<ActionBatch> batches(qint64 limit) const;
    QList<ActionItem> items(qint64 batchID) const;
    // At most `limit` items of a batch, folders before what lies inside them: by the
    // depth of their original path (its number of "/"), then in the order they were
    // recorded; those after the item `afterID` in that order (0: from the first).
    QList<ActionItem> itemsByDepth(qint64 batchID, qint64 afterID, qint64 limit) const;
    // Whether an item of the batch may still be put back (done, or failed with a
    // result path).
    bool hasRestorableItems(qint64 batchID) const;
    QList<ActionItem> pendingItems() const;
    // Bytes and number of files moved to the Trash and not put back, in batches begun
    // at or after `since`.
    FileTotals trashedBytes(const QDateTime &since) const;
    qint64 trashedBytesNotRestored() const;

private:
    void finishInterruptedBulkLoad();
    // The columns of a FileKey, and a row of them read.
    static QString keyColumns();
    static FileKey readKey(const SqlStatement &statement);
    // fileKeys() read in pieces along an order by the effective date or the size.
    std::optional<QList<FileKey>> fileKeysInPieces(const QString &where,
        const QList<SqlValue> &arguments, const QString &order, bool byDate, bool descending,
        qint64 limit, qint64 piece) const;

    // Between two pieces of a split read (see ReadPieces).
    void betweenPieces() const;

    std::unique_ptr<SqlPool> m_pool;
    ReadPieces m_pieces;
    std::atomic<qint64> m_cutBulkLoadRoot = -1; // set on opening
    std::unique_ptr<SharedNameCatalog> m_names;
    // The background read of the names (loadNameCatalogLater()), stopped on closing.
    mutable std::mutex m_namesLoaderLock;
    mutable std::thread m_namesLoader;
    mutable std::atomic_bool m_stopping = false;
    mutable qint64 m_namesTriedAt = 0;
};

} // namespace folby
