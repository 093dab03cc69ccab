#include "FolbyEngine/Crawler.h"

#include "FolbyCore/Logging.h"
#include "FolbyCore/PathText.h"
#include "FolbyEngine/BulkCrawl.h"
#include "FolbyEngine/CrawlFilter.h"
#include "FolbyEngine/ItemBuilder.h"
#include "FolbyEngine/TreeWalker.h"
#include "FolbyPlatform/UtilityPriority.h"
#include "FolbyStore/FingerprintReader.h"
#include "FolbyStore/FolbyDatabase.h"

#include <QScopeGuard>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace folby {

namespace {

// What one walk thread hands to the writer: how many records it found unchanged and
// the records to write.
struct Chunk
{
    qint64 unchanged = 0;
    QList<FileItem> items;

    bool isEmpty() const { return unchanged == 0 && items.isEmpty(); }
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

// One walk thread's side of the comparison.
struct Worker
{
    std::unique_ptr<FingerprintReader> reader; // none when the root has no rows
    QHash<QString, FileFingerprint> stored; // the listed folder's rows not met yet, by path
    std::vector<qint64> gone; // rows of listed folders whose file was not met
    std::vector<QString> listed; // the folders listed, as their rows name them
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
    std::vector<QString> listed;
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
        return std::binary_search(listed.begin(), listed.end(), folder);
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
    rows.eachRow([&](qint64 id, const QString &folder) {
        if (!wasListed(folder))
            gone.push_back(id);
    });
    return gone;
}

} // namespace

// How stop() reaches the running walk: its stop flag and the queue its writer waits on.
struct Crawler::Stop
{
    std::mutex mutex;
    bool requested = false;
    std::atomic<bool> *walk = nullptr;
    ChunkQueue *queue = nullptr;

    void now()
    {
        std::lock_guard lock(mutex);
        requested = true;
        if (walk)
            walk->store(true);
        if (queue)
            queue->discard();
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

    // The root's stored rows are compared folder by folder as the walk lists them, each
    // walk thread reading through its own connection; a root without rows (its first
    // crawl) reads nothing. Readers that cannot be opened fail the run before the walk.
    FingerprintReader rows(m_db, rootID);
    const qint64 stored = rows.rowCount();
    std::vector<Worker> workers(size_t(walker.threads()));
    if (stored > 0) {
        for (Worker &worker : workers)
            worker.reader = std::make_unique<FingerprintReader>(m_db, rootID);
    }

    ChunkQueue queue;
    std::atomic<bool> stop = false;
    bool stopRequested = false;
    {
        std::lock_guard lock(m_stop->mutex);
        m_stop->walk = &stop;
        m_stop->queue = &queue;
        stopRequested = m_stop->requested;
    }
    // stop() reaches these two only while they exist.
    const auto detach = qScopeGuard([this] {
        std::lock_guard lock(m_stop->mutex);
        m_stop->walk = nullptr;
        m_stop->queue = nullptr;
    });
    if (stopRequested)
        m_stop->now();
    TreeWalker::Counts counts;
    std::mutex failureMutex;
    std::exception_ptr failure;
    std::atomic<bool> failed = false;

    auto handOver = [&](Chunk &buffer) {
        if (!queue.push(std::move(buffer)))
            stop = true;
        buffer = Chunk {};
    };

    TreeWalker::Folders folders;
    folders.opened = [&](const QString &folder, int index) {
        if (m_folderOpened)
            m_folderOpened(folder);
        Worker &worker = workers[size_t(index)];
        if (!worker.reader)
            return;
        try {
            QString key = folderKey(folder);
            worker.reader->folder(key, worker.stored);
            worker.read += worker.stored.size();
            worker.listed.push_back(std::move(key));
        } catch (...) {
            worker.stored.clear();
            std::lock_guard lock(failureMutex);
            if (!failure)
                failure = std::current_exception();
            failed = true;
            stop = true;
        }
    };
    if (m_folderNotEntered)
        folders.notEntered = [&](const QString &folder, int) { m_folderNotEntered(folder); };
    // The folder's rows whose file the listing did not meet.
    folders.closed = [&](const QString &, int index) {
        Worker &worker = workers[size_t(index)];
        for (const FileFingerprint &fingerprint : std::as_const(worker.stored))
            worker.gone.push_back(fingerprint.id);
        worker.stored.clear();
    };

    // Runs on the walk threads: compares with the stored fingerprint and builds the
    // records to write. Unchanged files need nothing beyond their stat facts.
    auto visit = [&](TreeWalker::Entry &&entry, int index) {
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
            if (buffer.items.isEmpty())
                buffer.items.reserve(chunkRecords); // records are large: grown once
            auto item = ItemBuilder::item(
                entry.path, rootID, m_root.volumeID, std::nullopt, entry.isPackage, entry.stat);
            if (!item)
                return;
            buffer.items.push_back(std::move(*item));
        }
        if (known)
            worker.stored.erase(found);
        if (buffer.unchanged + buffer.items.size() >= chunkRecords)
            handOver(buffer);
    };

    // The walk runs beside this thread, which writes. Its thread comes from the
    // utility pool, reserved so it starts now even when the pool is busy.
    std::mutex producerMutex;
    std::condition_variable producerDone;
    bool produced = false;
    QThreadPool *pool = UtilityPriority::pool();
    pool->reserveThread();
    pool->startOnReservedThread([&] {
        UtilityPriority::applyToCurrentThread();
        counts = walker.walk(m_root.path, visit, &stop, m_skippedSoFar.get(), folders);
        for (Worker &worker : workers) {
            if (!worker.buffer.isEmpty() && !stop)
                handOver(worker.buffer);
        }
        queue.close();
        std::lock_guard lock(producerMutex);
        produced = true;
        producerDone.notify_all();
    });
    auto joinProducer = [&] {
        std::unique_lock lock(producerMutex);
        producerDone.wait(lock, [&] { return produced; });
    };
    auto finishWalk = [&] {
        stop = true;
        queue.discard();
        joinProducer();
    };

    // A crawl that writes many rows goes into the store's bulk load (BulkCrawl): a first
    // crawl, the rest of an interrupted one, one that finds most of the root changed.
    // Rows already stored are updated in place (the path index stays) and the name
    // index is rebuilt whole at the end; the folder index stays for the walk's reads.
    BulkCrawl bulk(m_db, rootID, m_bulkAfter, batchSize, stored > 0);
    QList<FileItem> pending;
    pending.reserve(batchSize);
    auto write = [&] {
        bulk.writing(result.written + pending.size());
        m_db.upsert(pending);
        result.written += pending.size();
        pending.clear();
        pending.reserve(bulk.batchSize());
        if (progress)
            progress(result.seen);
    };

    const auto stopped = [&] {
        std::lock_guard lock(m_stop->mutex);
        return m_stop->requested;
    };
    bool cancelled = false;
    try {
        while (!cancelled && !failed) {
            std::optional<Chunk> chunk = queue.pop();
            if (!chunk || failed) {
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
            for (FileItem &item : chunk->items) {
                if (isCancelled && isCancelled()) {
                    cancelled = true;
                    break;
                }
                ++result.seen;
                pending.push_back(std::move(item));
                if (pending.size() >= bulk.batchSize())
                    write();
            }
        }
    } catch (...) {
        finishWalk();
        throw;
    }
    if (cancelled || failed)
        finishWalk();
    else
        joinProducer();
    if (failed) {
        std::lock_guard lock(failureMutex);
        std::rethrow_exception(failure);
    }

    result.skipped = counts.skipped;
    if (result.skipped.total() > 0)
        qCWarning(lcIndexer).noquote()
            << "Crawl of" << m_root.path << "passed over" << result.skipped.toString();
    if (!counts.rootOpened) {
        qCWarning(lcIndexer).noquote()
            << "Crawl of" << m_root.path << "found nothing: the folder cannot be opened";
        return Result {};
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
        const QList<qint64> gone = vanished(rows, stored, workers, m_root.path, m_innerRoots);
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
