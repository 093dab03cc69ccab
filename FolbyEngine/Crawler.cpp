#include "FolbyEngine/Crawler.h"

#include "FolbyCore/Logging.h"
#include "FolbyCore/PathText.h"
#include "FolbyEngine/BulkCrawl.h"
#include "FolbyEngine/CrawlFilter.h"
#include "FolbyEngine/ItemBuilder.h"
#include "FolbyEngine/TreeWalker.h"
#include "FolbyPlatform/UtilityPriority.h"
#include "FolbyStore/FileRow.h"
#include "FolbyStore/FingerprintReader.h"
#include "FolbyStore/FolbyDatabase.h"

#include <QCryptographicHash>
#include <QScopeGuard>
#include <QThreadPool>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <vector>

namespace folby {

namespace {

// What one walk thread hands to the writer: how many records it found unchanged and
// the records to write, made into rows there, so that the one thread that writes only
// binds them (encoding the texts was a fifth of its time, freeing the records another
// fourteenth).
struct Chunk
{
    qint64 unchanged = 0;
    std::vector<FileRow> rows;

    bool isEmpty() const { return unchanged == 0 && rows.empty(); }
};

constexpr qint64 chunkRecords = 256;
constexpr size_t queuedChunks = 32; // bounds what the walk can run ahead of the writer

class ChunkQueue
{
public:
    // Blocks while the queue is full; false once the queue is closed.
    bool push(Chunk &&chunk)
    {
        std::unique_lock lock(m_mutex);
        m_space.wait(lock, [&] { return m_closed || m_chunks.size() < queuedChunks; });
        if (m_closed)
            return false;
        m_chunks.push_back(std::move(chunk));
        m_ready.notify_one();
        return true;
    }

    // Blocks until a chunk arrives; none once the queue is closed and drained.
    std::optional<Chunk> pop()
    {
        std::unique_lock lock(m_mutex);
        m_ready.wait(lock, [&] { return m_closed || !m_chunks.empty(); });
        if (m_chunks.empty())
            return std::nullopt;
        Chunk chunk = std::move(m_chunks.front());
        m_chunks.pop_front();
        m_space.notify_one();
        return chunk;
    }

    // No further chunks: wakes every waiting side. Queued chunks can still be popped.
    void close()
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        m_ready.notify_all();
        m_space.notify_all();
    }

    void discard()
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        m_chunks.clear();
        m_ready.notify_all();
        m_space.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::condition_variable m_space;
    std::deque<Chunk> m_chunks;
    bool m_closed = false;
};

// Whole seconds since 1970, the fraction dropped toward the earlier second, as the
// stored fingerprints give them.
qint64 wholeSeconds(const std::optional<QDateTime> &date)
{
    if (!date || !date->isValid())
        return 0;
    const qint64 ms = date->toMSecsSinceEpoch();
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

// The folder that the rows of a listed folder's files name (their dir_path): the
// folder's path as its entries' paths give it. Only the root can end with "/".
QString folderKey(const QString &folder)
{
    if (!folder.endsWith(u'/'))
        return folder;
    return PathText::deletingLastComponent(folder + u'x');
}

// A listed folder as the comparison keeps it: a 128-bit digest of its path rather than
// the path, as a re-crawl of a hundred thousand folders would otherwise hold every
// folder's path to its end.
using FolderDigest = std::array<quint64, 2>;

FolderDigest folderDigest(const QString &folder)
{
    QCryptographicHash hash(QCryptographicHash::Blake2s_128);
    hash.addData(QByteArrayView(reinterpret_cast<const char *>(folder.utf16()),
        folder.size() * qsizetype(sizeof(char16_t))));
    const QByteArrayView digest = hash.resultView();
    FolderDigest value;
    std::memcpy(value.data(), digest.data(), sizeof(value));
    return value;
}

// One walk thread's side of the comparison.
struct Worker
{
    std::unique_ptr<FingerprintReader> reader; // none when the root has no rows
    QHash<QString, FileFingerprint> stored; // the listed folder's rows not met yet, by path
    std::vector<qint64> gone; // rows of listed folders whose file was not met
    std::vector<FolderDigest> listed; // the folders listed, as their rows name them
    qint64 read = 0; // rows read
    Chunk buffer;
};

// The rows of the root whose file the walk did not meet: those of the folders it
// listed that no entry matched, and every row of a folder it never listed (a folder
// deleted, pruned, unreadable, or now a file). The folders holding rows are read from
// the folder index below the root; when the rows accounted for that way do not add up
// to what the root held (rows outside the root's own folder, or rows written by
// others meanwhile), every row of the root is gone through instead.
QList<qint64> vanished(FingerprintReader &rows, qint64 stored, std::vector<Worker> &workers,
    const QString &rootPath, const QSet<QString> &innerRoots)
{
    QList<qint64> gone;
    std::vector<FolderDigest> listed;
    qint64 accounted = 0;
    for (Worker &worker : workers) {
        gone.append(QList<qint64>(worker.gone.begin(), worker.gone.end()));
        listed.insert(listed.end(), std::make_move_iterator(worker.listed.begin()),
            std::make_move_iterator(worker.listed.end()));
        accounted += worker.read;
        worker = Worker {};
    }
    std::sort(listed.begin(), listed.end());
    const auto wasListed = [&](const QString &folder) {
        return std::binary_search(listed.begin(), listed.end(), folderDigest(folder));
    };

    QStringList unlisted;
    // The folders of the roots inside this one hold none of its rows.
    const auto inInnerRoot = [&](const QString &folder) {
        for (const QString &inner : innerRoots) {
            if (folder.startsWith(inner)
                && (folder.size() == inner.size() || folder.at(inner.size()) == u'/'))
                return true;
        }
        return false;
    };
    rows.eachFolderBelow(folderKey(rootPath), [&](const QString &folder) {
        if (!wasListed(folder) && (innerRoots.isEmpty() || !inInnerRoot(folder)))
            unlisted.push_back(folder);
    });
    QList<qint64> below;
    for (const QString &folder : std::as_const(unlisted))
        rows.idsIn(folder, below);
    if (accounted + below.size() == stored) {
        gone.append(below);
        return gone;
    }
    qCDebug(lcIndexer) << "Crawl of" << rootPath << "accounted for" << accounted + below.size()
                       << "of" << stored << "rows; going through all of them";
    // Rows of one folder tend to come together: its digest is taken once for them.
    QString lastFolder;
    bool lastListed = false;
    rows.eachRow([&](qint64 id, const QString &folder) {
        if (lastFolder.isNull() || folder != lastFolder) {
            lastFolder = folder;
            lastListed = wasListed(folder);
        }
        if (!lastListed)
            gone.push_back(id);
    });
    return gone;
}

} // namespace

// Everything the walk's threads touch, shared between them and the crawl that runs
// them. A walk thread may be inside a listing or a file's facts that a busy disk holds
// up for seconds, and such a call cannot be taken back: a crawl that ends early does
// not wait for it (see abandon()). The thread finishes alone when the disk answers,
// touching nothing but what this holds, and its last reference frees it.
struct Crawler::Walk
{
    Walk(TreeWalker walker, qint64 rootID, QString volumeID,
        std::shared_ptr<std::atomic<qint64>> skippedSoFar)
        : walker(std::move(walker))
        , rootID(rootID)
        , volumeID(std::move(volumeID))
        , skippedSoFar(std::move(skippedSoFar))
    { }

    const TreeWalker walker;
    const qint64 rootID;
    const QString volumeID;
    const std::shared_ptr<std::atomic<qint64>> skippedSoFar;
    std::vector<Worker> workers;
    ChunkQueue queue;
    std::atomic<bool> stop = false;

    // The first failure of a walk thread (a read of the stored rows), under the mutex.
    std::mutex failureMutex;
    std::exception_ptr failure;
    std::atomic<bool> failed = false;

    // The walk's end, under the mutex; `counts` is settled once `produced` is.
    std::mutex doneMutex;
    std::condition_variable doneChanged;
    bool produced = false;
    TreeWalker::Counts counts;

    // The folder hooks reach outside the walk (a watcher of the indexer's): they are
    // called under a shared lock while the crawl still listens, and abandon() waits
    // for a call under way before the crawl returns.
    std::shared_mutex hooksMutex;
    bool listening = true; // under hooksMutex
    std::function<void(const QString &)> folderOpened;
    std::function<void(const QString &)> folderNotEntered;

    // Ends the walk at its next entry and drops what it gathered and has not handed
    // over yet; any thread.
    void end()
    {
        stop = true;
        queue.discard();
    }

    // Ends the walk without waiting for its threads: none of them calls a hook or hands
    // a record over from now on. Only the crawl's thread, which owns the hooks.
    void abandon()
    {
        end();
        std::unique_lock lock(hooksMutex);
        listening = false;
    }

    // Waits until the walk has finished on its own.
    void join()
    {
        std::unique_lock lock(doneMutex);
        doneChanged.wait(lock, [&] { return produced; });
    }

    void hook(const std::function<void(const QString &)> &call, const QString &folder)
    {
        if (!call || stop.load(std::memory_order_relaxed))
            return;
        std::shared_lock lock(hooksMutex);
        if (listening)
            call(folder);
    }

    void fail()
    {
        std::lock_guard lock(failureMutex);
        if (!failure)
            failure = std::current_exception();
        failed = true;
        stop = true;
    }

    void handOver(Chunk &buffer)
    {
        if (!queue.push(std::move(buffer)))
            stop = true;
        buffer = Chunk {};
    }

    // Runs on the walk's first thread: walks the tree, hands each thread's last records
    // over and says it is done.
    void run(const QString &rootPath)
    {
        TreeWalker::Folders folders;
        folders.opened = [this](const QString &folder, int index) {
            hook(folderOpened, folder);
            Worker &worker = workers[size_t(index)];
            if (!worker.reader || stop.load(std::memory_order_relaxed))
                return;
            try {
                QString key = folderKey(folder);
                worker.reader->folder(key, worker.stored);
                worker.read += worker.stored.size();
                worker.listed.push_back(folderDigest(key));
            } catch (...) {
                worker.stored.clear();
                fail();
            }
        };
        if (folderNotEntered)
            folders.notEntered
                = [this](const QString &folder, int) { hook(folderNotEntered, folder); };
        // The folder's rows whose file the listing did not meet.
        folders.closed = [this](const QString &, int index) {
            Worker &worker = workers[size_t(index)];
            for (const FileFingerprint &fingerprint : std::as_const(worker.stored))
                worker.gone.push_back(fingerprint.id);
            worker.stored.clear();
        };
        const TreeWalker::Counts walked = walker.walk(
            rootPath,
            [this](TreeWalker::Entry &&entry, int index) { visit(std::move(entry), index); }, &stop,
            skippedSoFar.get(), folders);
        for (Worker &worker : workers) {
            if (!worker.buffer.isEmpty() && !stop)
                handOver(worker.buffer);
        }
        queue.close();
        std::lock_guard lock(doneMutex);
        counts = walked;
        produced = true;
        doneChanged.notify_all();
    }

    // Runs on the walk threads: compares with the stored fingerprint and builds the
    // records to write. Unchanged files need nothing beyond their stat facts.
    void visit(TreeWalker::Entry &&entry, int index)
    {
        if (stop.load(std::memory_order_relaxed))
            return;
        Worker &worker = workers[size_t(index)];
        Chunk &buffer = worker.buffer;
        const auto found = worker.stored.constFind(entry.path);
        const bool known = found != worker.stored.cend();
        const bool unchanged = known && (entry.isPackage || found->size == entry.stat.size)
            && qint64(found->modifiedAt) == wholeSeconds(entry.stat.modified)
            && qint64(found->lastOpenedAt) == wholeSeconds(FileFacts::lastUsed(entry.stat))
            && (found->inode == 0 || found->inode == entry.stat.inode);
        if (unchanged) {
            ++buffer.unchanged;
        } else {
            if (buffer.rows.empty())
                buffer.rows.reserve(size_t(chunkRecords)); // grown once
            const auto item = ItemBuilder::item(
                entry.path, rootID, volumeID, std::nullopt, entry.isPackage, entry.stat);
            if (!item)
                return;
            buffer.rows.emplace_back(*item);
        }
        if (known)
            worker.stored.erase(found);
        if (buffer.unchanged + qint64(buffer.rows.size()) >= chunkRecords)
            handOver(buffer);
    }
};

// How stop() reaches the running walk.
struct Crawler::Stop
{
    std::mutex mutex;
    bool requested = false;
    std::shared_ptr<Walk> walk;

    void now()
    {
        std::lock_guard lock(mutex);
        requested = true;
        if (walk)
            walk->end();
    }
};

Crawler::Crawler(FolbyDatabase &db, IndexRoot root, QString home)
    : m_db(db)
    , m_root(std::move(root))
    , m_home(std::move(home))
    , m_threads(TreeWalker::defaultThreads())
    , m_stop(std::make_shared<Stop>())
{ }

void Crawler::stop() const { m_stop->now(); }

Crawler::Result Crawler::run(const Progress &progress, const IsCancelled &isCancelled) const
{
    Result result;
    if (!m_root.id)
        return result;
    const qint64 rootID = *m_root.id;
    m_skippedSoFar->store(0, std::memory_order_relaxed);

    TreeWalker walker(m_home, CrawlFilter::dataDirectory(), m_threads);
    walker.setPruned(m_innerRoots);
    const auto walk
        = std::make_shared<Walk>(std::move(walker), rootID, m_root.volumeID, m_skippedSoFar);
    walk->folderOpened = m_folderOpened;
    walk->folderNotEntered = m_folderNotEntered;

    // The root's stored rows are compared folder by folder as the walk lists them, each
    // walk thread reading through its own connection; a root without rows (its first
    // crawl) reads nothing. Readers that cannot be opened fail the run before the walk.
    FingerprintReader rows(m_db, rootID);
    const qint64 stored = rows.rowCount();
    walk->workers.resize(size_t(walk->walker.threads()));
    if (stored > 0) {
        for (Worker &worker : walk->workers)
            worker.reader = std::make_unique<FingerprintReader>(m_db, rootID);
    }

    bool stopRequested = false;
    {
        std::lock_guard lock(m_stop->mutex);
        m_stop->walk = walk;
        stopRequested = m_stop->requested;
    }
    // stop() reaches the walk only while this run has it.
    const auto detach = qScopeGuard([this] {
        std::lock_guard lock(m_stop->mutex);
        m_stop->walk.reset();
    });
    if (stopRequested)
        m_stop->now();

    // The walk runs beside this thread, which writes. Its first thread is reserved so it
    // starts now even when the walks' pool is busy (with walks left behind, say).
    QThreadPool *pool = TreeWalker::pool();
    pool->reserveThread();
    pool->startOnReservedThread([walk, path = m_root.path] {
        UtilityPriority::applyToCurrentThread();
        walk->run(path);
    });
    // A walk that ends early is not waited for: a thread of it may be inside a read the
    // disk holds up. It hands nothing over and calls no hook from here on; what it
    // found is dropped, and the next crawl walks the folders again.
    bool abandoned = false;
    auto abandonWalk = [&] {
        walk->abandon();
        abandoned = true;
    };

    // A crawl that writes many rows goes into the store's bulk load (BulkCrawl): a first
    // crawl, the rest of an interrupted one, one that finds most of the root changed.
    // Rows already stored are updated in place (the path index stays) and the name
    // index is rebuilt whole at the end; the folder index stays for the walk's reads.
    BulkCrawl bulk(m_db, rootID, m_bulkAfter, batchSize, stored > 0);
    std::vector<FileRow> pending;
    pending.reserve(size_t(batchSize));
    auto write = [&] {
        bulk.writing(result.written + qint64(pending.size()));
        m_db.upsertRows(pending);
        result.written += qint64(pending.size());
        pending.clear();
        pending.reserve(size_t(bulk.batchSize()));
        if (progress)
            progress(result.seen);
    };

    const auto stopped = [&] {
        std::lock_guard lock(m_stop->mutex);
        return m_stop->requested;
    };
    bool cancelled = false;
    try {
        while (!cancelled && !walk->failed) {
            std::optional<Chunk> chunk = walk->queue.pop();
            if (!chunk || walk->failed) {
                cancelled = stopped();
                break;
            }
            if (isCancelled && isCancelled()) {
                cancelled = true;
                break;
            }
            const qint64 before = result.seen;
            result.seen += chunk->unchanged;
            if (progress) {
                for (qint64 m = (before / progressEvery + 1) * progressEvery; m <= result.seen;
                     m += progressEvery)
                    progress(m);
            }
            for (FileRow &row : chunk->rows) {
                if (isCancelled && isCancelled()) {
                    cancelled = true;
                    break;
                }
                ++result.seen;
                pending.push_back(std::move(row));
                if (qint64(pending.size()) >= bulk.batchSize())
                    write();
            }
        }
    } catch (...) {
        abandonWalk();
        throw;
    }
    // A failure the walk meets after an early end is its read cut short: not the crawl's.
    bool walkFailed = walk->failed;
    if (cancelled || walkFailed) {
        abandonWalk();
    } else {
        walk->join();
        walkFailed = walk->failed;
    }
    if (walkFailed) {
        std::lock_guard lock(walk->failureMutex);
        std::rethrow_exception(walk->failure);
    }

    if (!abandoned) {
        const TreeWalker::Counts &counts = walk->counts;
        result.skipped = counts.skipped;
        if (result.skipped.total() > 0)
            qCWarning(lcIndexer).noquote()
                << "Crawl of" << m_root.path << "passed over" << result.skipped.toString();
        if (!counts.rootOpened) {
            qCWarning(lcIndexer).noquote()
                << "Crawl of" << m_root.path << "found nothing: the folder cannot be opened";
            return Result {};
        }
    }

    const bool ended = cancelled || (isCancelled && isCancelled());
    if (ended && bulk.isActive() && m_quitting && m_quitting()) {
        bulk.leave();
        return result;
    }
    write();
    bulk.finish(m_onSearchable);
    if (ended || (isCancelled && isCancelled()))
        return result;

    if (stored > 0) {
        const QList<qint64> gone = vanished(rows, stored, walk->workers, m_root.path, m_innerRoots);
        m_db.deleteFiles(gone);
        result.deleted = gone.size();
    }
    if ((stored == 0 || bulk.wasUsed()) && result.written > 0) {
        // A root's first crawl, or any bulk load, changes the table in bulk: the
        // planner's statistics are refreshed so it weighs the indexes by what the
        // table now holds.
        try {
            m_db.analyze();
        } catch (const std::exception &error) {
            qCWarning(lcIndexer) << "analyze after the first crawl of" << m_root.path
                                 << "failed:" << error.what();
        }
    }
    return result;
}

} // namespace folby
