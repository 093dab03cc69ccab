#include "FolbyEngine/Engine.h"

#include "FolbyCore/DataDirectory.h"
#include "FolbyEngine/Enricher.h"
#include "FolbyEngine/EventHub.h"
#include "FolbyEngine/FileActions.h"
#include "FolbyEngine/Indexer.h"
#include "FolbyEngine/RootPathCache.h"
#include "FolbyEngine/CleanupScanner.h"
#include "FolbyEngine/CommandPlanner.h"
#include "FolbyEngine/DuplicateFinder.h"
#include "FolbyEngine/SearchEngine.h"
#include "FolbyPlatform/FolderTrash.h"
#include "FolbyPlatform/SystemTrash.h"
#include "FolbyStore/FolbyDatabase.h"

namespace folby {

namespace {

// Waits for a service's future, dropping its error: the engine's operations never fail.
template <typename T>
void settle(QFuture<T> future)
{
    try {
        future.waitForFinished();
    } catch (...) {
    }
}

} // namespace

Engine::Engine(const QString &databasePath, std::shared_ptr<TrashBackend> trash)
    : m_events(std::make_unique<EventHub>())
{
    DataDirectory::ensure();
    m_db = std::make_unique<FolbyDatabase>(databasePath);
    m_enricher = std::make_unique<Enricher>(*m_db, *m_events);
    Enricher *enricher = m_enricher.get();
    m_indexer = std::make_unique<Indexer>(*m_db, *m_events, [enricher] { enricher->poke(); });
    m_rootPaths = std::make_unique<RootPathCache>(*m_db);
    RootPathCache *rootPaths = m_rootPaths.get();
    m_actions = std::make_unique<FileActions>(*m_db, *m_events, std::move(trash),
                                              [rootPaths] { return rootPaths->paths(); });
    m_search = std::make_unique<SearchEngine>(*m_db, DataDirectory::home());
    m_cleanup = std::make_unique<CleanupScanner>(*m_db, DataDirectory::home());
    m_duplicates = std::make_unique<DuplicateFinder>(*m_db);
    FileActions *actions = m_actions.get();
    m_enricher->setAutoRenamer([actions](const FileItem &file, const QString &newName, const QString &source) {
        actions->rename(file, newName, source).waitForFinished();
    });
    m_queue = std::make_unique<SerialQueue>(QStringLiteral("folby.engine"));
}

Engine::~Engine()
{
    // The engine's queued operations first, then the enricher (whose renames go
    // through the file-action service), then the rest in reverse order of creation.
    m_queue.reset();
    m_enricher->stop();
    m_indexer.reset();
}

std::shared_ptr<TrashBackend> Engine::defaultTrash()
{
    if (DataDirectory::isScratch() && qEnvironmentVariableIsSet("FOLBY_FAKE_TRASH"))
        return std::make_shared<FolderTrash>(DataDirectory::root() + QStringLiteral("/FakeTrash"));
    return std::make_shared<SystemTrash>();
}

QFuture<void> Engine::start()
{
    return m_queue->run([this] {
        settle(m_actions->recoverPending());
        refreshRoots();
        settle(m_indexer->indexAll());
        m_enricher->poke();
    });
}

QFuture<void> Engine::addRoots(const QStringList &folders, const QString &kind)
{
    return m_queue->run([this, folders, kind] {
        for (const QString &folder : folders)
            settle(m_indexer->addRoot(folder, kind));
        refreshRoots();
    });
}

QFuture<void> Engine::removeRoot(qint64 id)
{
    return m_queue->run([this, id] {
        settle(m_indexer->removeRoot(id));
        refreshRoots();
    });
}

QFuture<void> Engine::setPaused(bool paused)
{
    return m_queue->run([this, paused] {
        m_indexer->setPaused(paused);
        m_enricher->setPaused(paused); // resuming wakes it
    });
}

CommandPlanner Engine::planner() const
{
    return CommandPlanner(*m_db, *m_search);
}

QList<IndexRoot> Engine::roots() const
{
    try {
        return m_db->roots();
    } catch (...) {
        return {};
    }
}

void Engine::refreshRoots()
{
    m_rootPaths->refresh();
}

} // namespace folby
