/*
 * Walks a folder tree on several threads and reports each file and each recorded package to the
 * caller's callback. The calling thread lists the root, then joins helper threads that take
 * folders from a shared work list, list them and hand the subfolders found back to it. A mutex
 * guards the list and its count of busy workers; the walk ends once the list is empty and nobody
 * is busy, or the caller's stop is set. Entries that cannot be reported are tallied by reason in
 * atomic counters, which become the result after the last helper has finished.
 */
#include "FolbyEngine/TreeWalker.h"

#include "FolbyCore/Logging.h"
#include "FolbyEngine/CrawlFilter.h"
#include "FolbyPlatform/ContentFile.h"
#include "FolbyPlatform/ThreadPools.h"
#include "FolbyPlatform/UtilityPriority.h"

#include <QThread>
#include <QThreadPool>

#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <utility>
#include <vector>

namespace folby {

namespace {

struct Folder
{
    // The text form is for callbacks, filters and logs; the encoded bytes are what the folder is
    // opened by and its length measured in.
    QString path;
    QByteArray encoded;
};

// The shared work list: folders waiting to be walked, last in first out so the walk
// stays depth-first and the list stays short.
struct WorkList
{
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<Folder> folders;
    // Folders taken off the list and still being walked, guarded by the mutex. An empty list alone
    // does not end the walk, since a busy worker may still add children.
    int busy = 0;
    std::atomic<qint64> unreadableFolders { 0 };
    std::atomic<qint64> entries { 0 };
    std::atomic<qint64> longPaths { 0 };
    std::atomic<qint64> names { 0 };
    // The caller's running total across the four kinds, null when not wanted.
    std::atomic<qint64> *soFar = nullptr;

    // Relaxed order is enough: these are plain tallies, and no other data is published through
    // them.
    void skip(std::atomic<qint64> &kind)
    {
        kind.fetch_add(1, std::memory_order_relaxed);
        if (soFar)
            soFar->fetch_add(1, std::memory_order_relaxed);
    }
};

// A failure to open or read that is not just the entry having vanished meanwhile.
bool isRealFailure(int error) { return error != ENOENT && error != ENOTDIR; }

// Children per lock of the work list: a larger group locks less often, a smaller one gives idle
// workers folders sooner.
constexpr size_t handOverEvery = 32;

} // namespace

TreeWalker::TreeWalker(QString home, QString dataDir, int threads)
    : m_home(std::move(home))
    , m_dataDir(std::move(dataDir))
    , m_threads(qMax(1, threads))
{ }

// Half the cores, kept within 2 to 6: 2 cores give 2 threads, 8 give 4, 16 give 6.
int TreeWalker::defaultThreads() { return qBound(2, QThread::idealThreadCount() / 2, 6); }

// One pool serves every walk in the process, created on first use and never deleted.
QThreadPool *TreeWalker::pool()
{
    static QThreadPool *const walks = [] {
        auto *created = new QThreadPool;
        created->setObjectName(QStringLiteral("Folby walks"));
        created->setMaxThreadCount(ThreadPools::utilityThreads());
        return created;
    }();
    return walks;
}

// Kinds with a zero count are left out, so nothing skipped gives an empty string; one folder and
// three names give "1 unreadable folder, 3 names that are not UTF-8".
QString TreeWalker::Skipped::toString() const
{
    QStringList parts;
    auto add = [&parts](qint64 n, const char *one, const char *many) {
        if (n > 0)
            parts << QString::number(n) + u' ' + QLatin1String(n == 1 ? one : many);
    };
    add(folders, "unreadable folder", "unreadable folders");
    add(entries, "unreadable entry", "unreadable entries");
    add(longPaths, "path over the system's limit", "paths over the system's limit");
    add(names, "name that is not UTF-8", "names that are not UTF-8");
    return parts.join(QLatin1String(", "));
}

// Decodes each sequence to check its value as well as its shape, because QString::fromUtf8 would
// replace bad bytes and the resulting path would no longer name the file.
bool TreeWalker::isValidUtf8(const char *text, size_t length)
{
    const auto *s = reinterpret_cast<const unsigned char *>(text);
    size_t i = 0;
    while (i < length) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t extra;
        unsigned min;
        unsigned cp;
        if ((c & 0xE0) == 0xC0) {
            extra = 1;
            min = 0x80;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            min = 0x800;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            min = 0x10000;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The last byte needed is at i + extra: E2 82 alone has length 2 and needs index 2, so it
        // is refused before any read past the end.
        if (i + extra >= length)
            return false;
        for (size_t k = 1; k <= extra; ++k) {
            const unsigned char cc = s[i + k];
            if ((cc & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Refuses overlong forms, values beyond Unicode and surrogates: C0 AF decodes to 0x2F,
        // below the 0x80 a two-byte form must reach.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

// Blocks until every worker is done. The callbacks run on several threads at once, without a lock
// held, and get a worker number from 0 to m_threads - 1, so a caller can keep separate state per
// worker.
TreeWalker::Counts TreeWalker::walk(const QString &folder, const Visit &visit,
    const std::atomic<bool> *stop, std::atomic<qint64> *skippedSoFar, const Folders &folders) const
{
    Counts counts;
    auto stopped = [stop] { return stop && stop->load(std::memory_order_relaxed); };

    // The root may itself be reached through a link; nothing below it is followed.
    const QByteArray rootEncoded = folder.toUtf8();
    const int rootFd
        = ContentFile::openAt(AT_FDCWD, rootEncoded.constData(), O_RDONLY | O_DIRECTORY);
    if (rootFd < 0)
        return counts;
    counts.rootOpened = true;

    WorkList work;
    work.soFar = skippedSoFar;

    // Walks one folder; children found are handed to the work list in small groups.
    auto walkFolder = [&](int fd, const Folder &here, int worker) {
        // On success the stream owns the descriptor and closedir() closes it; on failure it is
        // still ours to close.
        DIR *dir = ::fdopendir(fd);
        if (!dir) {
            work.skip(work.unreadableFolders);
            qCDebug(lcIndexer) << "cannot list folder" << here.path << std::strerror(errno);
            ::close(fd);
            return;
        }
        // Entries are read relative to this open folder, so a rename of a parent during the
        // listing does not lead elsewhere.
        const int dfd = ::dirfd(dir);
        if (folders.opened)
            folders.opened(here.path, worker);
        std::vector<Folder> children;
        auto handOver = [&] {
            if (children.empty())
                return;
            {
                std::lock_guard lock(work.mutex);
                for (Folder &f : children)
                    work.folders.push_back(std::move(f));
            }
            children.clear();
            work.wake.notify_all();
        };
        // Only a path such as "/" already ends in a slash; another one would give "//usr".
        const bool rootIsSlash = here.path.endsWith(QLatin1Char('/'));
        // An entry's facts could not be read: counted unless it vanished meanwhile.
        auto unreadable = [&](const char *name) {
            if (!isRealFailure(errno))
                return;
            work.skip(work.entries);
            qCDebug(lcIndexer) << "cannot read" << here.path << QString::fromUtf8(name)
                               << std::strerror(errno);
        };

        for (;;) {
            // readdir() returns null both at the end and on an error; only errno, cleared
            // beforehand, tells them apart.
            errno = 0;
            dirent *e = ::readdir(dir);
            // Each call the disk may hold up is followed by a look at the stop: a walk
            // left behind touches nothing more once it comes back.
            if (stopped())
                break;
            if (!e) {
                if (errno != 0) {
                    work.skip(work.unreadableFolders); // listed only in part
                    qCDebug(lcIndexer) << "cannot list all of" << here.path << std::strerror(errno);
                }
                break;
            }
            const char *name = e->d_name;
            if (name[0] == '.') // hidden, and "." and ".."
                continue;
            unsigned char type = e->d_type;
            if (type == DT_LNK)
                continue;
            std::optional<FileFacts::Stat> stat;
            // Some file systems do not give the type in the listing, so it has to be asked for.
            // Whatever is not a directory then goes on as a file.
            if (type == DT_UNKNOWN) {
                errno = 0;
                stat = FileFacts::statAt(dfd, name, FileFacts::crawlFields);
                if (stopped())
                    break;
                if (!stat)
                    unreadable(name);
                if (!stat || stat->isSymlink)
                    continue;
                type = stat->isDirectory ? DT_DIR : DT_REG;
            }
            const size_t length = std::strlen(name);
            if (!isValidUtf8(name, length)) {
                work.skip(work.names);
                continue;
            }
            // Nothing can reach a path this long by its name: not the enricher, not a
            // file action, not the user's programs.
            if (size_t(here.encoded.size()) + (rootIsSlash ? 0 : 1) + length >= PATH_MAX) {
                // The limit counts the terminating null: with a PATH_MAX of 4096, a 4000-byte
                // folder, a slash and a 95-byte name make 4096 and are skipped, while a 94-byte
                // name passes.
                work.skip(work.longPaths);
                continue;
            }
            const QString childName = QString::fromUtf8(name, qsizetype(length));
            // Sized once: a path outlives the walk in the index's records and the
            // watcher's folders, where an append's spare room would stay with it.
            QString path;
            path.reserve(here.path.size() + 1 + childName.size());
            path += here.path;
            if (!rootIsSlash)
                path += QLatin1Char('/');
            path += childName;

            if (type != DT_DIR) {
                // The facts may already be here from the unknown-type case above; an entry is not
                // read twice.
                if (!stat) {
                    errno = 0;
                    stat = FileFacts::statAt(dfd, name, FileFacts::crawlFields);
                    if (stopped())
                        break;
                    if (!stat)
                        unreadable(name);
                }
                if (!stat || stat->isSymlink)
                    continue;
                if (stat->isDirectory)
                    type = DT_DIR; // replaced since the listing
            }
            if (type == DT_DIR) {
                // A package is a directory shown to the user as one item: it is reported whole or
                // not at all, and its contents are never walked.
                if (FileFacts::isPackageName(childName)) {
                    if (folders.notEntered)
                        folders.notEntered(path, worker);
                    const QString ext
                        = childName.mid(childName.lastIndexOf(QLatin1Char('.')) + 1).toLower();
                    if (!CrawlFilter::indexablePackageExts().contains(ext))
                        continue; // neither recorded nor entered
                    if (!stat) {
                        errno = 0;
                        stat = FileFacts::statAt(dfd, name, FileFacts::crawlFields);
                        if (stopped())
                            break;
                        if (!stat)
                            unreadable(name);
                    }
                    if (!stat || stat->isSymlink)
                        continue;
                    visit(Entry { std::move(path), *stat, true }, worker);
                    continue;
                }
                if (CrawlFilter::skipsDirectory(childName, path, m_home, m_dataDir)
                    || (!m_pruned.isEmpty() && m_pruned.contains(path)))
                    continue;
                // Built from the listing's raw bytes, so opening the child later uses exactly the
                // name that was read.
                QByteArray encoded = here.encoded;
                if (!rootIsSlash)
                    encoded += '/';
                encoded.append(name, qsizetype(length));
                children.push_back(Folder { std::move(path), std::move(encoded) });
                if (children.size() >= handOverEvery)
                    handOver();
                continue;
            }
            visit(Entry { std::move(path), *stat, false }, worker);
        }
        ::closedir(dir);
        // Pairs with opened, also when a stop cut the listing short. Children in groups handed
        // over earlier may already be in another worker's hands by now.
        if (folders.closed)
            folders.closed(here.path, worker);
        // The last, smaller group. It must go out before the caller lowers busy, or the others
        // could see an empty list with nobody busy and leave early.
        handOver();
    };

    auto run = [&](int worker) {
        for (;;) {
            Folder next;
            {
                std::unique_lock lock(work.mutex);
                work.wake.wait(
                    lock, [&] { return !work.folders.empty() || work.busy == 0 || stopped(); });
                // Setting the stop wakes no sleeper by itself: a busy worker notices it, leaves
                // through here and wakes the rest.
                if (work.folders.empty() || stopped()) {
                    lock.unlock();
                    work.wake.notify_all();
                    return;
                }
                next = std::move(work.folders.back());
                work.folders.pop_back();
                // Raised under the same lock as the removal, so no worker sees the folder gone
                // from the list and nobody busy with it.
                ++work.busy;
            }
            // A folder replaced by a link since it was listed is not followed, and the failure is
            // not counted as unreadable.
            const int fd = ContentFile::openAt(
                AT_FDCWD, next.encoded.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
            if (fd >= 0 && stopped()) {
                ::close(fd);
            } else if (fd >= 0) {
                walkFolder(fd, next, worker);
            } else if (isRealFailure(errno) && errno != ELOOP) {
                work.skip(work.unreadableFolders);
                qCDebug(lcIndexer) << "cannot open folder" << next.path << std::strerror(errno);
            }
            bool idle;
            {
                std::lock_guard lock(work.mutex);
                --work.busy;
                idle = work.busy == 0 && work.folders.empty();
            }
            if (idle)
                work.wake.notify_all();
        }
    };

    // The root folder is walked first on this thread; the others join as it hands
    // folders over.
    {
        std::lock_guard lock(work.mutex);
        // Set before any helper starts; otherwise a helper would find no folders and nobody busy,
        // and quit at once.
        ++work.busy;
    }
    // Helpers come from the walks' pool, only as many as it has free threads now: the
    // walk never waits for a thread, and the pool bounds how many walk at once.
    std::mutex helpersMutex;
    std::condition_variable helpersDone;
    int helpersRunning = 0;
    QThreadPool *helpers = pool();
    for (int i = 1; i < m_threads; ++i) {
        {
            std::lock_guard lock(helpersMutex);
            // Counted before the start, since a helper may finish before tryStart() returns; taken
            // back if no thread was free.
            ++helpersRunning;
        }
        const bool started = helpers->tryStart([&, i] {
            UtilityPriority::applyToCurrentThread();
            run(i);
            std::lock_guard lock(helpersMutex);
            --helpersRunning;
            // Notified with the lock held: the waiting walk cannot return and destroy this
            // condition variable until the helper lets go.
            helpersDone.notify_all();
        });
        if (!started) {
            std::lock_guard lock(helpersMutex);
            --helpersRunning;
            break;
        }
    }
    walkFolder(rootFd, Folder { folder, rootEncoded }, 0);
    {
        std::lock_guard lock(work.mutex);
        --work.busy;
    }
    work.wake.notify_all();
    // The calling thread works as worker 0, so the walk completes even when no helper could be
    // started.
    run(0);
    {
        std::unique_lock lock(helpersMutex);
        // The helpers use this function's locals by reference, so it must not return before the
        // last of them ends.
        helpersDone.wait(lock, [&] { return helpersRunning == 0; });
    }

    counts.skipped.folders = work.unreadableFolders.load();
    counts.skipped.entries = work.entries.load();
    counts.skipped.longPaths = work.longPaths.load();
    counts.skipped.names = work.names.load();
    return counts;
}

} // namespace folby
