#include "FolbyEngine/Engine.h"

#include "FolbyPlatform/ThreadPools.h"

#include "FolbyCore/DataDirectory.h"
#include "FolbyCore/Logging.h"
#include "FolbyEngine/CleanupScanner.h"
#include "FolbyEngine/CommandPlanner.h"
#include "FolbyEngine/DuplicateFinder.h"
#include "FolbyEngine/Enricher.h"
#include "FolbyEngine/EventHub.h"
#include "FolbyEngine/FileActions/FileActions.h"
#include "FolbyEngine/Indexer.h"
#include "FolbyEngine/Library.h"
#include "FolbyEngine/RootPathCache.h"
#include "FolbyEngine/SearchEngine.h"
#include "FolbyPlatform/FolderTrash.h"
#include "FolbyPlatform/SystemTrash.h"
#include "FolbyPlatform/ThreadPools.h"
#include "FolbyStore/FolbyDatabase.h"
#include "FolbyStore/LibraryLock.h"

#include <QElapsedTimer>
#include <QPromise>

#include <atomic>
#include <mutex>
#include <optional>

namespace folby {

// Shared with the continuations of the engine's operations, which may finish on a
// service's thread after the engine has begun to go away: they touch the engine only
// while holding `mutex` and seeing `alive`.
struct Engine::Lifetime
{
    std::mutex mutex;
    bool alive = true;
    std::atomic<bool> starting = false;
    // The start in progress, under `mutex`: cancelled when the engine goes first.
    std::shared_ptr<QPromise<void>> start;

    template <typename F> void ifAlive(F &&job)
    {
        std::lock_guard lock(mutex);
        if (alive)
            job();
    }
};

namespace {

// Runs `done` once the future has settled, however it ended (result, error or
// cancellation), on the thread that settled it. An error is logged and dropped: the
// engine's operations never fail.
template <typename T, typename F> void whenSettled(QFuture<T> future, const char *operation, F done)
{
    auto once = std::make_shared<F>(std::move(done));
    // On a worker: a future already finished would run the continuation on the
    // thread that attaches it, and `done` reads the index.
    future
        .then(ThreadPools::userInitiated(),
            [once, operation](QFuture<T> settled) {
                try {
                    settled.waitForFinished();
                } catch (const std::exception &error) {
                    qCWarning(lcEngine, "%s failed: %s", operation, error.what());
                } catch (...) {
                    qCWarning(lcEngine, "%s failed", operation);
                }
                (*once)();
            })
        .onCanceled([once] { (*once)(); });
}

} // namespace

Engine::Engine(const QString &databasePath, std::shared_ptr<TrashBackend> trash,
    Indexer::Options indexerOptions)
    : m_lifetime(std::make_shared<Lifetime>())
    , m_events(std::make_unique<EventHub>())
{
    DataDirectory::ensure();
    // One process per library: a library another process works on is not opened.
    m_libraryLock = LibraryLock::acquire(databasePath);
    m_db = std::make_unique<FolbyDatabase>(databasePath);
    m_enricher = std::make_unique<Enricher>(*m_db, *m_events);
    Enricher *enricher = m_enricher.get();
    m_indexer = std::make_unique<Indexer>(
        *m_db, *m_events, [enricher] { enricher->poke(); }, std::move(indexerOptions));
    m_rootPaths = std::make_unique<RootPathCache>(*m_db);
    RootPathCache *rootPaths = m_rootPaths.get();
    m_actions = std::make_unique<FileActions>(
        *m_db, *m_events, std::move(trash), [rootPaths] { return rootPaths->paths(); });
    m_search = std::make_unique<SearchEngine>(*m_db, DataDirectory::home());
    m_cleanup = std::make_unique<CleanupScanner>(*m_db, DataDirectory::home());
    m_duplicates = std::make_unique<DuplicateFinder>(*m_db);
    m_library = std::make_unique<Library>(*m_db, *m_search, *m_cleanup, *m_duplicates);
    Indexer *indexer = m_indexer.get();
    // The indexer goes before the file actions when the engine goes: a put-back still
    // under way then tells it nothing.
    m_actions->setArrivals([lifetime = m_lifetime, indexer](const QStringList &paths) {
        lifetime->ifAlive([&] { indexer->noteArrived(paths); });
    });
    FileActions *actions = m_actions.get();
    m_enricher->setAutoRenamer(
        [actions](const FileItem &file, const QString &newName, const QString &source) {
            actions->rename(file, newName, source).waitForFinished();
        });
}

Engine::~Engine()
{
    std::shared_ptr<QPromise<void>> start;
    {
        std::lock_guard lock(m_lifetime->mutex);
        m_lifetime->alive = false;
        start = std::exchange(m_lifetime->start, nullptr);
    }
    // A start still in progress is cancelled here, not left to finish on some thread
    // after the engine is gone: whoever waits on it hears of it now.
    if (start && !start->future().isFinished()) {
        qCDebug(lcEngine, "start cancelled: the engine is going");
        start->future().cancel();
        start->finish();
    }
    // Everything is told to stop before anything is waited for: the crawl and the
    // change notices, and the enricher, which leaves a read of a file or of the index
    // under way (the file stays pending and is read again at the next start); then the
    // services go in reverse order of creation. The log is checkpointed no more: what
    // is committed is safe in it, and quitting never waits on the disk's syncs.
    QElapsedTimer clock;
    clock.start();
    QList<std::pair<const char *, qint64>> steps; // what quitting waited for, in order
    const auto step = [&](const char *what) { steps.append({ what, clock.restart() }); };
    m_db->stopCheckpoints();
    m_indexer->close();
    m_enricher->close();
    m_library.reset(); // its reads use the services below
    step("screen reads");
    m_enricher->stop();
    step("enricher's current step");
    m_indexer.reset();
    step("indexer (crawl and watchers)");
    // The rest in the order the members would go, so each wait can be told apart.
    m_duplicates.reset();
    m_cleanup.reset();
    m_search.reset();
    m_actions.reset();
    step("file actions (recovery, an action under way)");
    m_rootPaths.reset();
    m_enricher.reset();
    step("enricher");
    // Closing the index is part of quitting too: counted, so a slow close is seen.
    m_db.reset();
    m_events.reset();
    step("index closed");
    qint64 total = 0;
    QStringList parts;
    for (const auto &[what, ms] : std::as_const(steps)) {
        total += ms;
        parts << QStringLiteral("%1 %2 ms").arg(QLatin1String(what)).arg(ms);
    }
    // Over a second is a fault worth seeing in any log; a quarter of one, when asked.
    if (total > 1000)
        qCWarning(lcEngine).noquote()
            << "Quitting took" << total << "ms:" << parts.join(QStringLiteral(", "));
    else if (total >= 250)
        qCInfo(lcEngine).noquote()
            << "Quitting took" << total << "ms:" << parts.join(QStringLiteral(", "));
}

std::shared_ptr<TrashBackend> Engine::defaultTrash()
{
    if (DataDirectory::isScratch() && qEnvironmentVariableIsSet("FOLBY_FAKE_TRASH"))
        return std::make_shared<FolderTrash>(DataDirectory::root() + QStringLiteral("/FakeTrash"));
    return std::make_shared<SystemTrash>();
}

QFuture<void> Engine::start()
{
    if (m_lifetime->starting.exchange(true)) {
        qCDebug(lcEngine, "start refused: an indexing run is in progress");
        return QtFuture::makeReadyFuture();
    }
    // Names of one or two characters are looked up in memory: read them in meanwhile.
    m_db->loadNameCatalogLater();
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    const std::shared_ptr<Lifetime> lifetime = m_lifetime;
    {
        std::lock_guard lock(lifetime->mutex);
        lifetime->start = promise;
    }
    const auto finish = [lifetime, promise] {
        {
            std::lock_guard lock(lifetime->mutex);
            if (lifetime->start == promise)
                lifetime->start.reset();
        }
        lifetime->starting = false;
        promise->finish();
    };
    whenSettled(
        m_actions->recoverPending(), "settling interrupted file actions", [this, lifetime, finish] {
            std::optional<QFuture<void>> run;
            lifetime->ifAlive([&] {
                refreshRoots();
                run = m_indexer->indexAll();
            });
            if (!run) {
                finish();
                return;
            }
            whenSettled(*run, "indexing", [this, lifetime, finish] {
                lifetime->ifAlive([&] { m_enricher->poke(); });
                finish();
            });
        });
    return future;
}

bool Engine::isStarting() const { return m_lifetime->starting.load(); }

QFuture<void> Engine::addRoots(const QStringList &folders, const QString &kind)
{
    QList<QFuture<IndexRoot>> added;
    for (const QString &folder : folders)
        added << m_indexer->addRoot(folder, kind);
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    const std::shared_ptr<Lifetime> lifetime = m_lifetime;
    // On a worker, never inline on the caller's thread: refreshing the roots reads the index.
    QtFuture::whenAll(added.begin(), added.end())
        .then(ThreadPools::userInitiated(),
            [this, lifetime, promise, folders](QList<QFuture<IndexRoot>> results) {
                for (qsizetype i = 0; i < results.size(); ++i) {
                    try {
                        results[i].waitForFinished();
                    } catch (const std::exception &error) {
                        qCWarning(lcEngine)
                            << "Couldn't add the root" << folders.value(i) << ":" << error.what();
                    } catch (...) {
                        qCWarning(lcEngine) << "Couldn't add the root" << folders.value(i);
                    }
                }
                lifetime->ifAlive([&] { refreshRoots(); });
                promise->finish();
            });
    return future;
}

QFuture<void> Engine::removeRoot(qint64 id)
{
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    const std::shared_ptr<Lifetime> lifetime = m_lifetime;
    whenSettled(m_indexer->removeRoot(id), "removing a root", [this, lifetime, promise] {
        lifetime->ifAlive([&] { refreshRoots(); });
        promise->finish();
    });
    return future;
}

QFuture<void> Engine::setPaused(bool paused)
{
    m_indexer->setPaused(paused);
    m_enricher->setPaused(paused); // resuming wakes it
    return QtFuture::makeReadyFuture();
}

CommandPlanner Engine::planner() const { return CommandPlanner(*m_db, *m_search); }

QList<IndexRoot> Engine::roots() const
{
    try {
        return m_db->roots();
    } catch (const std::exception &error) {
        qCWarning(lcEngine) << "Couldn't read the roots:" << error.what();
        return {};
    }
}

void Engine::refreshRoots() { m_rootPaths->refresh(); }

} // namespace folby
