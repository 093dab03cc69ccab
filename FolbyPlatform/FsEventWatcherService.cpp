/*
 * Runs one reader thread over one inotify descriptor for all followed trees. m_users maps a kernel
 * watch to its trees, and each tree keeps two mirrored maps between watches and folder paths,
 * changed together under m_mutex. The reader polls, turns kernel events into pending events per
 * tree and takes due batches under the lock, then calls the handlers with the lock released.
 * Methods ending in Locked expect the caller to hold m_mutex. While a tree is walked, each
 * subfolder is watched before it is listed, so a folder made in between is either listed or
 * reported.
 */
#include "FolbyPlatform/FsEventWatcherService.h"

#include "FolbyCore/Logging.h"
#include "FolbyPlatform/ContentFile.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace folby {

namespace {

using SteadyClock = std::chrono::steady_clock;
using Event = FsEventWatcher::Event;

// One mask for all watches: adding a folder the kernel already watches replaces its mask, so
// differing masks would change what another tree receives. IN_ONLYDIR and IN_DONT_FOLLOW make the
// call fail for files and symbolic links, and IN_EXCL_UNLINK silences files that were unlinked but
// are still open.
constexpr uint32_t watchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE
    | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_EXCL_UNLINK | IN_ONLYDIR | IN_DONT_FOLLOW;

// Shared by all trees, so the ids one handler sees grow but may have gaps.
std::atomic<quint64> s_lastEventId = 0;
// Counts kernel watches, not their users: a folder followed by two trees counts once.
std::atomic<int> s_watchesInUse = 0;
std::atomic<int> s_budgetOverride = -1; // negative: half the system's limit

int systemWatchLimit()
{
    // Read once per process, so a later change of the system setting is not noticed. A value that
    // is missing, not positive or too large for an int gives the default.
    static const int limit = [] {
        QFile file(QStringLiteral("/proc/sys/fs/inotify/max_user_watches"));
        bool ok = false;
        int value = 0;
        if (file.open(QIODevice::ReadOnly))
            value = file.readAll().trimmed().toInt(&ok);
        return ok && value > 0 ? value : 8192; // the kernel's historical default
    }();
    return limit;
}

// A name is kept only when it is valid UTF-8: anything else cannot be stored faithfully.
bool decodeName(const char *bytes, QString *out)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    *out = decoder(QByteArrayView(bytes, qsizetype(std::strlen(bytes))));
    // The text in out is written even on failure, so callers must test the result before using it.
    return !decoder.hasError();
}

QString join(const QString &dir, const QString &name)
{
    // The root already ends in a slash: "/" and "a" give "/a", not "//a".
    return dir == QLatin1String("/") ? dir + name : dir + u'/' + name;
}

// The byte after the prefix must be a slash, so "/a/bc" is not under "/a/b". A folder is not under
// itself either.
bool isUnder(const QByteArray &path, const QByteArray &dir)
{
    return path.size() > dir.size() && path.startsWith(dir) && path.at(dir.size()) == '/';
}

// A folder's path as the watches keep it, in no more room than it needs.
QByteArray watchedPath(const QString &dir)
{
    // Lookups compare these bytes exactly, so the same folder must be spelled the same way each
    // time, without a trailing slash.
    QByteArray path = dir.toUtf8();
    path.squeeze();
    return path;
}

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

int millisecondsUntil(SteadyClock::time_point due, SteadyClock::time_point now)
{
    // Rounded up, so that 0.3 ms becomes 1. Rounded down it would be 0, and poll() would return at
    // once, over and over, until the time had come.
    return due <= now ? 0 : int(std::chrono::ceil<std::chrono::milliseconds>(due - now).count());
}

} // namespace

FsEventWatcher::Service &FsEventWatcher::Service::instance()
{
    // Built on first use, which the language makes thread-safe, and destroyed when the process
    // exits.
    static Service service;
    return service;
}

FsEventWatcher::Service::~Service()
{
    // The flag is set before the wake so the reader sees it when poll() returns, and the
    // descriptors are closed only after the join because the reader still polls them until then.
    if (m_reader.joinable()) {
        m_quitting = true;
        wake();
        m_reader.join();
    }
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

// Makes a poll() in progress return, so the reader works out its timeout and due batches again.
// The eventfd adds up its writes, so several wakes before the next read merge into one. Before the
// service has started there is no descriptor and nothing happens.
void FsEventWatcher::Service::wake()
{
    if (m_wakeFd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const auto n = ::write(m_wakeFd, &one, sizeof one);
    }
}

// Registers a tree once its root has a watch. On failure it returns false with tree->error set,
// and the tree does not enter m_trees, so the reader never visits it.
bool FsEventWatcher::Service::add(const TreePtr &tree)
{
    {
        std::lock_guard lock(m_mutex);
        if (!startLocked(tree))
            return false;
        if (!addWatchLocked(tree, tree->path)) {
            // Saved first, since building the message may change errno.
            const int saved = errno;
            tree->error = saved == ENOSPC || tree->limited
                ? QStringLiteral(
                    "Couldn't start watching “%1”: the limit on watched folders is reached")
                      .arg(tree->path)
                : QStringLiteral("Couldn't start watching “%1”: %2")
                      .arg(tree->path, systemError(saved));
            // The failed attempt may have marked the tree limited, but a watcher that never
            // started asks for no rescans.
            tree->limited = false;
            return false;
        }
        tree->rootWatch = tree->watchOfDir.value(watchedPath(tree->path), -1);
        // Dated back by one latency, so the very first event counts as following a quiet period
        // and goes out at once.
        tree->lastDelivery = SteadyClock::now() - tree->options.latency;
        tree->lastRescan = SteadyClock::now();
        tree->registered = true;
        m_trees.append(tree);
    }
    // Walked after the lock is released: addTree() then takes it briefly for each folder, and the
    // reader can keep up with events during a long walk.
    if (tree->options.watchSubfolders)
        addTree(tree, tree->path, false);
    return true;
}

void FsEventWatcher::Service::watchFolder(const TreePtr &tree, const QString &dir)
{
    std::lock_guard lock(m_mutex);
    // The lookup comes first, so a folder that is already watched needs no slot and cannot make
    // the tree limited when the budget is used up.
    if (isWatchingLocked(*tree) && !tree->watchOfDir.contains(watchedPath(dir)))
        addWatchLocked(tree, dir);
}

void FsEventWatcher::Service::watchTree(const TreePtr &tree, const QString &dir)
{
    // addTree() watches only what lies below dir, so dir needs its own watch, placed before the
    // listing starts.
    watchFolder(tree, dir);
    addTree(tree, dir, false);
}

void FsEventWatcher::Service::remove(const TreePtr &tree)
{
    std::lock_guard lock(m_mutex);
    // A tree that failed to start was never registered and holds no watches.
    if (!tree->registered)
        return;
    tree->registered = false;
    m_trees.removeOne(tree);
    // This call is not made from within readEventsLocked(), so the queue may be read while the
    // watches are released.
    releaseAllLocked(tree, DrainEvents::Yes);
}

bool FsEventWatcher::Service::startLocked(const TreePtr &tree)
{
    // m_fd doubles as the sign that the service is running. The descriptors and the thread stay
    // for later trees, even after the last one is removed.
    if (m_fd >= 0)
        return true;
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0) {
        tree->error = QStringLiteral("Couldn't start watching “%1”: %2")
                          .arg(tree->path, systemError(errno));
        return false;
    }
    m_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_wakeFd < 0) {
        tree->error = QStringLiteral("Couldn't start watching “%1”: %2")
                          .arg(tree->path, systemError(errno));
        ::close(m_fd);
        // Back to "not started", so the next add() tries again from the beginning.
        m_fd = -1;
        return false;
    }
    m_reader = std::thread([this] {
        pthread_setname_np(pthread_self(), "folby.inotify");
        // Stored before run(), so it is set by the time any handler is called.
        m_readerID = std::this_thread::get_id();
        run();
    });
    return true;
}

bool FsEventWatcher::Service::addWatchLocked(const TreePtr &tree, const QString &dir)
{
    // Reserve a slot of the shared budget first, so that watchers never exceed it
    // together.
    int used = s_watchesInUse.load();
    // Another thread may take a slot between the check and the exchange. The exchange then fails,
    // reloads the count, and the budget is checked again. With a budget of 10 and 9 in use, one of
    // two racing threads gets the slot and the other is refused with ENOSPC.
    do {
        if (used >= watchBudget()) {
            becomeLimitedLocked(*tree);
            errno = ENOSPC;
            return false;
        }
    } while (!s_watchesInUse.compare_exchange_weak(used, used + 1));

    const int wd = inotify_add_watch(m_fd, QFile::encodeName(dir).constData(), watchMask);
    if (wd < 0) {
        const int saved = errno;
        // No kernel watch was made, so the reserved slot goes back.
        --s_watchesInUse;
        if (saved == ENOSPC)
            becomeLimitedLocked(*tree);
        // Restored because add() reads errno to word its message, and the calls above may have
        // changed it.
        errno = saved;
        return false;
    }
    auto &users = m_users[wd];
    if (!users.isEmpty())
        --s_watchesInUse; // the kernel already had this folder: one watch, shared
    if (tree->dirOfWatch.contains(wd)) {
        // The same folder reached again within the tree (a bind mount, or a folder
        // moved back): its latest path.
        tree->watchOfDir.remove(tree->dirOfWatch.value(wd));
    } else {
        users.append(tree);
    }
    const QByteArray path = watchedPath(dir);
    tree->dirOfWatch.insert(wd, path);
    tree->watchOfDir.insert(path, wd);
    return true;
}

// Ends one tree's use of a watch. The kernel watch goes only with its last user, and only then is
// the result true, which lets releaseAllLocked() count real removals.
bool FsEventWatcher::Service::releaseLocked(const TreePtr &tree, int wd)
{
    const auto it = m_users.find(wd);
    if (it == m_users.end())
        return false;
    it->removeOne(tree);
    if (!it->isEmpty())
        return false;
    inotify_rm_watch(m_fd, wd);
    m_users.erase(it);
    --s_watchesInUse;
    return true;
}

void FsEventWatcher::Service::releaseAllLocked(const TreePtr &tree, DrainEvents drain)
{
    const QList<int> watches = tree->dirOfWatch.keys();
    // Cleared first: events read meanwhile find no folder of this tree.
    tree->dirOfWatch.clear();
    tree->watchOfDir.clear();
    // Each removed watch makes the kernel queue an IN_IGNORED event. Removing a large tree in one
    // go could overflow the queue and force all trees to rescan, so the queue is read as the work
    // goes on: for 5000 removals, after 2048 and after 4096.
    constexpr int drainEvery = 2048;
    int removed = 0;
    bool drained = false;
    for (const int wd : watches) {
        if (releaseLocked(tree, wd) && drain == DrainEvents::Yes && ++removed % drainEvery == 0) {
            readEventsLocked();
            drained = true;
        }
    }
    // What was read here for other trees waits in their batches, and the queue may
    // now be empty: the reader is woken to deliver them.
    if (drained)
        wake();
}

bool FsEventWatcher::Service::isWatchingLocked(const Tree &tree)
{
    return tree.registered && !tree.stopped && !tree.rootLost;
}

void FsEventWatcher::Service::becomeLimitedLocked(Tree &tree)
{
    // Only the change to limited counts; later refusals must not push the next rescan further
    // back.
    if (tree.limited.exchange(true))
        return;
    tree.lastRescan = SteadyClock::now();
    // An idle reader may be waiting without a timeout and has to learn of the rescan interval.
    wake();
}

// Watches the folders below dir, but not dir itself, and creates no events for what it finds.
// holdingLock tells whether the caller already holds m_mutex, as the reader does; otherwise the
// lock is taken for each child only, and not while folders are listed or the filter runs.
void FsEventWatcher::Service::addTree(const TreePtr &tree, const QString &dir, bool holdingLock)
{
    std::unique_lock lock(m_mutex, std::defer_lock);
    QList<QString> stack { dir };
    while (!stack.isEmpty() && !tree->stopped) {
        const QString current = stack.takeLast();
        const int fd = ContentFile::open(current, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
        if (fd < 0) {
            // A folder deleted or replaced since it was found is nothing to report.
            if (errno != ENOENT && errno != ENOTDIR)
                qCDebug(lcWatcher)
                    << "Couldn't list" << current << "to watch it:" << systemError(errno);
            continue;
        }
        // On success the stream owns fd and closedir() closes it; only on failure is fd closed by
        // hand.
        DIR *d = ::fdopendir(fd);
        if (!d) {
            ::close(fd);
            continue;
        }
        while (dirent *entry = ::readdir(d)) {
            const char *raw = entry->d_name;
            if (std::strcmp(raw, ".") == 0 || std::strcmp(raw, "..") == 0)
                continue;
            bool isDir = entry->d_type == DT_DIR;
            // Some file systems do not give the type in the listing, so the entry itself is asked,
            // without following links.
            if (entry->d_type == DT_UNKNOWN) {
                struct stat st
                {
                };
                isDir = ::fstatat(::dirfd(d), raw, &st, AT_SYMLINK_NOFOLLOW) == 0
                    && S_ISDIR(st.st_mode);
            }
            if (!isDir)
                continue;
            QString name;
            if (!decodeName(raw, &name)) {
                ++tree->skippedNames;
                continue;
            }
            const QString child = join(current, name);
            if (tree->options.skipDirectory && tree->options.skipDirectory(name, child))
                continue;
            if (!holdingLock)
                lock.lock();
            // Checked again under the lock, because the tree may have been stopped or have lost
            // its root during the walk.
            const bool added = isWatchingLocked(*tree) && addWatchLocked(tree, child);
            if (!holdingLock)
                lock.unlock();
            // Only a folder that got its watch is walked. One that vanished meanwhile is passed
            // over and the listing goes on.
            if (added)
                stack.append(child);
            else if (tree->limited)
                break; // out of watches: the periodic rescan covers the rest
        }
        ::closedir(d);
        if (tree->limited)
            break;
    }
}

void FsEventWatcher::Service::removeTreeLocked(const TreePtr &tree, const QString &dir)
{
    const QByteArray folder = watchedPath(dir);
    // Each match is released and dropped from both maps. The iterator moves on through erase(),
    // because the entry it pointed to is gone.
    for (auto it = tree->watchOfDir.begin(); it != tree->watchOfDir.end();) {
        if (it.key() == folder || isUnder(it.key(), folder)) {
            releaseLocked(tree, it.value());
            tree->dirOfWatch.remove(it.value());
            it = tree->watchOfDir.erase(it);
        } else {
            ++it;
        }
    }
}

// Renames paths only: a kernel watch stays with its folder when that is moved. Moving "/t/a" to
// "/t/b" turns the key "/t/a/x" into "/t/b" plus "/x". The new keys are inserted after the loop,
// since inserting into the hash while walking it could invalidate the iterator.
void FsEventWatcher::Service::moveTreeLocked(Tree &tree, const QString &from, const QString &to)
{
    const QByteArray before = watchedPath(from);
    const QByteArray after = watchedPath(to);
    QList<std::pair<QByteArray, int>> moved;
    for (auto it = tree.watchOfDir.begin(); it != tree.watchOfDir.end();) {
        if (it.key() == before || isUnder(it.key(), before)) {
            QByteArray path = after + it.key().mid(before.size());
            path.squeeze();
            moved.append({ std::move(path), it.value() });
            it = tree.watchOfDir.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto &[path, wd] : moved) {
        tree.watchOfDir.insert(path, wd);
        tree.dirOfWatch.insert(wd, path);
    }
}

// When the tree's batch may go out: once the latency has passed since the previous
// delivery, and not while the arrival of a move away may still be on its way (the
// kernel queues the two halves of a rename one after the other, and a read may fall
// between them). A move out of the tree waits that moment only.
FsEventWatcher::Tree::SteadyClock::time_point FsEventWatcher::Service::deliveryDue(Tree &tree)
{
    constexpr auto arrivalWait = std::chrono::milliseconds(20);
    auto due = tree.lastDelivery + tree.options.latency;
    const auto now = SteadyClock::now();
    for (auto it = tree.awaitingArrival.begin(); it != tree.awaitingArrival.end();) {
        // The other half did not come in time, so the item is taken as moved out and no longer
        // holds the batch back.
        if (now >= it.value() + arrivalWait) {
            it = tree.awaitingArrival.erase(it);
            continue;
        }
        // With a latency of 1000 ms, a last delivery at 0 and a move away at 990, the batch is due
        // at 1010 instead of 1000.
        due = std::max(due, it.value() + arrivalWait);
        ++it;
    }
    return due;
}

// Each pass finds the nearest due time, sleeps until then or until a descriptor is ready, reads
// events, and delivers what is due.
void FsEventWatcher::Service::run()
{
    while (!m_quitting) {
        int timeout = -1;
        {
            std::lock_guard lock(m_mutex);
            const auto now = SteadyClock::now();
            for (const TreePtr &tree : std::as_const(m_trees)) {
                // Here -1 means nothing to wait for; if that holds for all trees, poll() waits
                // without a limit. A tree with pending events needs no rescan time, as its
                // delivery starts a new pass anyway.
                int due = -1;
                if (!tree->pending.isEmpty())
                    due = millisecondsUntil(deliveryDue(*tree), now);
                else if (tree->limited)
                    due = millisecondsUntil(
                        tree->lastRescan + tree->options.limitedRescanInterval, now);
                if (due >= 0 && (timeout < 0 || due < timeout))
                    timeout = due;
            }
        }

        pollfd fds[2] = { { m_fd, POLLIN, 0 }, { m_wakeFd, POLLIN, 0 } };
        const int ready = ::poll(fds, 2, timeout);
        if (m_quitting)
            break;
        // An interrupted poll is no failure: the pass goes on without reading and the timeout is
        // worked out anew.
        if (ready < 0 && errno != EINTR) {
            qCWarning(lcWatcher) << "Watching stopped: poll failed:" << systemError(errno);
            break;
        }
        if (ready > 0 && (fds[1].revents & POLLIN)) {
            uint64_t count = 0;
            // Reading resets the counter; otherwise poll() would return at once from then on.
            [[maybe_unused]] const auto n = ::read(m_wakeFd, &count, sizeof count);
        }

        // Filled under the lock and delivered after it is released, so a handler may call watcher
        // methods that take the lock. The shared pointers keep a tree alive if its watcher is
        // destroyed meanwhile.
        std::vector<std::pair<TreePtr, QList<Event>>> batches;
        {
            std::lock_guard lock(m_mutex);
            for (const TreePtr &tree : std::as_const(m_trees))
                if (tree->overflowInjected.exchange(false))
                    collapseToRescanLocked(*tree);
            if (ready > 0 && (fds[0].revents & POLLIN))
                readEventsLocked();

            const auto now = SteadyClock::now();
            for (const TreePtr &tree : std::as_const(m_trees)) {
                if (tree->limited
                    && now >= tree->lastRescan + tree->options.limitedRescanInterval) {
                    tree->lastRescan = now;
                    appendLocked(*tree, tree->path, MustScanSubDirs);
                }
                // The first event after a quiet period goes out at once; later ones
                // wait until the latency has passed since the previous delivery.
                if (!tree->pending.isEmpty() && now >= deliveryDue(*tree))
                    batches.emplace_back(tree, takeBatchLocked(*tree));
            }
        }
        for (auto &[tree, batch] : batches)
            deliver(*tree, batch);
    }
}

void FsEventWatcher::Service::readEventsLocked()
{
    alignas(inotify_event) char buffer[64 * 1024];
    // At most 64 reads of 64 KiB, so a flood of events cannot hold the lock without end. What is
    // left keeps the descriptor readable, and the next poll() returns at once.
    for (int round = 0; round < 64 && !m_quitting; ++round) {
        const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
        if (length < 0 && errno != EAGAIN && errno != EINTR)
            qCWarning(lcWatcher) << "Couldn't read file-system events:" << systemError(errno);
        if (length <= 0)
            break;
        for (ssize_t offset = 0; offset < length;) {
            const auto *ev = reinterpret_cast<const inotify_event *>(buffer + offset);
            // Records vary in length: len counts the name with its padding, and is 0 when there is
            // no name.
            offset += ssize_t(sizeof(inotify_event) + ev->len);

            if (ev->mask & IN_Q_OVERFLOW) {
                // Events of any tree may be lost: every tree is walked again.
                qCWarning(lcWatcher)
                    << "The kernel's event queue overflowed; every watched root is rescanned";
                for (const TreePtr &tree : std::as_const(m_trees))
                    collapseToRescanLocked(*tree);
                continue;
            }
            if (ev->mask & IN_IGNORED) {
                // The kernel dropped the watch (its folder is gone).
                const auto it = m_users.find(ev->wd);
                // A watch given up by releaseLocked() has left m_users already, so its late
                // IN_IGNORED finds nothing and the slot is not given back twice.
                if (it != m_users.end()) {
                    for (const TreePtr &tree : std::as_const(*it)) {
                        const auto dir = tree->dirOfWatch.find(ev->wd);
                        if (dir != tree->dirOfWatch.end()) {
                            tree->watchOfDir.remove(dir.value());
                            tree->dirOfWatch.erase(dir);
                        }
                    }
                    m_users.erase(it);
                    --s_watchesInUse;
                }
                continue;
            }
            // A copy, because handleLocked() may add and release watches and so change m_users
            // during the loop.
            const auto users = m_users.value(ev->wd);
            for (const TreePtr &tree : users)
                handleLocked(tree, ev);
        }
    }
    // Folders moved out of a tree: their watches would report under wrong paths.
    for (const TreePtr &tree : std::as_const(m_trees)) {
        // Arrivals read in this call have taken their entries out. One that is read later finds no
        // entry here, and its folder is watched anew as if it came from outside.
        for (const QString &from : std::as_const(tree->movedFrom))
            removeTreeLocked(tree, from);
        tree->movedFrom.clear();
    }
}

void FsEventWatcher::Service::handleLocked(const TreePtr &tree, const inotify_event *ev)
{
    // An unknown watch gives an empty path, which also covers events read after releaseAllLocked()
    // has cleared the maps.
    const QString dir = QString::fromUtf8(tree->dirOfWatch.value(ev->wd));
    if (dir.isEmpty() || tree->rootLost)
        return; // a watch removed a moment ago

    if (ev->wd == tree->rootWatch && (ev->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT))) {
        // The root itself went away or moved: the paths of every watch are now
        // wrong, so watching ends here and the owner decides what follows.
        appendLocked(*tree, tree->path, RootChanged | ItemIsDir);
        tree->rootLost = true;
        tree->limited = false;
        releaseAllLocked(tree);
        return;
    }
    if (ev->len == 0)
        return; // self events of inner folders: their parent reports them

    QString name;
    if (!decodeName(ev->name, &name)) {
        // An entry that appears is counted once (not each change of it), and its
        // folder is named in the batch, so the owner hears of the count (the folder
        // itself is unchanged).
        if (ev->mask & (IN_CREATE | IN_MOVED_TO)) {
            ++tree->skippedNames;
            appendLocked(*tree, dir, ItemIsDir);
        }
        return;
    }
    const QString path = join(dir, name);
    const bool isDir = ev->mask & IN_ISDIR;
    // The flags add up, so a folder moved away gets ItemIsDir, ItemRenamed and ItemMovedAway
    // together.
    quint32 flags = isDir ? quint32(ItemIsDir) : 0u;
    if (ev->mask & IN_CREATE)
        flags |= ItemCreated;
    if (ev->mask & IN_DELETE)
        flags |= ItemRemoved;
    if (ev->mask & (IN_MOVED_FROM | IN_MOVED_TO))
        flags |= ItemRenamed;
    if (ev->mask & IN_MOVED_FROM)
        flags |= ItemMovedAway;
    // The kernel gives both halves of a rename the same cookie. An arrival in another tree does
    // not clear the entry here, which then runs out in deliveryDue().
    if (ev->mask & IN_MOVED_FROM)
        tree->awaitingArrival.insert(ev->cookie, SteadyClock::now());
    else if (ev->mask & IN_MOVED_TO)
        tree->awaitingArrival.remove(ev->cookie);
    if (ev->mask & IN_CLOSE_WRITE)
        flags |= ItemModified;
    if (ev->mask & IN_ATTRIB)
        flags |= ItemInodeMetaMod;

    if (isDir) {
        const bool skipped = tree->options.skipDirectory && tree->options.skipDirectory(name, path);
        if (ev->mask & IN_MOVED_FROM) {
            tree->movedFrom.insert(ev->cookie, path);
        } else if (ev->mask & IN_MOVED_TO) {
            const QString from = tree->movedFrom.take(ev->cookie);
            // False for a folder that came from outside the tree, or that had no watch at its old
            // path, for example because the filter refused it there.
            const bool watched = !from.isEmpty() && tree->watchOfDir.contains(watchedPath(from));
            if (watched && !skipped) {
                moveTreeLocked(*tree, from, path); // a move inside the tree keeps its watches
            } else {
                // The new name is refused by the filter, so the watches kept under the old one
                // must go.
                if (watched)
                    removeTreeLocked(tree, from);
                // Watched first and listed second, as in the other walks; the lock is already held
                // here, hence the true.
                if (!skipped && addWatchLocked(tree, path))
                    addTree(tree, path, true);
            }
        } else if ((ev->mask & IN_CREATE) && !skipped) {
            if (addWatchLocked(tree, path))
                addTree(tree, path, true);
        }
    }
    appendLocked(*tree, path, flags);
}

// Keeps one event per path: a file that is created and then written ends as one event with flags
// 0x01100, carrying the id of the later change.
void FsEventWatcher::Service::appendLocked(Tree &tree, const QString &path, quint32 flags)
{
    if (tree.collapsed)
        return; // the batch is already one rescan of the root
    const quint64 id = ++s_lastEventId;
    const auto it = tree.pendingIndex.constFind(path);
    if (it != tree.pendingIndex.cend()) {
        Event &event = tree.pending[it.value()];
        event.flags |= flags;
        event.id = id;
        return;
    }
    // Only a new path can pass the bound. With room for 100000, changes to known paths still
    // merge, and the 100001st path turns the batch into a root rescan.
    if (tree.pending.size() >= tree.options.maxBatchPaths) {
        collapseToRescanLocked(tree);
        return;
    }
    tree.pendingIndex.insert(path, tree.pending.size());
    tree.pending.append({ path, flags, id });
}

void FsEventWatcher::Service::collapseToRescanLocked(Tree &tree)
{
    tree.pending.clear();
    tree.pendingIndex.clear();
    // Cleared so that appendLocked() accepts the root event, and set again afterwards so that
    // later changes, which the rescan covers, are dropped until the batch is taken.
    tree.collapsed = false;
    appendLocked(tree, tree.path, MustScanSubDirs | ItemIsDir);
    tree.collapsed = true;
}

// Empties the tree's batch and starts its next latency period. Events are pending in the order
// their paths were first seen: if a has id 1, b has id 2 and a changes again with id 3, the batch
// is sorted to b, a.
QList<Event> FsEventWatcher::Service::takeBatchLocked(Tree &tree)
{
    QList<Event> batch;
    batch.swap(tree.pending);
    tree.pendingIndex.clear();
    tree.collapsed = false;
    tree.lastDelivery = SteadyClock::now();
    // A coalesced event carries the id of its latest change: keep ids increasing.
    std::stable_sort(
        batch.begin(), batch.end(), [](const Event &a, const Event &b) { return a.id < b.id; });
    return batch;
}

void FsEventWatcher::Service::deliver(Tree &tree, const QList<Event> &batch)
{
    std::lock_guard lock(tree.deliveryMutex);
    // Tested under the mutex that stop() waits for, so once stop() has passed it, a batch taken
    // earlier is dropped here.
    if (tree.stopped || !tree.handler)
        return;
    tree.handler(batch);
}

quint64 FsEventWatcher::currentEventId() { return s_lastEventId.load(); }

int FsEventWatcher::watchBudget()
{
    const int override = s_budgetOverride.load();
    // With a system limit of 8192 this gives 4096; a limit of 1 still gives 1.
    return override >= 0 ? override : std::max(1, systemWatchLimit() / 2);
}

// Negative values mean "no override", so they are raised to 0, which refuses all new watches.
// Watches already placed stay when the budget shrinks.
void FsEventWatcher::setWatchBudget(int budget) { s_budgetOverride = std::max(0, budget); }

void FsEventWatcher::resetWatchBudget() { s_budgetOverride = -1; }

int FsEventWatcher::watchesInUse() { return s_watchesInUse.load(); }

} // namespace folby
