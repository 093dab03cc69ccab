/*
 * Forwards the public watcher calls to the shared service and reads back the state of one tree.
 * The tree is held by a shared pointer, so the reader can finish with it after its watcher is
 * gone. Maps and plain fields are read under the service's lock, the atomic flags and counters
 * without it.
 */
#include "FolbyPlatform/FsEventWatcher.h"

#include "FolbyCore/Logging.h"
#include "FolbyPlatform/FsEventWatcherService.h"

#include <QFile>

#include <sys/stat.h>
#include <utility>

namespace folby {

FsEventWatcher::FsEventWatcher(QString path, Handler handler)
    : FsEventWatcher(std::move(path), std::move(handler), Options())
{ }

// One trailing slash is cut, so "/t/" is kept as "/t", while "/" alone stays as it is.
FsEventWatcher::FsEventWatcher(QString path, Handler handler, Options options)
    : m_tree(std::make_shared<Tree>(path.size() > 1 && path.endsWith(u'/') ? path.chopped(1) : path,
        std::move(handler), std::move(options)))
{
    const QByteArray native = QFile::encodeName(m_tree->path);
    struct stat st
    {
    };
    // lstat() does not follow links, so a path that is itself a symbolic link to a folder is
    // refused too.
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        m_tree->error
            = QStringLiteral("Couldn't start watching “%1”: it is not a folder").arg(m_tree->path);
        return;
    }
    if (!Service::instance().add(m_tree))
        qCWarning(lcWatcher).noquote() << m_tree->error;
}

FsEventWatcher::~FsEventWatcher() { stop(); }

void FsEventWatcher::stop()
{
    std::call_once(m_stopOnce, [this] {
        // Set before the wait below: a delivery that takes the mutex later sees the flag and calls
        // no handler.
        m_tree->stopped = true;
        Service &service = Service::instance();
        service.remove(m_tree);
        // Wait for a delivery in progress, unless a handler is stopping us.
        if (!service.isReaderThread()) {
            std::lock_guard wait(m_tree->deliveryMutex);
        }
    });
}

const QString &FsEventWatcher::path() const { return m_tree->path; }

bool FsEventWatcher::isRunning() const
{
    std::lock_guard lock(Service::instance().mutex());
    return m_tree->registered && !m_tree->stopped.load() && !m_tree->rootLost;
}

QString FsEventWatcher::error() const
{
    std::lock_guard lock(Service::instance().mutex());
    return m_tree->error;
}

bool FsEventWatcher::isLimited() const { return m_tree->limited.load(); }

int FsEventWatcher::watchCount() const
{
    std::lock_guard lock(Service::instance().mutex());
    return int(m_tree->dirOfWatch.size());
}

bool FsEventWatcher::isWatching(const QString &dir) const
{
    std::lock_guard lock(Service::instance().mutex());
    return m_tree->watchOfDir.contains(dir.toUtf8());
}

int FsEventWatcher::skippedNames() const { return m_tree->skippedNames.load(); }

void FsEventWatcher::watchFolder(const QString &dir)
{
    Service::instance().watchFolder(m_tree, dir);
}

void FsEventWatcher::watchTree(const QString &dir) { Service::instance().watchTree(m_tree, dir); }

void FsEventWatcher::injectOverflow()
{
    // Set before the wake, so that the woken reader finds it and turns the batch into a root
    // rescan.
    m_tree->overflowInjected = true;
    if (!m_tree->stopped)
        Service::instance().wake();
}

int FsEventWatcher::readerThreads() { return Service::instance().readerThreads(); }

} // namespace folby
