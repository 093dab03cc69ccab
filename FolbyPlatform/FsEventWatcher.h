#pragma once

#include "FolbyCore/SerialQueue.h"

#include <QHash>
#include <QList>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

namespace folby {

// Follows one folder tree with inotify and hands batches of file-level events to a
// handler. One watch per folder, added as the tree is walked and whenever a folder
// appears; folders the filter refuses get none. inotify keeps no history, so a
// watcher must be started before the tree is crawled.
//
// Batching: the first event after a quiet period is delivered at once; events that
// follow within the latency are coalesced per path and delivered together when the
// latency has passed. Batches are delivered one after another on the watcher's own
// serial queue ("folby.fsevents").
//
// When the kernel's queue overflows, or a batch grows past its bound, the batch
// becomes one "must scan" event for the root. When the watches it would need exceed
// its share of the system's inotify watches, the watcher is "limited": the folders
// without a watch are covered by a periodic "must scan" of the root instead.
class FsEventWatcher
{
public:
    enum Flag : quint32 {
        MustScanSubDirs = 0x00001, // walk this folder: events below it were lost
        RootChanged = 0x00020,     // the watched folder itself was deleted, moved or unmounted
        ItemCreated = 0x00100,
        ItemRemoved = 0x00200,
        ItemInodeMetaMod = 0x00400, // permissions, times, extended attributes
        ItemRenamed = 0x00800,      // moved away from or to this path
        ItemModified = 0x01000,     // written and closed
        ItemIsDir = 0x20000,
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
        std::chrono::milliseconds latency{1000};
        DirectoryFilter skipDirectory;
        // How often a limited watcher asks for a rescan of its root.
        std::chrono::milliseconds limitedRescanInterval{std::chrono::minutes(10)};
        // Distinct paths one batch may hold before it collapses into a root rescan.
        int maxBatchPaths = 100000;
    };

    // Starts watching at once. It never throws: when the watcher cannot start,
    // isRunning() is false, error() says why, and nothing is ever delivered.
    FsEventWatcher(QString path, Handler handler, Options options);
    FsEventWatcher(QString path, Handler handler);
    ~FsEventWatcher(); // stops first

    FsEventWatcher(const FsEventWatcher &) = delete;
    FsEventWatcher &operator=(const FsEventWatcher &) = delete;

    // Ends watching. Idempotent and callable from any thread, the handler included;
    // once it returns no further delivery starts.
    void stop();

    const QString &path() const { return m_path; }
    bool isRunning() const;
    QString error() const;
    bool isLimited() const { return m_limited.load(); }
    int watchCount() const;
    // Names that are not valid UTF-8, passed over because they cannot be stored faithfully.
    int skippedNames() const { return m_skippedNames.load(); }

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

private:
    void run();
    void readEvents();
    void addTree(const QString &dir);
    bool addWatch(const QString &dir);
    void removeTree(const QString &dir);
    void moveTree(const QString &from, const QString &to);
    void append(const QString &path, quint32 flags);
    void collapseToRescan();
    void flush();
    void deliver(const QList<Event> &batch);
    void releaseAllWatches();
    void becomeLimited();

    const QString m_path;
    const Handler m_handler;
    const Options m_options;

    int m_fd = -1;
    int m_wakeFd = -1;
    mutable std::mutex m_stateMutex; // guards m_error and the watch maps for readers
    QString m_error;
    QHash<int, QString> m_dirOfWatch;
    QHash<QString, int> m_watchOfDir;
    int m_rootWatch = -1;
    bool m_rootLost = false;

    // Reader-thread state of the batch being gathered.
    QList<Event> m_pending;
    QHash<QString, qsizetype> m_pendingIndex;
    bool m_collapsed = false;
    std::chrono::steady_clock::time_point m_lastDelivery{};
    std::chrono::steady_clock::time_point m_lastRescan{};

    std::atomic<bool> m_stopped = false;
    std::atomic<bool> m_limited = false;
    std::atomic<bool> m_overflowInjected = false;
    std::atomic<int> m_skippedNames = 0;
    std::mutex m_deliveryMutex; // held while the handler runs
    std::thread m_reader;
    std::once_flag m_stopOnce;
    SerialQueue m_delivery{QStringLiteral("folby.fsevents")}; // declared last: destroyed first
};

} // namespace folby
