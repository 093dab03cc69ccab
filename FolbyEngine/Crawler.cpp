#include "FolbyEngine/Crawler.h"

#include "FolbyCore/Logging.h"
#include "FolbyEngine/CrawlFilter.h"
#include "FolbyEngine/ItemBuilder.h"
#include "FolbyEngine/TreeWalker.h"
#include "FolbyPlatform/UtilityPriority.h"
#include "FolbyStore/FolbyDatabase.h"

#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

namespace folby {

namespace {

// What one walk thread hands to the writer: how many records it found unchanged, the
// records to write, and the row ids of every stored file it met.
struct Chunk
{
    qint64 unchanged = 0;
    QList<FileItem> items;
    std::vector<qint64> met;

    bool isEmpty() const { return unchanged == 0 && items.isEmpty() && met.empty(); }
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

} // namespace

Crawler::Crawler(FolbyDatabase &db, IndexRoot root, QString home)
    : m_db(db)
    , m_root(std::move(root))
    , m_home(std::move(home))
    , m_threads(TreeWalker::defaultThreads())
{ }

Crawler::Result Crawler::run(const Progress &progress, const IsCancelled &isCancelled) const
{
    Result result;
    if (!m_root.id)
        return result;
    const qint64 rootID = *m_root.id;
    const QHash<QString, FileFingerprint> fingerprints = m_db.fingerprints(rootID);
    m_skippedSoFar->store(0, std::memory_order_relaxed);

    const TreeWalker walker(m_home, CrawlFilter::dataDirectory(), m_threads);
    std::vector<Chunk> buffers(size_t(walker.threads()));
    ChunkQueue queue;
    std::atomic<bool> stop = false;
    TreeWalker::Counts counts;

    auto handOver = [&](Chunk &buffer) {
        if (!queue.push(std::move(buffer)))
            stop = true;
        buffer = Chunk {};
    };

    // Runs on the walk threads: compares with the stored fingerprint and builds the
    // records to write. Unchanged files need nothing beyond their stat facts.
    auto visit = [&](TreeWalker::Entry &&entry, int worker) {
        Chunk &buffer = buffers[size_t(worker)];
        const auto found = fingerprints.constFind(entry.path);
        const bool known = found != fingerprints.cend();
        const bool unchanged = known && (entry.isPackage || found->size == entry.stat.size)
            && qint64(found->modifiedAt) == wholeSeconds(entry.stat.modified)
            && qint64(found->lastOpenedAt) == wholeSeconds(FileFacts::lastUsed(entry.stat));
        if (unchanged) {
            ++buffer.unchanged;
        } else {
            auto item = ItemBuilder::item(
                entry.path, rootID, m_root.volumeID, std::nullopt, entry.isPackage, entry.stat);
            if (!item)
                return;
            buffer.items.push_back(std::move(*item));
        }
        if (known)
            buffer.met.push_back(found->id);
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
        counts = walker.walk(m_root.path, visit, &stop, m_skippedSoFar.get());
        for (Chunk &buffer : buffers) {
            if (!buffer.isEmpty() && !stop)
                handOver(buffer);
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

    std::vector<qint64> met;
    met.reserve(size_t(fingerprints.size()));
    QList<FileItem> pending;
    pending.reserve(batchSize);
    auto write = [&] {
        m_db.upsert(pending);
        result.written += pending.size();
        pending.clear();
        if (progress)
            progress(result.seen);
    };

    bool cancelled = false;
    try {
        while (!cancelled) {
            std::optional<Chunk> chunk = queue.pop();
            if (!chunk)
                break;
            if (isCancelled && isCancelled()) {
                cancelled = true;
                break;
            }
            met.insert(met.end(), chunk->met.begin(), chunk->met.end());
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
                if (pending.size() == batchSize)
                    write();
            }
        }
    } catch (...) {
        finishWalk();
        throw;
    }
    if (cancelled)
        finishWalk();
    else
        joinProducer();

    result.skipped = counts.skipped;
    if (result.skipped.total() > 0)
        qCWarning(lcIndexer).noquote() << "Crawl of" << m_root.path << "passed over"
                                       << result.skipped.toString();
    if (!counts.rootOpened) {
        qCWarning(lcIndexer).noquote() << "Crawl of" << m_root.path
                                       << "found nothing: the folder cannot be opened";
        return Result {};
    }

    write();
    if (cancelled || (isCancelled && isCancelled()))
        return result;

    std::sort(met.begin(), met.end());
    QList<qint64> gone;
    for (auto it = fingerprints.cbegin(); it != fingerprints.cend(); ++it) {
        if (!std::binary_search(met.begin(), met.end(), it->id))
            gone.push_back(it->id);
    }
    m_db.deleteFiles(gone);
    result.deleted = gone.size();
    if (fingerprints.isEmpty() && result.written > 0) {
        // A root's first crawl changes the table in bulk: the planner's statistics
        // are refreshed so it weighs the indexes by what the table now holds.
        try {
            m_db.analyze();
        } catch (const std::exception &error) {
            qCWarning(lcIndexer) << "analyze after the first crawl of" << m_root.path << "failed:"
                                 << error.what();
        }
    }
    return result;
}

} // namespace folby
