#include "FolbyEngine/Indexer.h"

#include "FolbyCore/Calendar.h"
#include "FolbyCore/Clock.h"
#include "FolbyCore/DataDirectory.h"
#include "FolbyCore/Logging.h"
#include "FolbyCore/PathText.h"
#include "FolbyEngine/CrawlFilter.h"
#include "FolbyEngine/Crawler.h"
#include "FolbyEngine/Debouncer.h"
#include "FolbyEngine/EventHub.h"
#include "FolbyEngine/ItemBuilder.h"
#include "FolbyEngine/TreeWalker.h"
#include "FolbyPlatform/FileFacts.h"
#include "FolbyPlatform/UtilityPriority.h"
#include "FolbyStore/FolbyDatabase.h"

#include <QDir>
#include <QFileInfo>
#include <QPromise>
#include <QScopeGuard>

#include <algorithm>
#include <climits>
#include <optional>

namespace folby {

namespace {

using Event = FsEventWatcher::Event;

// Events held for one root (behind a crawl, or waiting for the queue) before they
// collapse into one rescan of the root.
constexpr qsizetype maxDeferredEvents = 100000;

// A root's retries after failed writes wait at most this many times the first wait.
constexpr int maxBackOffFactor = 8;

QString rootName(const QString &path)
{
    IndexRoot root;
    root.path = path;
    return root.name();
}

} // namespace

struct Indexer::Run
{
    bool full = true; // an indexing run (progress, snapshot, indexFinished)
    QSet<qint64> rootIDs; // a rescan run: the roots to crawl again
    QList<IndexRoot> roots; // read when the run starts
    qsizetype next = 0;
    qint64 found = 0;
    std::shared_ptr<QPromise<void>> promise;
};

// One crawl handed to the utility pool: queued, then running, then over. A crawl
// still queued when the indexer closes is marked over and never runs.
struct Indexer::CrawlTicket
{
    enum State { queued, running, over };
    std::atomic<int> state = queued;
};

struct Indexer::Crawled
{
    IndexRoot root;
    quint64 eventID = 0;
    std::optional<Crawler::Result> result;
    std::optional<EngineEvent> failure; // the crawl stopped at a failure
    std::unique_ptr<FsEventWatcher> watcher;
};

Indexer::Indexer(FolbyDatabase &db, EventHub &events, NewFiles onNewFiles)
    : Indexer(db, events, std::move(onNewFiles), Options())
{ }

Indexer::Indexer(FolbyDatabase &db, EventHub &events, NewFiles onNewFiles, Options options)
    : m_db(db)
    , m_events(events)
    , m_onNewFiles(std::move(onNewFiles))
    , m_options(std::move(options))
{
    if (m_options.home.isEmpty())
        m_options.home = QDir::homePath();
    if (m_options.dataDir.isEmpty())
        m_options.dataDir = DataDirectory::root();
    if (m_options.dataDir.size() > 1 && m_options.dataDir.endsWith(u'/'))
        m_options.dataDir.chop(1);
    m_changeNotice
        = std::make_unique<Debouncer>(QStringLiteral("folby.notice"), m_options.changeNotice,
            [&events = m_events] { events.send(EngineEvent::libraryChanged()); });
}

Indexer::~Indexer()
{
    close();
    {
        std::unique_lock lock(m_crawlMutex);
        m_crawlDone.wait(lock, [this] { return m_crawlTickets.isEmpty(); });
    }
    m_queue
        .run([this] {
            std::lock_guard lock(m_watchMutex);
            for (auto &[id, watcher] : m_watchers)
                watcher->stop();
            m_watchers.clear();
        })
        .waitForFinished();
    // Nothing arms a retry once closing; the timers' threads end before the queue does.
    std::lock_guard lock(m_retryMutex);
    m_retryTimers.clear();
}

void Indexer::close()
{
    m_closing = true;
    m_quit.interrupt();
    m_changeNotice->cancel();
    {
        std::lock_guard lock(m_retryMutex);
        for (auto &[id, timer] : m_retryTimers)
            timer->cancel();
    }
    // A crawl still queued on the pool never begins; it will not touch the indexer. The
    // running one stops walking at once, not once its walk hands over more records.
    std::lock_guard lock(m_crawlMutex);
    if (m_crawler)
        m_crawler->stop();
    m_crawlTickets.removeIf([](const std::shared_ptr<CrawlTicket> &ticket) {
        int queued = CrawlTicket::queued;
        return ticket->state.compare_exchange_strong(queued, CrawlTicket::over);
    });
}

QString Indexer::dayKey(const QDate &date) { return date.toString(QStringLiteral("yyyy-MM-dd")); }

// ---- roots ----

QFuture<IndexRoot> Indexer::addRoot(const QString &folder, const QString &kind)
{
    return m_queue.run([this, folder, kind] {
        const QString standard = QDir::cleanPath(QDir(folder).absolutePath());
        const QString real = DataDirectory::realPath(standard);
        QString volume = FileFacts::volumeID(real);
        if (volume.isEmpty())
            volume = QStringLiteral("local");
        IndexRoot root = m_db.addRoot(real, volume, kind);
        try {
            noteRoots(m_db.roots());
        } catch (const std::exception &error) {
            qCWarning(lcIndexer) << "Couldn't read the roots:" << error.what();
        }
        return root;
    });
}

QFuture<void> Indexer::removeRoot(qint64 id)
{
    return m_queue.run([this, id] {
        if (id == m_crawlingRoot && m_crawlCancel)
            m_crawlCancel->store(true); // its rows are about to go: stop writing them
        dropWatcher(id);
        setIssue(id, {});
        // Its rows go to the root around it only where that root's crawl would have
        // found them: not under a hidden or tool folder (H/.hidden/proj,
        // H/code/node_modules/pkg), which the outer crawl never enters.
        const auto admits = [home = m_options.home, dataDir = m_options.dataDir](
                                const QString &folder, const QString &outer) {
            return folder == outer
                || !CrawlFilter::isExcluded(folder + QStringLiteral("/x"), outer, home, dataDir);
        };
        m_db.removeRoot(id, admits); // throws: no event, the watcher stays stopped
        m_removed.insert(id);
        // Its folders are the next root's around it now (which took its rows): that
        // root's watcher follows them from here on.
        QList<IndexRoot> roots = knownRoots();
        const auto removed = std::find_if(
            roots.cbegin(), roots.cend(), [id](const IndexRoot &root) { return root.id == id; });
        if (removed != roots.cend()) {
            const QString path = removed->path;
            roots.removeIf([id](const IndexRoot &root) { return root.id == id; });
            noteRoots(roots);
            const std::optional<IndexRoot> heir = IndexRoot::innermostHolding(roots, path);
            if (heir && heir->id && QFileInfo(path).isDir()
                && !CrawlFilter::isExcluded(
                    path + QStringLiteral("/x"), heir->path, m_options.home, m_options.dataDir)) {
                FsEventWatcher *watcher = nullptr;
                {
                    std::lock_guard lock(m_watchMutex);
                    const auto it = m_watchers.find(*heir->id);
                    if (it != m_watchers.end())
                        watcher = it->second.get();
                }
                if (watcher) // watchers go only on this queue
                    watcher->watchTree(path);
            }
        }
        endBackOff(id, {});
        setPassedOver(id, std::nullopt);
        m_events.send(EngineEvent::libraryChanged());
    });
}

void Indexer::setPaused(bool paused) { m_paused = paused; }

QFuture<void> Indexer::stopAll()
{
    return m_queue.run([this] {
        std::lock_guard lock(m_watchMutex);
        for (auto &[id, watcher] : m_watchers)
            watcher->stop();
        m_watchers.clear();
    });
}

QHash<qint64, QString> Indexer::watchIssues() const
{
    std::lock_guard lock(m_watchMutex);
    QHash<qint64, QString> issues = m_issues;
    for (const auto &[id, watcher] : m_watchers)
        if (watcher->isLimited())
            issues.insert(id,
                QStringLiteral("“%1” has more folders than can be watched; its "
                               "changes are picked up by periodic rescans.")
                    .arg(watcher->path()));
    return issues;
}

QList<qint64> Indexer::watchedRoots() const
{
    std::lock_guard lock(m_watchMutex);
    QList<qint64> ids;
    for (const auto &[id, watcher] : m_watchers)
        if (watcher->isRunning())
            ids << id;
    return ids;
}

void Indexer::noteRoots(const QList<IndexRoot> &roots)
{
    std::lock_guard lock(m_rootsMutex);
    m_knownRoots = roots;
}

QList<IndexRoot> Indexer::knownRoots() const
{
    std::lock_guard lock(m_rootsMutex);
    return m_knownRoots;
}

QSet<QString> Indexer::innerRoots(const QString &rootPath) const
{
    IndexRoot outer;
    outer.path = rootPath;
    QSet<QString> inner;
    std::lock_guard lock(m_rootsMutex);
    for (const IndexRoot &root : m_knownRoots) {
        if (outer.holds(root.path))
            inner.insert(root.path);
    }
    return inner;
}

bool Indexer::isInInnerRoot(const QString &path, const QString &rootPath) const
{
    IndexRoot outer;
    outer.path = rootPath;
    std::lock_guard lock(m_rootsMutex);
    return std::any_of(m_knownRoots.cbegin(), m_knownRoots.cend(),
        [&](const IndexRoot &root) { return outer.holds(root.path) && root.holds(path); });
}

void Indexer::setIssue(qint64 rootID, const QString &issue)
{
    std::lock_guard lock(m_watchMutex);
    if (issue.isEmpty())
        m_issues.remove(rootID);
    else
        m_issues.insert(rootID, issue);
}

void Indexer::dropWatcher(qint64 rootID)
{
    std::unique_ptr<FsEventWatcher> watcher;
    {
        std::lock_guard lock(m_watchMutex);
        const auto it = m_watchers.find(rootID);
        if (it == m_watchers.end())
            return;
        watcher = std::move(it->second);
        m_watchers.erase(it);
    }
    watcher->stop();
}

std::unique_ptr<FsEventWatcher> Indexer::makeWatcher(const IndexRoot &root)
{
    FsEventWatcher::Options options;
    options.watchSubfolders = false;
    options.latency = m_options.latency;
    options.limitedRescanInterval = m_options.limitedRescanInterval;
    // A root inside this one watches its own folders.
    options.skipDirectory = [this, home = m_options.home, dataDir = m_options.dataDir,
                                rootPath = root.path](const QString &name, const QString &path) {
        return CrawlFilter::skipsDirectory(name, path, home, dataDir)
            || innerRoots(rootPath).contains(path);
    };
    const qint64 id = *root.id;
    const QString path = root.path;
    const QString volume = root.volumeID;
    return std::make_unique<FsEventWatcher>(
        path,
        [this, id, path, volume](const QList<Event> &batch) {
            if (!m_closing)
                deliver(batch, id, path, volume);
        },
        options);
}

// ---- indexing runs ----

QFuture<void> Indexer::indexAll()
{
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    m_queue.post([this, promise] {
        const bool refused = m_closing
            || std::any_of(m_runs.cbegin(), m_runs.cend(), [](const auto &r) { return r->full; });
        if (refused) {
            promise->finish();
            return;
        }
        auto run = std::make_shared<Run>();
        run->promise = promise;
        m_runs.append(run);
        m_isIndexing = true;
        if (!m_running)
            startNextRun();
    });
    return future;
}

void Indexer::requestRescan(qint64 rootID)
{
    // Already due: a waiting run, or the running one before it reaches the root.
    for (qsizetype i = 0; i < m_runs.size(); ++i) {
        const auto &run = m_runs.at(i);
        if (i == 0 && m_running) {
            for (qsizetype r = run->next + 1; r < run->roots.size(); ++r)
                if (run->roots.at(r).id == rootID)
                    return;
            continue;
        }
        if (run->full || run->rootIDs.contains(rootID))
            return;
    }
    for (qsizetype i = m_running ? 1 : 0; i < m_runs.size(); ++i) {
        if (!m_runs.at(i)->full) {
            m_runs.at(i)->rootIDs.insert(rootID);
            return;
        }
    }
    auto run = std::make_shared<Run>();
    run->full = false;
    run->rootIDs.insert(rootID);
    m_runs.append(run);
    if (!m_running)
        startNextRun();
}

void Indexer::startNextRun()
{
    if (m_runs.isEmpty() || m_closing) {
        m_running = false;
        return;
    }
    m_running = true;
    const auto run = m_runs.first();
    QList<IndexRoot> roots;
    try {
        roots = m_db.roots();
        noteRoots(roots);
    } catch (const std::exception &error) {
        // An unreadable root list counts as no roots.
        qCWarning(lcIndexer) << "Couldn't read the roots:" << error.what();
    }
    if (!run->full)
        roots.removeIf(
            [&](const IndexRoot &root) { return !root.id || !run->rootIDs.contains(*root.id); });
    run->roots = roots;
    crawlNext(run);
}

void Indexer::crawlNext(const std::shared_ptr<Run> &run)
{
    while (run->next < run->roots.size() && !m_closing) {
        const IndexRoot root = run->roots.at(run->next);
        if (!root.id || m_removed.contains(*root.id) || !QFileInfo::exists(root.path)) {
            ++run->next;
            continue;
        }
        bool needWatcher = false;
        {
            std::lock_guard lock(m_watchMutex);
            needWatcher = m_watchers.find(*root.id) == m_watchers.end();
        }
        m_crawlingRoot = *root.id;
        const qint64 base = run->found;
        const bool report = run->full;
        auto cancel = std::make_shared<std::atomic<bool>>(false);
        m_crawlCancel = cancel;
        auto ticket = std::make_shared<CrawlTicket>();
        {
            std::lock_guard lock(m_crawlMutex);
            m_crawlTickets.append(ticket);
        }
        UtilityPriority::pool()->start(
            [this, run, root, needWatcher, base, report, cancel, ticket] {
                int queued = CrawlTicket::queued;
                if (!ticket->state.compare_exchange_strong(queued, CrawlTicket::running))
                    return; // the indexer closed before the crawl began
                UtilityPriority::applyToCurrentThread();
                crawlRoot(run, root, needWatcher, base, report, cancel);
                std::lock_guard lock(m_crawlMutex);
                ticket->state = CrawlTicket::over;
                m_crawlTickets.removeOne(ticket);
                m_crawlDone.notify_all();
            });
        return;
    }
    finishRun(run);
}

// On the crawl's thread.
void Indexer::crawlRoot(const std::shared_ptr<Run> &run, const IndexRoot &root, bool needWatcher,
    qint64 base, bool report, const std::shared_ptr<std::atomic<bool>> &cancel)
{
    auto crawled = std::make_shared<Crawled>();
    crawled->root = root;
    const auto isCancelled = [this, cancel] { return m_closing.load() || cancel->load(); };
    // inotify keeps no history: each folder is watched before it is listed, so nothing
    // that changes during the crawl goes unseen. The crawl's walk watches the folders
    // as it opens them (one pass over the tree instead of two); a crawl that ends
    // early leaves the rest to a walk of the watcher's own.
    if (needWatcher && !isCancelled())
        crawled->watcher = makeWatcher(root);
    FsEventWatcher *const watcher
        = crawled->watcher && crawled->watcher->isRunning() ? crawled->watcher.get() : nullptr;
    bool walkedWhole = false;
    crawled->eventID = FsEventWatcher::currentEventId();
    if (m_options.beforeCrawl)
        m_options.beforeCrawl(root, isCancelled);
    try {
        const QString name = root.name();
        Crawler crawler(m_db, root, m_options.home);
        crawler.setBulkAfter(m_options.bulkAfter);
        crawler.setInnerRoots(innerRoots(root.path));
        crawler.setQuitting([this] { return m_closing.load(); });
        {
            std::lock_guard lock(m_crawlMutex);
            m_crawler = &crawler;
            if (m_closing)
                crawler.stop();
        }
        const auto forget = qScopeGuard([this] {
            std::lock_guard lock(m_crawlMutex);
            m_crawler = nullptr;
        });
        // A bulk load's rows are searched by name and date as soon as those indexes are
        // back; the interface reads them again then, not only once the last index is.
        crawler.setOnSearchable([this, path = root.path] {
            qCDebug(lcIndexer) << "Names and dates under" << path
                               << "can be searched; building the other indexes";
            m_events.send(EngineEvent::libraryChanged());
        });
        if (watcher) {
            crawler.setFolderHooks(
                [watcher](const QString &folder) { watcher->watchFolder(folder); },
                [watcher](const QString &folder) { watcher->watchTree(folder); });
        }
        const SqlInterruption::Scope quittable(m_quit);
        crawled->result = crawler.run(
            [this, base, report, name, &crawler](qint64 seen) {
                if (report)
                    m_events.send(
                        EngineEvent::indexing(int(base + seen), name, int(crawler.skippedSoFar())));
            },
            isCancelled);
        walkedWhole = !isCancelled();
    } catch (const std::exception &error) {
        // What the crawl wrote stays; its watcher still starts. The interface learns
        // why it stopped (a full disk, a read-only index).
        if (cancel->load() || m_closing) {
            qCDebug(lcIndexer) << "Crawl of" << root.path << "ended early:" << error.what();
        } else {
            qCWarning(lcIndexer) << "Crawl of" << root.path << "failed:" << error.what();
            crawled->failure = EngineEvent::crawlFailed(root.name(), error);
        }
    } catch (...) {
        qCWarning(lcIndexer) << "Crawl of" << root.path << "failed";
    }
    if (watcher && !walkedWhole && !isCancelled())
        watcher->watchTree(root.path);
    m_queue.post([this, run, crawled] { finishRoot(run, std::move(*crawled)); });
}

void Indexer::finishRoot(const std::shared_ptr<Run> &run, Crawled crawled)
{
    const qint64 id = *crawled.root.id;
    m_crawlingRoot = -1;
    if (crawled.result)
        run->found += crawled.result->seen;
    // Nothing reads the event id back before the next crawl: quitting does not write it.
    if (!m_removed.contains(id) && !m_closing) {
        try {
            m_db.updateRootEventID(id, qint64(crawled.eventID));
        } catch (const std::exception &error) {
            qCWarning(lcIndexer) << "Couldn't store the event id of" << crawled.root.path << ":"
                                 << error.what();
        }
    }
    m_crawlCancel.reset();
    if (!m_removed.contains(id) && !m_closing) {
        // A failed crawl backs the root's writes off (reported once); one that went
        // through ends a back-off.
        if (crawled.failure)
            backOff(id, crawled.root.path, *crawled.failure);
        else if (crawled.result)
            endBackOff(id, crawled.root.path);
        if (crawled.result)
            setPassedOver(id, crawled.result->skipped.total());
    }
    if (crawled.watcher) {
        if (m_removed.contains(id) || m_closing) {
            crawled.watcher->stop();
        } else if (crawled.watcher->isRunning()) {
            std::lock_guard lock(m_watchMutex);
            m_issues.remove(id);
            m_watchers[id] = std::move(crawled.watcher);
        } else {
            // No entry: the next indexing run tries again. Until then the reason shows.
            setIssue(id, crawled.watcher->error());
        }
    }
    if (crawled.result && (crawled.result->written > 0 || crawled.result->deleted > 0)) {
        if (run->full)
            m_events.send(EngineEvent::libraryChanged());
        else
            m_changeNotice->trigger();
        if (m_onNewFiles)
            m_onNewFiles();
    }
    {
        // Names the watcher passed over until now were the crawl's to count.
        std::lock_guard lock(m_watchMutex);
        const auto it = m_watchers.find(id);
        if (it != m_watchers.end())
            m_watcherSkippedNames[id] = it->second->skippedNames();
    }
    applyDeferred(id);
    ++run->next;
    crawlNext(run);
}

void Indexer::finishRun(const std::shared_ptr<Run> &run)
{
    m_runs.removeOne(run);
    // Settled before the event goes out: whoever hears that a run finished can ask
    // isIndexing() whether another full run is still to come.
    if (std::none_of(m_runs.cbegin(), m_runs.cend(), [](const auto &r) { return r->full; }))
        m_isIndexing = false;
    if (run->full && !m_closing) {
        // The snapshot counts every row as it records them, on the writer: a count
        // through a reader would map pages from all over the file into this process.
        qint64 total = run->found;
        try {
            total = m_db.recordSnapshot(dayKey(Calendar::current().localDate(Clock::now())));
        } catch (const std::exception &error) {
            qCWarning(lcIndexer) << "Couldn't record the size snapshot:" << error.what();
            try {
                total = m_db.totalCount();
            } catch (const std::exception &countError) {
                qCWarning(lcIndexer) << "Couldn't count the indexed files:" << countError.what();
            }
        }
        m_events.send(EngineEvent::indexFinished(int(total)));
    }
    if (run->promise)
        run->promise->finish();
    startNextRun();
}

// ---- change handling ----

QFuture<void> Indexer::applyEvents(
    const QList<Event> &batch, qint64 rootID, const QString &rootPath, const QString &volumeID)
{
    return m_queue.run(
        [this, batch, rootID, rootPath, volumeID] { receive(batch, rootID, rootPath, volumeID); });
}

void Indexer::noteArrived(const QStringList &paths)
{
    if (paths.isEmpty() || m_closing)
        return;
    m_queue.post([this, paths] {
        const QList<IndexRoot> roots = knownRoots();
        // Each path goes to the innermost root holding it, as its watcher would report it.
        std::map<qint64, std::pair<IndexRoot, QStringList>> unwatched;
        {
            std::lock_guard lock(m_watchMutex);
            for (const QString &path : paths) {
                const std::optional<IndexRoot> root = IndexRoot::innermostHolding(roots, path);
                if (!root || !root->id)
                    continue;
                const auto watcher = m_watchers.find(*root->id);
                if (watcher != m_watchers.end() && watcher->second->isRunning()
                    && watcher->second->isWatching(PathText::deletingLastComponent(path)))
                    continue;
                auto &[held, list] = unwatched[*root->id];
                held = *root;
                list << path;
            }
        }
        const quint64 eventID = FsEventWatcher::currentEventId();
        for (const auto &[id, rootPaths] : unwatched) {
            const auto &[root, list] = rootPaths;
            QList<Event> events;
            events.reserve(list.size());
            for (const QString &path : list) {
                const std::optional<FileFacts::Stat> stat = FileFacts::stat(path);
                const bool folder = stat && stat->isDirectory && !stat->isSymlink;
                events.append(
                    { path, FsEventWatcher::ItemCreated | (folder ? FsEventWatcher::ItemIsDir : 0u),
                        eventID });
            }
            qCDebug(lcIndexer) << events.size() << "entries put in place where no watch follows in"
                               << root.path;
            deliver(events, id, root.path, root.volumeID);
        }
    });
}

void Indexer::deliver(
    const QList<Event> &batch, qint64 rootID, const QString &rootPath, const QString &volumeID)
{
    std::lock_guard lock(m_inboxMutex);
    Inbox &inbox = m_inbox[rootID];
    if (inbox.events.size() + batch.size() > maxDeferredEvents) {
        const quint64 lastID = batch.isEmpty() ? FsEventWatcher::currentEventId() : batch.last().id;
        inbox.events = { { rootPath, FsEventWatcher::MustScanSubDirs, lastID } };
    } else {
        inbox.events += batch;
    }
    if (inbox.scheduled)
        return;
    inbox.scheduled = true;
    m_queue.post([this, rootID, rootPath, volumeID] {
        QList<Event> events;
        {
            std::lock_guard lock(m_inboxMutex);
            Inbox &inbox = m_inbox[rootID];
            events.swap(inbox.events);
            inbox.scheduled = false;
        }
        receive(events, rootID, rootPath, volumeID);
    });
}

void Indexer::receive(
    const QList<Event> &batch, qint64 rootID, const QString &rootPath, const QString &volumeID)
{
    if (rootID != m_crawlingRoot) {
        applyNow(batch, rootID, rootPath, volumeID);
        return;
    }
    // The root is being crawled: apply once its crawl is done, so that the crawl's
    // records never overwrite what these events say.
    m_deferred.append({ batch, rootPath, volumeID });
    m_deferredEvents += batch.size();
    if (m_deferredEvents > maxDeferredEvents) {
        const quint64 lastID = batch.isEmpty() ? FsEventWatcher::currentEventId() : batch.last().id;
        m_deferred
            = { { { { rootPath, FsEventWatcher::MustScanSubDirs, lastID } }, rootPath, volumeID } };
        m_deferredEvents = 1;
    }
}

void Indexer::applyDeferred(qint64 rootID)
{
    const QList<Deferred> deferred = std::exchange(m_deferred, {});
    m_deferredEvents = 0;
    for (const Deferred &d : deferred)
        applyNow(d.batch, rootID, d.rootPath, d.volumeID);
}

bool Indexer::isDataPath(const QString &path) const
{
    const QString &data = m_options.dataDir;
    return path == data
        || (path.startsWith(data) && path.size() > data.size() && path.at(data.size()) == u'/');
}

void Indexer::applyNow(
    const QList<Event> &batch, qint64 rootID, const QString &rootPath, const QString &volumeID)
{
    if (m_removed.contains(rootID) || m_closing)
        return;
    // Writes under the root are backing off: its timed retry crawls it again, which
    // brings in this batch's changes too.
    if (m_backOff.contains(rootID))
        return;
    const QString &home = m_options.home;
    const QString &dataDir = m_options.dataDir;
    TreeWalker::Skipped skipped; // counted and logged as a crawl's are

    QStringList deleted; // rows to delete, in the order found
    QStringList below; // folders whose rows below must go
    QStringList rescan; // folders to walk, each once
    QSet<QString> rescanSet;
    QList<FileItem> items;
    // Paths a file moved away from, and the files that moved in: a row follows its file
    // from one to the other (a file deleted and another made, which may get the same
    // inode, is no move).
    QStringList movedAway;
    QList<FileItem> movedIn;
    bool rescanRoot = false;
    bool rootChanged = false;

    const auto addRescan = [&](const QString &folder) {
        if (!rescanSet.contains(folder)) {
            rescanSet.insert(folder);
            rescan << folder;
        }
    };

    // Phase 1: each event, judged by what is on disk now.
    for (const Event &event : batch) {
        QString path = event.path;
        if (path.size() >= 2 && path.endsWith(u'/'))
            path.chop(1);
        if (isDataPath(path))
            continue;
        if (isInInnerRoot(path, rootPath))
            continue; // the inner root's own watcher reports it
        if (event.flags & (FsEventWatcher::MustScanSubDirs | FsEventWatcher::RootChanged)) {
            if (path == rootPath) {
                rescanRoot = true;
                rootChanged = rootChanged || (event.flags & FsEventWatcher::RootChanged);
            } else {
                addRescan(path);
            }
            continue;
        }
        if (path != rootPath && CrawlFilter::isExcluded(path, rootPath, home, dataDir))
            continue;
        if (size_t(QFile::encodeName(path).size()) >= PATH_MAX) {
            ++skipped.longPaths; // no call can name it; a crawl passes it over too
            continue;
        }
        const std::optional<FileFacts::Stat> stat = FileFacts::stat(path);
        if (!stat) {
            deleted << path;
            if (event.flags & FsEventWatcher::ItemIsDir)
                below << path;
            else if (event.flags & FsEventWatcher::ItemMovedAway)
                movedAway << path;
            continue;
        }
        const QString name = PathText::lastComponent(path);
        const bool isPackage
            = stat->isDirectory && !stat->isSymlink && FileFacts::isPackageName(name);
        if (stat->isDirectory && !stat->isSymlink && !isPackage) {
            if ((event.flags & FsEventWatcher::ItemIsDir)
                && (event.flags & (FsEventWatcher::ItemMovedAway | FsEventWatcher::ItemRemoved))) {
                // The folder that was here moved away or was deleted, and another one
                // took its name: the old rows go, the new folder is walked.
                below << path;
                addRescan(path);
                continue;
            }
            if (event.flags & (FsEventWatcher::ItemCreated | FsEventWatcher::ItemRenamed))
                addRescan(path);
            continue; // still the same folder: its rows below stay
        }
        if (isPackage
            && !CrawlFilter::indexablePackageExts().contains(PathText::extension(name).toLower()))
            continue;
        std::optional<FileItem> item
            = ItemBuilder::item(path, rootID, volumeID, std::nullopt, isPackage, *stat);
        if (item) {
            items << *item;
            if ((event.flags & FsEventWatcher::ItemRenamed)
                && !(event.flags & FsEventWatcher::ItemMovedAway))
                movedIn << *item;
            if (event.flags & FsEventWatcher::ItemIsDir)
                below << path; // a folder replaced by a file or package
        } else {
            // It exists but is no longer recordable (a symbolic link now): its row
            // and anything once indexed below it go.
            deleted << path;
            below << path;
        }
    }

    // Phase 2: walk the folders that appeared, the way a crawl would.
    TreeWalker walker(home, dataDir, 1);
    walker.setPruned(innerRoots(rootPath));
    std::mutex itemsMutex;
    for (const QString &folder : std::as_const(rescan)) {
        const std::optional<FileFacts::Stat> stat = FileFacts::stat(folder);
        if (!stat) {
            deleted << folder;
            below << folder;
            continue;
        }
        if (!stat->isDirectory || stat->isSymlink)
            continue;
        if (folder != rootPath
            && (CrawlFilter::skipsDirectory(PathText::lastComponent(folder), folder, home, dataDir)
                || CrawlFilter::isExcluded(folder, rootPath, home, dataDir)))
            continue; // an excluded folder is never indexed, however it appeared
        const TreeWalker::Counts counts = walker.walk(
            folder,
            [&](TreeWalker::Entry &&entry, int) {
                std::optional<FileItem> item = ItemBuilder::item(
                    entry.path, rootID, volumeID, std::nullopt, entry.isPackage, entry.stat);
                if (item) {
                    std::lock_guard lock(itemsMutex);
                    items << std::move(*item);
                }
            },
            &m_closing);
        skipped.folders += counts.skipped.folders;
        skipped.entries += counts.skipped.entries;
        skipped.longPaths += counts.skipped.longPaths;
        skipped.names += counts.skipped.names;
    }
    {
        // Names of new entries that are not UTF-8 were passed over by the watcher.
        std::lock_guard lock(m_watchMutex);
        const auto it = m_watchers.find(rootID);
        if (it != m_watchers.end()) {
            const int now = it->second->skippedNames();
            int &seen = m_watcherSkippedNames[rootID];
            if (now > seen)
                skipped.names += now - seen;
            seen = now;
        }
    }
    if (skipped.total() > 0) {
        qCWarning(lcIndexer).noquote()
            << "Changes under" << rootPath << "passed over" << skipped.toString();
        setPassedOver(rootID, m_skipped.value(rootID) + skipped.total());
        m_changeNotice->trigger();
    }

    // The root itself: crawl it again (which also removes what vanished unseen), or
    // when it is gone, drop its rows and its watcher.
    if (rescanRoot) {
        if (!FileFacts::stat(rootPath)) {
            dropWatcher(rootID);
            below << rootPath;
        } else {
            if (rootChanged)
                dropWatcher(rootID); // its watches followed the old folder
            requestRescan(rootID);
        }
    }

    // Phase 3: the writes, all in one transaction: the batch goes in whole or not at
    // all. A failed batch is tried once more; then the root is crawled again, which
    // brings its rows in line with the disk whatever this batch held.
    const auto write = [&] {
        m_db.writeTogether([&] {
            // A file that moved within the root keeps its row (its id, flags and
            // findings), whichever comes first: these events or the index update of
            // the action that moved it.
            m_db.followMoves(movedAway, movedIn);
            m_db.deleteFiles(deleted);
            for (const QString &folder : std::as_const(below))
                m_db.deleteFilesUnder(folder);
            m_db.upsert(items);
            if (!batch.isEmpty())
                m_db.updateRootEventID(rootID, qint64(batch.last().id));
        });
    };
    bool written = false;
    std::optional<EngineEvent> failure;
    for (int attempt = 1; attempt <= 2 && !written; ++attempt) {
        try {
            write();
            written = true;
        } catch (const std::exception &error) {
            qCWarning(lcIndexer).nospace()
                << "Couldn't write the changes under " << rootPath << " ("
                << deleted.size() + below.size() << " deletions, " << items.size()
                << " records), attempt " << attempt << ": " << error.what();
            failure = EngineEvent::crawlFailed(rootName(rootPath), error);
        }
    }
    if (!written) {
        // Crawling again at once would fail the same way: the root waits for its retry.
        backOff(rootID, rootPath, *failure);
        return;
    }
    if (!items.isEmpty() || !deleted.isEmpty() || !below.isEmpty()) {
        m_changeNotice->trigger();
        if (!items.isEmpty() && m_onNewFiles)
            m_onNewFiles();
    }
}

// ---- failed writes ----

void Indexer::backOff(qint64 rootID, const QString &rootPath, const EngineEvent &failure)
{
    if (m_closing || m_removed.contains(rootID))
        return;
    const auto it = m_backOff.find(rootID);
    std::chrono::milliseconds wait = m_options.writeRetryInterval;
    if (it == m_backOff.end()) {
        qCWarning(lcIndexer).nospace()
            << "Indexing of " << rootPath << " stopped: the index cannot be written ("
            << failure.toString() << "); trying again in " << wait.count() << " ms";
        m_writeProblem = int(failure.problem()); // settled before anyone hears of it
        m_events.send(failure);
    } else {
        wait = std::min(*it * 2, m_options.writeRetryInterval * maxBackOffFactor);
        qCDebug(lcIndexer) << "Writes under" << rootPath << "still fail; trying again in"
                           << wait.count() << "ms";
    }
    m_backOff.insert(rootID, wait);
    std::lock_guard lock(m_retryMutex);
    auto timer = std::make_unique<Debouncer>(QStringLiteral("folby.retry"), wait, [this, rootID] {
        if (!m_closing)
            m_queue.post([this, rootID] {
                if (!m_closing && !m_removed.contains(rootID) && m_backOff.contains(rootID))
                    requestRescan(rootID);
            });
    });
    timer->trigger();
    m_retryTimers[rootID] = std::move(timer); // a pending one of the root is dropped
}

void Indexer::endBackOff(qint64 rootID, const QString &rootPath)
{
    if (!m_backOff.remove(rootID))
        return;
    if (!rootPath.isEmpty())
        qCInfo(lcIndexer) << "Writes under" << rootPath << "go through again";
    {
        std::lock_guard lock(m_retryMutex);
        m_retryTimers.erase(rootID);
    }
    if (m_backOff.isEmpty())
        m_writeProblem = int(EngineEvent::Problem::None);
    m_events.send(EngineEvent::libraryChanged()); // the status line reads the change
}

void Indexer::setPassedOver(qint64 rootID, std::optional<qint64> count)
{
    if (count)
        m_skipped.insert(rootID, *count);
    else
        m_skipped.remove(rootID);
    qint64 total = 0;
    for (const qint64 n : std::as_const(m_skipped))
        total += n;
    m_passedOver = total;
}

} // namespace folby
