#pragma once

#include "FolbyCore/IndexRoot.h"
#include "FolbyEngine/Indexer.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace folby {

class CleanupScanner;
class CommandPlanner;
class DuplicateFinder;
class Enricher;
class EventHub;
class FileActions;
class LibraryLock;
class FolbyDatabase;
class Library;
class RootPathCache;
class SearchEngine;
class TrashBackend;

// The one object through which the application reaches everything below the user
// interface. Creating it opens the data directory and the index database and builds
// the background services; its operations start indexing, add and remove roots and
// pause background work. Its services never change after construction, so it may be
// used from any thread.
//
// No operation waits behind a crawl: the crawl runs on a utility thread while the
// indexer stays free, so pausing takes effect before the enricher's next batch, and
// adding or removing a root is served during a crawl. Destroying the engine cancels
// the crawl, the enrichment loop and the change notices first, so it returns promptly
// at any moment: it waits for no read of a file's content the disk holds up, nor for
// a crawl's writer to be handed more records.
class Engine
{
public:
    // Creates, in this order: the event hub, the data directory with its "Thumbs"
    // folder, the database at `databasePath` (schema brought up to date), the
    // enricher, the indexer (whose new files wake the enricher), the root-path cache
    // and the file-action service over `trash`, which the enricher then uses for its
    // automatic renames, and the search compiler, clean-up scanner and duplicate
    // finder. The library is locked for this process first (LibraryLock): another
    // process working on it makes the constructor throw. Throws the failing step's
    // folby::Error
    // when the data directory or the database cannot be prepared; the application
    // treats that as fatal ("Folby couldn't open its library").
    Engine(const QString &databasePath, std::shared_ptr<TrashBackend> trash,
        Indexer::Options indexerOptions = {});
    ~Engine();

    Engine(const Engine &) = delete;
    Engine &operator=(const Engine &) = delete;

    // The trash the application passes in: a folder "FakeTrash" in the data
    // directory in a scratch run with FOLBY_FAKE_TRASH set (any value, even empty),
    // otherwise the desktop's Trash.
    static std::shared_ptr<TrashBackend> defaultTrash();

    FolbyDatabase &db() const { return *m_db; }
    EventHub &events() const { return *m_events; }
    Indexer &indexer() const { return *m_indexer; }
    Enricher &enricher() const { return *m_enricher; }
    FileActions &actions() const { return *m_actions; }
    RootPathCache &rootPaths() const { return *m_rootPaths; }
    // Query compilation over the index, with the home folder of DataDirectory::home().
    const SearchEngine &search() const { return *m_search; }
    // Clean-up candidates over the index, with the home folder of DataDirectory::home().
    const CleanupScanner &cleanup() const { return *m_cleanup; }
    // Exact and look-alike duplicates over the index.
    const DuplicateFinder &duplicates() const { return *m_duplicates; }
    // The interface's reads: every one runs as background work and returns a future.
    Library &library() const { return *m_library; }
    // A new command planner over the engine's database and search compiler.
    CommandPlanner planner() const;

    // Settles the file actions a crash left pending, reloads the root paths, crawls
    // every root (starting their watchers) and then wakes the enricher. Never fails.
    // While a start is in progress a further call is refused: its future is finished
    // at once and no second crawl runs.
    QFuture<void> start();
    // True from start() until its indexing run has ended.
    bool isStarting() const;
    // Records each folder as a root of `kind` ("folder" or "apps") under its real
    // path, keeping an existing root of that path; a folder that cannot be added is
    // passed over. Then reloads the root paths. Does not crawl.
    QFuture<void> addRoots(const QStringList &folders, const QString &kind);
    // Stops the root's watcher (and its crawl, when it is being crawled) and deletes
    // it with its files; an error is logged and dropped. Then reloads the root paths.
    QFuture<void> removeRoot(qint64 id);
    // The user's pause switch for background work, applied at once: stored by the
    // indexer (which keeps crawling and watching) and the enricher, which holds from
    // its next batch; resuming wakes the enricher. The future is already finished.
    QFuture<void> setPaused(bool paused);

    // Every root, oldest first; empty when the database cannot be read.
    QList<IndexRoot> roots() const;
    void refreshRoots();

private:
    struct Lifetime;

    std::shared_ptr<LibraryLock> m_libraryLock; // held while the engine lives, let go last
    std::shared_ptr<Lifetime> m_lifetime; // lets late continuations see the engine is gone
    std::unique_ptr<EventHub> m_events;
    std::unique_ptr<FolbyDatabase> m_db;
    std::unique_ptr<Enricher> m_enricher;
    std::unique_ptr<Indexer> m_indexer;
    std::unique_ptr<RootPathCache> m_rootPaths;
    std::unique_ptr<FileActions> m_actions;
    std::unique_ptr<SearchEngine> m_search;
    std::unique_ptr<CleanupScanner> m_cleanup;
    std::unique_ptr<DuplicateFinder> m_duplicates;
    std::unique_ptr<Library> m_library; // destroyed first: its reads use the services above
};

} // namespace folby
