#pragma once

#include "FolbyCore/IndexRoot.h"
#include "FolbyCore/SerialQueue.h"
#include "FolbyEngine/EngineEvent.h"
#include "FolbyPlatform/FsEventWatcher.h"
#include "FolbyStore/Sql/SqlInterruption.h"

#include <QDate>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace folby {

class Crawler;
class Debouncer;
class EventHub;
class FolbyDatabase;

// Keeps the index in step with the roots: crawls them (one run at a time, roots in
// sequence), watches each with an FsEventWatcher and applies the watchers' batches,
// records the day's size snapshot and reports progress through the event hub.
//
// Every operation runs on the indexer's own serial queue ("folby.indexer"), one at a
// time. A crawl runs outside it, on the utility pool, so batches, root additions and
// removals are served while a crawl is under way; the batches of the root being
// crawled are held back and applied once its crawl has finished, so a crawl never
// writes over a newer change. Removing the root being crawled cancels its crawl.
//
// A batch is written in one write transaction: its deletions, subtree deletions,
// records and event id all go in, or none does. A batch whose write fails is tried
// once more; when that fails too, or a crawl fails, the root's writes back off: the
// failure is reported once (crawlFailed), batches of the root are set aside, and the
// root is crawled again after `writeRetryInterval` (doubling, up to eight times it,
// while the retries fail), which brings its rows in line with the disk. A crawl that
// goes through ends the back-off.
//
// inotify has no history, so a root's watcher is started right before its crawl. A
// batch that says events were lost for the root (queue overflow, a watcher limited by
// the watch budget) becomes a fresh crawl of the root, which also removes the rows of
// files deleted meanwhile.
class Indexer
{
public:
    struct Options
    {
        // The home folder handed to the crawl filter: the process's real home.
        QString home; // empty: QDir::homePath()
        QString dataDir; // empty: DataDirectory::root()
        std::chrono::milliseconds latency { 1000 }; // of the watchers
        std::chrono::milliseconds changeNotice {
            400
        }; // libraryChanged after the last changing batch
        std::chrono::milliseconds limitedRescanInterval { std::chrono::minutes(10) };
        // The first retry of a root whose writes failed (a full disk, a read-only index).
        std::chrono::milliseconds writeRetryInterval { std::chrono::minutes(3) };
        // A root's first crawl goes into the store's bulk load once it has written this
        // many records (indexes dropped, rebuilt at the end); negative: never.
        qint64 bulkAfter = 20000;
        // Called on the crawl's thread right before a root is walked, with the crawl's
        // cancellation test; a test uses it to hold a crawl in progress.
        std::function<void(const IndexRoot &root, const std::function<bool()> &isCancelled)>
            beforeCrawl;
    };

    // Called after a crawl or a batch wrote rows (the engine wakes the enricher);
    // called on the indexer's queue and must return at once.
    using NewFiles = std::function<void()>;

    Indexer(FolbyDatabase &db, EventHub &events, NewFiles onNewFiles);
    Indexer(FolbyDatabase &db, EventHub &events, NewFiles onNewFiles, Options options);
    ~Indexer(); // cancels a running crawl and stops every watcher

    // Starts shutting down without waiting: the crawl in progress is cancelled, a
    // crawl not yet begun never begins, change notices are dropped and new runs and
    // batches are refused. The destructor calls it first.
    void close();

    Indexer(const Indexer &) = delete;
    Indexer &operator=(const Indexer &) = delete;

    // True while an indexing run (indexAll) is in progress.
    bool isIndexing() const { return m_isIndexing.load(); }
    bool isPaused() const { return m_paused.load(); }

    // Registers a folder as a root (real path, volume id or "local"); the existing
    // root when the path is one already. Neither crawls nor watches it. The future
    // carries the database's error.
    QFuture<IndexRoot> addRoot(const QString &folder, const QString &kind);

    // Stops the root's watcher, deletes the root with its rows and sends
    // libraryChanged. The future carries the database's error (no event then).
    QFuture<void> removeRoot(qint64 id);

    // One indexing run over every root: for each existing root, start its watcher
    // (when it has none), crawl it with `indexing` progress, store the event id and
    // notify; then the day's size snapshot and `indexFinished`. The future finishes
    // when the run has ended; a call while a run is in progress is refused and its
    // future finishes at once.
    QFuture<void> indexAll();

    // Stores the user's pause switch; crawls and watching go on regardless.
    void setPaused(bool paused);

    // Stops every watcher and forgets them.
    QFuture<void> stopAll();

    // Applies one batch of a root's watcher. Public so tests can feed batches.
    QFuture<void> applyEvents(const QList<FsEventWatcher::Event> &batch, qint64 rootID,
        const QString &rootPath, const QString &volumeID);

    // Files and folders Folby itself has just put in place (files put back from the
    // Trash). Those in a folder no watcher follows (a root watched in part, or not at
    // all) are applied as created, instead of waiting for the next periodic rescan or
    // crawl; the others come through their watcher as usual.
    void noteArrived(const QStringList &paths);

    // Roots whose changes are not fully followed, with the reason: a watcher that
    // could not start (retried by the next indexAll), or one that has run out of its
    // share of inotify watches and relies on periodic rescans.
    QHash<qint64, QString> watchIssues() const;
    // Roots with a running watcher.
    QList<qint64> watchedRoots() const;

    // Why the index cannot be written now (a root's writes are backing off), else None.
    EngineEvent::Problem writeProblem() const
    {
        return EngineEvent::Problem(m_writeProblem.load());
    }
    // Entries passed over (unreadable, paths over the system's limit, names that are not
    // UTF-8) by each root's last crawl and the changes applied since.
    qint64 passedOver() const { return m_passedOver.load(); }

    // The day key of a local date: "yyyy-MM-dd".
    static QString dayKey(const QDate &date);

private:
    struct Run;
    struct Crawled;
    struct CrawlTicket;
    struct Deferred
    {
        QList<FsEventWatcher::Event> batch;
        QString rootPath;
        QString volumeID;
    };

    void startNextRun();
    void crawlNext(const std::shared_ptr<Run> &run);
    void crawlRoot(const std::shared_ptr<Run> &run, const IndexRoot &root, bool needWatcher,
        qint64 base, bool report, const std::shared_ptr<std::atomic<bool>> &cancel);
    void finishRoot(const std::shared_ptr<Run> &run, Crawled crawled);
    void finishRun(const std::shared_ptr<Run> &run);
    void requestRescan(qint64 rootID);
    void deliver(const QList<FsEventWatcher::Event> &batch, qint64 rootID, const QString &rootPath,
        const QString &volumeID);
    void receive(const QList<FsEventWatcher::Event> &batch, qint64 rootID, const QString &rootPath,
        const QString &volumeID);
    void applyNow(const QList<FsEventWatcher::Event> &batch, qint64 rootID, const QString &rootPath,
        const QString &volumeID);
    void applyDeferred(qint64 rootID);
    // Watches the root alone: the crawl that follows watches each folder it opens.
    std::unique_ptr<FsEventWatcher> makeWatcher(const IndexRoot &root);
    void dropWatcher(qint64 rootID);
    void setIssue(qint64 rootID, const QString &issue);
    void backOff(qint64 rootID, const QString &rootPath, const EngineEvent &failure);
    void endBackOff(qint64 rootID, const QString &rootPath);
    void setPassedOver(qint64 rootID, std::optional<qint64> count);
    bool isDataPath(const QString &path) const;
    // Roots may lie inside one another: each one's folders are crawled and watched by
    // the innermost root that holds them. The paths of every root, kept for the walks.
    void noteRoots(const QList<IndexRoot> &roots);
    QList<IndexRoot> knownRoots() const;
    // The roots lying below `rootPath`, whose folders its crawl and watcher leave alone.
    QSet<QString> innerRoots(const QString &rootPath) const;
    bool isInInnerRoot(const QString &path, const QString &rootPath) const;

    FolbyDatabase &m_db;
    EventHub &m_events;
    const NewFiles m_onNewFiles;
    Options m_options;

    std::atomic<bool> m_isIndexing = false;
    std::atomic<bool> m_paused = false;
    std::atomic<bool> m_closing = false;

    // Queue state.
    QList<std::shared_ptr<Run>> m_runs; // the running run first, then the waiting ones
    bool m_running = false;
    qint64 m_crawlingRoot = -1;
    QSet<qint64> m_removed;
    QList<Deferred> m_deferred; // batches of the root being crawled
    qsizetype m_deferredEvents = 0;

    // Batches delivered by a root's watcher and not yet taken by the queue: merged,
    // so a slow queue holds one bounded list per root rather than a growing backlog.
    struct Inbox
    {
        QList<FsEventWatcher::Event> events;
        bool scheduled = false;
    };
    std::mutex m_inboxMutex;
    QHash<qint64, Inbox> m_inbox;

    mutable std::mutex m_rootsMutex;
    QList<IndexRoot> m_knownRoots; // under m_rootsMutex

    // Written on the queue only; read elsewhere under the lock.
    mutable std::mutex m_watchMutex;
    std::map<qint64, std::unique_ptr<FsEventWatcher>> m_watchers;
    QHash<qint64, QString> m_issues;

    // Roots whose writes are backing off, with the wait before their next retry, and
    // the retries' timers (under m_retryMutex: close() stops them from any thread).
    QHash<qint64, std::chrono::milliseconds> m_backOff;
    std::mutex m_retryMutex;
    std::map<qint64, std::unique_ptr<Debouncer>> m_retryTimers;
    std::atomic<int> m_writeProblem = int(EngineEvent::Problem::None);
    // Entries passed over, by root; the watcher's count of undecodable names last read.
    QHash<qint64, qint64> m_skipped;
    QHash<qint64, int> m_watcherSkippedNames;
    std::atomic<qint64> m_passedOver = 0;

    // The crawl on the utility pool: at most one at a time.
    std::mutex m_crawlMutex;
    std::condition_variable m_crawlDone;
    QList<std::shared_ptr<CrawlTicket>> m_crawlTickets; // not over yet; under m_crawlMutex
    const Crawler *m_crawler = nullptr; // the running crawl, stopped by close(); under m_crawlMutex
    std::shared_ptr<std::atomic<bool>> m_crawlCancel; // queue only
    // Interrupted by close(): the crawl's rebuild of the indexes after a bulk load stops
    // at once (the next open of the database finishes it).
    SqlInterruption m_quit;
    std::unique_ptr<Debouncer> m_changeNotice;
    SerialQueue m_queue { QStringLiteral("folby.indexer") }; // declared last: destroyed first
};

} // namespace folby
