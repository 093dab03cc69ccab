#include "FolbyPlatform/FsEventWatcher.h"

#include <QFile>
#include <QStringDecoder>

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

namespace folby {

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t watchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE
    | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_EXCL_UNLINK | IN_ONLYDIR | IN_DONT_FOLLOW;

std::atomic<quint64> s_lastEventId = 0;
std::atomic<int> s_watchesInUse = 0;
std::atomic<int> s_budgetOverride = -1; // negative: half the system's limit

int systemWatchLimit()
{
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
    return !decoder.hasError();
}

QString join(const QString &dir, const QString &name)
{
    return dir == QLatin1String("/") ? dir + name : dir + u'/' + name;
}

bool isUnder(const QString &path, const QString &dir)
{
    return path.size() > dir.size() && path.startsWith(dir) && path.at(dir.size()) == u'/';
}

} // namespace

FsEventWatcher::FsEventWatcher(QString path, Handler handler)
    : FsEventWatcher(std::move(path), std::move(handler), Options())
{
}

FsEventWatcher::FsEventWatcher(QString path, Handler handler, Options options)
    : m_path(path.size() > 1 && path.endsWith(u'/') ? path.chopped(1) : path)
    , m_handler(std::move(handler))
    , m_options(std::move(options))
{
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0) {
        m_error = QStringLiteral("Couldn't start watching “%1”: %2")
                      .arg(m_path, QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    m_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_wakeFd < 0) {
        m_error = QStringLiteral("Couldn't start watching “%1”: %2")
                      .arg(m_path, QString::fromLocal8Bit(std::strerror(errno)));
        ::close(m_fd);
        m_fd = -1;
        return;
    }

    const QByteArray native = QFile::encodeName(m_path);
    struct stat st{};
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        m_error = QStringLiteral("Couldn't start watching “%1”: it is not a folder").arg(m_path);
    } else if (!addWatch(m_path)) {
        m_error = errno == ENOSPC || m_limited
            ? QStringLiteral("Couldn't start watching “%1”: the limit on watched folders is reached")
                  .arg(m_path)
            : QStringLiteral("Couldn't start watching “%1”: %2")
                  .arg(m_path, QString::fromLocal8Bit(std::strerror(errno)));
    }
    if (!m_error.isEmpty()) {
        ::close(m_fd);
        ::close(m_wakeFd);
        m_fd = m_wakeFd = -1;
        m_limited = false;
        return;
    }
    m_rootWatch = m_watchOfDir.value(m_path, -1);
    addTree(m_path);
    m_lastDelivery = Clock::now() - m_options.latency;
    m_lastRescan = Clock::now();
    m_reader = std::thread([this] {
        pthread_setname_np(pthread_self(), "folby.inotify");
        run();
    });
}

FsEventWatcher::~FsEventWatcher()
{
    stop();
}

void FsEventWatcher::stop()
{
    std::call_once(m_stopOnce, [this] {
        m_stopped = true;
        if (m_wakeFd >= 0) {
            const uint64_t one = 1;
            [[maybe_unused]] const auto n = ::write(m_wakeFd, &one, sizeof one);
        }
        if (m_reader.joinable())
            m_reader.join();
        // Wait for a delivery in progress, unless the handler itself is stopping us.
        if (!m_delivery.isCurrent()) {
            std::lock_guard wait(m_deliveryMutex);
        }
        std::lock_guard lock(m_stateMutex);
        releaseAllWatches();
        if (m_fd >= 0)
            ::close(m_fd);
        if (m_wakeFd >= 0)
            ::close(m_wakeFd);
        m_fd = m_wakeFd = -1;
    });
}

bool FsEventWatcher::isRunning() const
{
    std::lock_guard lock(m_stateMutex);
    return m_fd >= 0 && !m_stopped.load() && !m_rootLost;
}

QString FsEventWatcher::error() const
{
    std::lock_guard lock(m_stateMutex);
    return m_error;
}

int FsEventWatcher::watchCount() const
{
    std::lock_guard lock(m_stateMutex);
    return int(m_dirOfWatch.size());
}

void FsEventWatcher::injectOverflow()
{
    m_overflowInjected = true;
    if (m_wakeFd >= 0 && !m_stopped) {
        const uint64_t one = 1;
        [[maybe_unused]] const auto n = ::write(m_wakeFd, &one, sizeof one);
    }
}

quint64 FsEventWatcher::currentEventId()
{
    return s_lastEventId.load();
}

int FsEventWatcher::watchBudget()
{
    const int override = s_budgetOverride.load();
    return override >= 0 ? override : std::max(1, systemWatchLimit() / 2);
}

void FsEventWatcher::setWatchBudget(int budget)
{
    s_budgetOverride = std::max(0, budget);
}

void FsEventWatcher::resetWatchBudget()
{
    s_budgetOverride = -1;
}

int FsEventWatcher::watchesInUse()
{
    return s_watchesInUse.load();
}

// ---- watches (reader thread, or the constructor before the reader starts) ----

bool FsEventWatcher::addWatch(const QString &dir)
{
    // Reserve a slot of the shared budget first, so that concurrent watchers never
    // exceed it together.
    int used = s_watchesInUse.load();
    do {
        if (used >= watchBudget()) {
            becomeLimited();
            errno = ENOSPC;
            return false;
        }
    } while (!s_watchesInUse.compare_exchange_weak(used, used + 1));

    const int wd = inotify_add_watch(m_fd, QFile::encodeName(dir).constData(), watchMask);
    if (wd < 0) {
        const int saved = errno;
        --s_watchesInUse;
        if (saved == ENOSPC)
            becomeLimited();
        errno = saved;
        return false;
    }
    std::lock_guard lock(m_stateMutex);
    if (m_dirOfWatch.contains(wd)) {
        // The same folder reached again (a bind mount, or a folder moved back): one watch.
        --s_watchesInUse;
        m_watchOfDir.remove(m_dirOfWatch.value(wd));
    }
    m_dirOfWatch.insert(wd, dir);
    m_watchOfDir.insert(dir, wd);
    return true;
}

void FsEventWatcher::becomeLimited()
{
    if (!m_limited.exchange(true))
        m_lastRescan = Clock::now();
}

// Watches every folder below `dir` (not `dir` itself) that the filter accepts.
void FsEventWatcher::addTree(const QString &dir)
{
    QList<QString> stack{dir};
    while (!stack.isEmpty() && !m_stopped) {
        const QString current = stack.takeLast();
        const int fd = ::open(QFile::encodeName(current).constData(),
                              O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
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
            if (entry->d_type == DT_UNKNOWN) {
                struct stat st{};
                isDir = ::fstatat(fd, raw, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
            }
            if (!isDir)
                continue;
            QString name;
            if (!decodeName(raw, &name)) {
                ++m_skippedNames;
                continue;
            }
            const QString child = join(current, name);
            if (m_options.skipDirectory && m_options.skipDirectory(name, child))
                continue;
            if (addWatch(child))
                stack.append(child);
            else if (m_limited)
                break; // out of watches: the periodic rescan covers the rest
        }
        ::closedir(d);
        if (m_limited)
            break;
    }
}

void FsEventWatcher::removeTree(const QString &dir)
{
    std::lock_guard lock(m_stateMutex);
    for (auto it = m_watchOfDir.begin(); it != m_watchOfDir.end();) {
        if (it.key() == dir || isUnder(it.key(), dir)) {
            inotify_rm_watch(m_fd, it.value());
            m_dirOfWatch.remove(it.value());
            --s_watchesInUse;
            it = m_watchOfDir.erase(it);
        } else {
            ++it;
        }
    }
}

void FsEventWatcher::moveTree(const QString &from, const QString &to)
{
    std::lock_guard lock(m_stateMutex);
    QList<std::pair<QString, int>> moved;
    for (auto it = m_watchOfDir.begin(); it != m_watchOfDir.end();) {
        if (it.key() == from || isUnder(it.key(), from)) {
            moved.append({to + it.key().mid(from.size()), it.value()});
            it = m_watchOfDir.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto &[path, wd] : moved) {
        m_watchOfDir.insert(path, wd);
        m_dirOfWatch.insert(wd, path);
    }
}

void FsEventWatcher::releaseAllWatches()
{
    // Closing the descriptor drops the kernel's watches; only the budget needs returning.
    s_watchesInUse -= int(m_dirOfWatch.size());
    m_dirOfWatch.clear();
    m_watchOfDir.clear();
}

// ---- the reader thread ----

void FsEventWatcher::run()
{
    while (!m_stopped) {
        const auto now = Clock::now();
        int timeout = -1;
        if (!m_pending.isEmpty()) {
            const auto due = m_lastDelivery + m_options.latency;
            timeout = due <= now ? 0
                                 : int(std::chrono::ceil<std::chrono::milliseconds>(due - now).count());
        } else if (m_limited) {
            const auto due = m_lastRescan + m_options.limitedRescanInterval;
            timeout = due <= now ? 0
                                 : int(std::chrono::ceil<std::chrono::milliseconds>(due - now).count());
        }

        pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        const int ready = ::poll(fds, 2, timeout);
        if (m_stopped)
            break;
        if (ready < 0 && errno != EINTR)
            break;
        if (ready > 0 && (fds[1].revents & POLLIN)) {
            uint64_t count = 0;
            [[maybe_unused]] const auto n = ::read(m_wakeFd, &count, sizeof count);
        }
        if (m_overflowInjected.exchange(false))
            collapseToRescan();
        if (ready > 0 && (fds[0].revents & POLLIN))
            readEvents();

        if (m_limited && Clock::now() >= m_lastRescan + m_options.limitedRescanInterval) {
            m_lastRescan = Clock::now();
            append(m_path, MustScanSubDirs);
        }
        // The first event after a quiet period goes out at once; later ones wait
        // until the latency has passed since the previous delivery.
        if (!m_pending.isEmpty() && Clock::now() >= m_lastDelivery + m_options.latency)
            flush();
    }
}

void FsEventWatcher::readEvents()
{
    alignas(inotify_event) char buffer[64 * 1024];
    QHash<uint32_t, QString> movedFrom; // cookie → folder path, paired within this read
    for (int round = 0; round < 64 && !m_stopped; ++round) {
        const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
        if (length <= 0)
            break;
        for (ssize_t offset = 0; offset < length;) {
            const auto *ev = reinterpret_cast<const inotify_event *>(buffer + offset);
            offset += ssize_t(sizeof(inotify_event) + ev->len);

            if (ev->mask & IN_Q_OVERFLOW) {
                collapseToRescan();
                continue;
            }
            QString dir;
            {
                std::lock_guard lock(m_stateMutex);
                if (ev->mask & IN_IGNORED) {
                    // The kernel dropped the watch (its folder is gone).
                    const auto it = m_dirOfWatch.find(ev->wd);
                    if (it != m_dirOfWatch.end()) {
                        m_watchOfDir.remove(it.value());
                        m_dirOfWatch.erase(it);
                        --s_watchesInUse;
                    }
                    continue;
                }
                dir = m_dirOfWatch.value(ev->wd);
            }
            if (dir.isEmpty())
                continue; // a watch removed a moment ago

            if (ev->wd == m_rootWatch && (ev->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT))) {
                // The root itself went away or moved: the paths of every watch are now
                // wrong, so watching ends here and the owner decides what follows.
                append(m_path, RootChanged | ItemIsDir);
                std::lock_guard lock(m_stateMutex);
                m_rootLost = true;
                m_limited = false;
                for (int wd : m_dirOfWatch.keys())
                    inotify_rm_watch(m_fd, wd);
                releaseAllWatches();
                return;
            }
            if (ev->len == 0)
                continue; // self events of inner folders: their parent reports them

            QString name;
            if (!decodeName(ev->name, &name)) {
                ++m_skippedNames;
                continue;
            }
            const QString path = join(dir, name);
            const bool isDir = ev->mask & IN_ISDIR;
            quint32 flags = isDir ? quint32(ItemIsDir) : 0u;
            if (ev->mask & IN_CREATE)
                flags |= ItemCreated;
            if (ev->mask & IN_DELETE)
                flags |= ItemRemoved;
            if (ev->mask & (IN_MOVED_FROM | IN_MOVED_TO))
                flags |= ItemRenamed;
            if (ev->mask & IN_CLOSE_WRITE)
                flags |= ItemModified;
            if (ev->mask & IN_ATTRIB)
                flags |= ItemInodeMetaMod;

            if (isDir) {
                const bool skipped = m_options.skipDirectory && m_options.skipDirectory(name, path);
                if (ev->mask & IN_MOVED_FROM) {
                    movedFrom.insert(ev->cookie, path);
                } else if (ev->mask & IN_MOVED_TO) {
                    const QString from = movedFrom.take(ev->cookie);
                    bool watched = false;
                    if (!from.isEmpty()) {
                        std::lock_guard lock(m_stateMutex);
                        watched = m_watchOfDir.contains(from);
                    }
                    if (watched && !skipped) {
                        moveTree(from, path); // a move inside the tree keeps its watches
                    } else {
                        if (watched)
                            removeTree(from);
                        if (!skipped && addWatch(path))
                            addTree(path);
                    }
                } else if ((ev->mask & IN_CREATE) && !skipped) {
                    if (addWatch(path))
                        addTree(path);
                }
            }
            append(path, flags);
        }
    }
    // Folders moved out of the tree: their watches would report under wrong paths.
    for (const QString &from : std::as_const(movedFrom))
        removeTree(from);
}

void FsEventWatcher::append(const QString &path, quint32 flags)
{
    if (m_collapsed)
        return; // the batch is already one rescan of the root
    const quint64 id = ++s_lastEventId;
    const auto it = m_pendingIndex.constFind(path);
    if (it != m_pendingIndex.cend()) {
        Event &event = m_pending[it.value()];
        event.flags |= flags;
        event.id = id;
        return;
    }
    if (m_pending.size() >= m_options.maxBatchPaths) {
        collapseToRescan();
        return;
    }
    m_pendingIndex.insert(path, m_pending.size());
    m_pending.append({path, flags, id});
}

void FsEventWatcher::collapseToRescan()
{
    m_pending.clear();
    m_pendingIndex.clear();
    m_collapsed = false;
    append(m_path, MustScanSubDirs | ItemIsDir);
    m_collapsed = true;
}

void FsEventWatcher::flush()
{
    QList<Event> batch;
    batch.swap(m_pending);
    m_pendingIndex.clear();
    m_collapsed = false;
    m_lastDelivery = Clock::now();
    // A coalesced event carries the id of its latest change: keep ids increasing.
    std::stable_sort(batch.begin(), batch.end(),
                     [](const Event &a, const Event &b) { return a.id < b.id; });
    m_delivery.post([this, batch = std::move(batch)] { deliver(batch); });
}

void FsEventWatcher::deliver(const QList<Event> &batch)
{
    std::lock_guard lock(m_deliveryMutex);
    if (m_stopped || !m_handler)
        return;
    m_handler(batch);
}

} // namespace folby
