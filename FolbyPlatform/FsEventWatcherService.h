#pragma once

// The inside of FsEventWatcher, shared by its two source files and nothing else: the
// state of one followed tree and the process's one watch service.

#include "FolbyPlatform/FsEventWatcher.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QVarLengthArray>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

struct inotify_event;

namespace folby {

// The state of one followed tree. Everything but the atomics and the delivery lock is
// read and written under the service's mutex.
struct FsEventWatcher::Tree
{
    using SteadyClock = std::chrono::steady_clock;

    Tree(QString p, Handler h, Options o)
        : path(std::move(p))
        , handler(std::move(h))
        , options(std::move(o))
    { }

    const QString path;
    const Handler handler;
    const Options options;
    QString error;
    bool registered = false; // known to the service; false again once stopped
    // The watched folders' paths, in UTF-8: a tree can hold tens of thousands of them,
    // and they take half the room of the same paths as text.
    QHash<int, QByteArray> dirOfWatch;
    QHash<QByteArray, int> watchOfDir;
    int rootWatch = -1;
    bool rootLost = false;

    // The batch being gathered.
    QList<Event> pending;
    QHash<QString, qsizetype> pendingIndex;
    bool collapsed = false;
    SteadyClock::time_point lastDelivery {};
    SteadyClock::time_point lastRescan {};
    QHash<uint32_t, QString> movedFrom; // cookie → folder, paired within one read
    // Moves away whose arrival has not been read yet (cookie → when): the batch waits
    // a moment for it, so both halves of a rename go out together.
    QHash<uint32_t, SteadyClock::time_point> awaitingArrival;

    std::atomic<bool> stopped = false;
    std::atomic<bool> limited = false;
    std::atomic<bool> overflowInjected = false;
    std::atomic<int> skippedNames = 0;
    std::mutex deliveryMutex; // held while the handler runs
};

// The process's one inotify descriptor and the thread that reads it. Created when the
// first watcher starts; it lives until the process ends.
class FsEventWatcher::Service
{
public:
    using TreePtr = std::shared_ptr<Tree>;

    static Service &instance();
    ~Service();

    bool isReaderThread() const { return std::this_thread::get_id() == m_readerID.load(); }
    int readerThreads() const { return m_reader.joinable() ? 1 : 0; }

    void wake();

    // Starts following a tree: its root, then every folder below. False, with the
    // tree's error set, when the root cannot be watched.
    bool add(const TreePtr &tree);

    // One folder of a running tree, unless it is watched already.
    void watchFolder(const TreePtr &tree, const QString &dir);
    // That folder and every folder below it the filter accepts.
    void watchTree(const TreePtr &tree, const QString &dir);
    // Stops following the tree and gives up its watches.
    void remove(const TreePtr &tree);

    std::mutex &mutex() { return m_mutex; }

private:
    Service() = default;

    // Opens the inotify descriptor and starts the reader, once.
    bool startLocked(const TreePtr &tree);

    // ---- watches (under m_mutex) ----

    bool addWatchLocked(const TreePtr &tree, const QString &dir);

    // The tree no longer uses the watch; the kernel's watch goes with its last user.
    // True when the kernel's watch was removed (which queues an IN_IGNORED event).
    bool releaseLocked(const TreePtr &tree, int wd);

    enum class DrainEvents { No, Yes };

    // Every removed watch queues an IN_IGNORED event. A tree of more folders than the
    // kernel's queue holds (16,384 by default) would overflow it, and an overflow makes
    // every other tree rescan, so a stopping tree's removals are interleaved with
    // reads of the queue. The reader itself, inside a read, never drains (`No`).
    void releaseAllLocked(const TreePtr &tree, DrainEvents drain = DrainEvents::No);

    // Takes new watches: neither stopped nor ended by the loss of its root.
    static bool isWatchingLocked(const Tree &tree);

    // Out of watches: the reader learns the tree's rescan deadline at once, whichever
    // thread was adding the watch.
    void becomeLimitedLocked(Tree &tree);

    // Watches every folder below `dir` (not `dir` itself) that the filter accepts.
    // Folders are listed without touching their access time. The listing runs outside
    // the lock unless the caller holds it already (the reader, for a folder that
    // appeared).
    void addTree(const TreePtr &tree, const QString &dir, bool holdingLock);
    void removeTreeLocked(const TreePtr &tree, const QString &dir);
    static void moveTreeLocked(Tree &tree, const QString &from, const QString &to);

    // ---- the reader thread ----

    void run();
    void readEventsLocked();
    void handleLocked(const TreePtr &tree, const inotify_event *ev);
    static void appendLocked(Tree &tree, const QString &path, quint32 flags);
    static void collapseToRescanLocked(Tree &tree);
    static QList<Event> takeBatchLocked(Tree &tree);
    static Tree::SteadyClock::time_point deliveryDue(Tree &tree);
    static void deliver(Tree &tree, const QList<Event> &batch);

    std::mutex m_mutex;
    int m_fd = -1;
    int m_wakeFd = -1;
    // Watch → the trees that hold its folder: nearly always one, kept in the table's
    // own node (a watch for each of tens of thousands of folders).
    QHash<int, QVarLengthArray<TreePtr, 1>> m_users;
    QList<TreePtr> m_trees;
    std::atomic<bool> m_quitting = false;
    std::atomic<std::thread::id> m_readerID {};
    std::thread m_reader;
};

} // namespace folby
