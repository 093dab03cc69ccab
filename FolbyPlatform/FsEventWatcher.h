#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

namespace folby {

// Follows one folder tree with inotify and hands batches of file-level events to a
// handler. One watch per folder, added as the tree is walked and whenever a folder
// appears; folders the filter refuses get none. inotify keeps no history, so a
// watcher must be started before the tree is crawled. Folders are listed without
// moving their access time.
//
// Every watcher of the process shares one watch service: one inotify descriptor and
// one reader thread ("folby.inotify"), however many trees are followed. The reader
// routes each event to the watchers whose trees hold the folder and delivers their
// batches one after another on its own thread, so a handler must hand work off at
// once and never wait for another watcher.
//
// Batching: the first event after a quiet period is delivered at once; events that
// follow within the latency are coalesced per path and delivered together when the
// latency has passed.
//
// When the kernel's queue overflows (events of every tree may be lost), each
// watcher's batch becomes one "must scan" event for its root; so does a batch that
// grows past its bound, for that tree alone. When the watches it would need exceed
// its share of the system's inotify watches, the watcher is "limited": the folders
// without a watch are covered by a periodic "must scan" of the root instead.
class FsEventWatcher
{
public:
    enum Flag : quint32 {
        MustScanSubDirs = 0x00001, // walk this folder: events below it were lost
        RootChanged = 0x00020, // the watched folder itself was deleted, moved or unmounted
        ItemCreated = 0x00100,
        ItemRemoved = 0x00200,
        ItemInodeMetaMod = 0x00400, // permissions, times, extended attributes
        ItemRenamed = 0x00800, // moved away from or to this path
        ItemModified = 0x01000, // written and closed
        ItemIsDir = 0x20000,
        // Moved away from this path: whatever stands there now is another item, and
        // nothing below the old folder is at this path any more.
        ItemMovedAway = 0x200000,
    };

    struct Event
    {
        QString path;
        quint32 flags = 0;
        quint64 id = 0;
        friend bool operator==(const Event &a, const Event &b)
        {
            return a.path == b.path && a.flags == b.flags && a.id == b.id;
        }
    };

    using Handler = std::function<void(const QList<Event> &)>;
    // Answers true for a folder (its last path component and its full path) that
    // must not be watched, nor anything below it.
    using DirectoryFilter = std::function<bool(const QString &name, const QString &path)>;

    struct Options
    {
        std::chrono::milliseconds latency { 1000 };
        DirectoryFilter skipDirectory;
        // How often a limited watcher asks for a rescan of its root.
        std::chrono::milliseconds limitedRescanInterval { std::chrono::minutes(10) };
        // Distinct paths one batch may hold before it collapses into a root rescan.
        int maxBatchPaths = 100000;
        // False: only the root is watched at the start, and its owner watches the
        // folders below it with watchFolder() and watchTree(), e.g. as a walk of the
        // tree opens each of them, before it lists it.
        bool watchSubfolders = true;
    };

    // Starts watching at once. It never throws: when the watcher cannot start,
    // isRunning() is false, error() says why, and nothing is ever delivered.
    FsEventWatcher(QString path, Handler handler, Options options);
    FsEventWatcher(QString path, Handler handler);
    ~FsEventWatcher(); // stops first

    FsEventWatcher(const FsEventWatcher &) = delete;
    FsEventWatcher &operator=(const FsEventWatcher &) = delete;

    // Ends watching. Idempotent and callable from any thread, the handler included;
    // once it returns no further delivery starts and none is in progress (unless it
    // was called from a handler).
    void stop();

    const QString &path() const;
    bool isRunning() const;
    QString error() const;
    bool isLimited() const;
    int watchCount() const;
    // True when changes directly inside the folder (a full path) reach this watcher.
    bool isWatching(const QString &dir) const;
    // Names that are not valid UTF-8, passed over because they cannot be stored faithfully.
    // A change under such a name comes as an event of its folder with no other flag.
    int skippedNames() const;

    // Watches one folder of the tree (nothing below it), unless it is watched already.
    // Callable from any thread; nothing once stopped. Out of watches, the tree becomes
    // limited, as when it started.
    void watchFolder(const QString &dir);
    // Watches a folder and every folder below it that the filter accepts.
    void watchTree(const QString &dir);

    // Behaves as if the kernel's event queue had overflowed.
    void injectOverflow();

    // The id of the latest event handed out by any watcher of this process; ids grow
    // with time and are never reused within the process.
    static quint64 currentEventId();

    // The inotify watches all watchers of this process may use together: half of
    // the system's max_user_watches, so that other programs keep theirs.
    static int watchBudget();
    static void setWatchBudget(int budget); // for tests
    static void resetWatchBudget();
    static int watchesInUse();
    // The watch service's reader threads running in the process: 1 while any watcher
    // has run, else 0.
    static int readerThreads();

private:
    struct Tree; // the state of one followed tree, shared with the watch service
    class Service; // the process's one inotify descriptor and reader thread

    std::shared_ptr<Tree> m_tree;
    std::once_flag m_stopOnce;
};

} // namespace folby
