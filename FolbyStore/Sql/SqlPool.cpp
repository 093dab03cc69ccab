#include "FolbyStore/Sql/SqlPool.h"

#include "FolbyCore/Error.h"
#include "FolbyCore/Logging.h"

#include <QCoreApplication>

#include <QThread>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cxxabi.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace folby {

namespace {

// Readers kept for threads at the process's own priority (the interface's reads):
// threads lowered for background work (enrichment, hashing, scans) lease at most the
// others, so a read for the screen never waits behind them for a connection.
constexpr int kForegroundReaders = 2;

// Whether the calling thread runs below the process's priority (a utility thread).
bool isLoweredThread()
{
    errno = 0;
    const int thread = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
    if (thread == -1 && errno != 0)
        return false;
    errno = 0;
    const int process = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::getpid()));
    if (process == -1 && errno != 0)
        return false;
    return thread > process;
}

bool checkByDefault()
{
    bool set = false;
    const int value = qEnvironmentVariableIntValue("FOLBY_GUI_THREAD_CHECK", &set);
    if (set)
        return value != 0;
#ifdef NDEBUG
    return false;
#else
    return true;
#endif
}

std::atomic_bool &checkEnabled()
{
    static std::atomic_bool enabled = checkByDefault();
    return enabled;
}

std::mutex &handlerMutex()
{
    static std::mutex mutex;
    return mutex;
}

SqlPool::GuiThreadHandler &handler()
{
    static SqlPool::GuiThreadHandler instance;
    return instance;
}

thread_local int t_allowGuiThread = 0;

bool onGuiThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && app->inherits("QGuiApplication") && QThread::currentThread() == app->thread();
}

} // namespace

SqlPool::GuiThreadHandler SqlPool::setGuiThreadHandler(GuiThreadHandler replacement)
{
    std::lock_guard lock(handlerMutex());
    GuiThreadHandler previous = std::move(handler());
    handler() = std::move(replacement);
    return previous;
}

void SqlPool::setGuiThreadCheck(bool enabled)
{
    checkEnabled().store(enabled, std::memory_order_relaxed);
}

bool SqlPool::guiThreadCheck() { return checkEnabled().load(std::memory_order_relaxed); }

SqlPool::AllowGuiThread::AllowGuiThread() { ++t_allowGuiThread; }

SqlPool::AllowGuiThread::~AllowGuiThread() { --t_allowGuiThread; }

void SqlPool::reportIfGuiThread(const char *operation)
{
    if (t_allowGuiThread > 0 || !onGuiThread())
        return;
    GuiThreadHandler current;
    {
        std::lock_guard lock(handlerMutex());
        current = handler();
    }
    if (current) {
        current(operation);
        return;
    }
    qFatal("The database was used on the GUI thread (%s); read through the Library instead",
        operation);
}

SqlPool::SqlPool(const QString &path, Configuration configuration)
    : m_path(path)
    , m_configuration(std::move(configuration))
    , m_checkpointer(std::make_shared<Checkpointer>(path))
{
    m_writer = openConnection(SqlConnection::Mode::ReadWrite);
    // Only takes effect on a file without a page yet, and only before the log is on.
    if (m_configuration.newFilePageSize > 0)
        m_writer->execute(
            QStringLiteral("PRAGMA page_size = %1").arg(m_configuration.newFilePageSize));
    const QString mode = m_writer->queryText(QStringLiteral("PRAGMA journal_mode = WAL"));
    if (mode.compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        throw Error(QStringLiteral("could not activate WAL Mode at path: ") + path);
    m_writer->execute(QStringLiteral("PRAGMA synchronous = NORMAL"));
    if (m_configuration.logLimitBytes > 0) {
        // The first commit after the log starts again cuts the file back to this size.
        m_writer->execute(
            QStringLiteral("PRAGMA journal_size_limit = %1").arg(m_configuration.logLimitBytes));
        const qint64 pageSize
            = m_writer->queryText(QStringLiteral("PRAGMA page_size")).toLongLong();
        m_logLimitPages = int(std::clamp<qint64>(
            m_configuration.logLimitBytes / std::max<qint64>(pageSize, 512), 1, 1 << 30));
        m_logRestartAt = m_logLimitPages;
    }
    m_writer->releaseStatements();
    sqlite3_wal_hook(m_writer->handle(), &SqlPool::afterCommit, this);
}

struct SqlPool::Checkpointer
{
    explicit Checkpointer(QString path)
        : path(std::move(path))
    { }

    // Asks for a checkpoint; starts the thread the first time.
    static void request(const std::shared_ptr<Checkpointer> &self)
    {
        std::lock_guard lock(self->mutex);
        if (self->closing)
            return;
        self->requested = true;
        if (!self->started) {
            self->started = true;
            // Detached: a pool whose checkpoints were stopped does not wait for it.
            std::thread([self] { self->run(); }).detach();
        }
        self->wake.notify_all();
    }

    // Asks for a checkpoint of the whole log that leaves it to start again from its
    // beginning, and waits for it: true when done. Readers that began before it are
    // waited for up to `waitMs`; the wait ends at once when checkpoints are stopped.
    static bool restart(const std::shared_ptr<Checkpointer> &self, int waitMs)
    {
        std::unique_lock lock(self->mutex);
        if (self->closing || self->cutShort)
            return false;
        const quint64 ticket = ++self->restartsAsked;
        self->restartWaitMs = waitMs;
        if (!self->started) {
            self->started = true;
            std::thread([self] { self->run(); }).detach();
        }
        self->wake.notify_all();
        self->wake.wait(lock, [&] {
            return self->restartsDone >= ticket || self->closing || self->cutShort || self->ended;
        });
        return self->restartsDone >= ticket && self->restarted;
    }

    // Cuts the checkpoint under way short, and lets no other begin.
    void stop()
    {
        std::lock_guard lock(mutex);
        cutShort = true;
        if (connection)
            sqlite3_interrupt(connection->handle());
        wake.notify_all();
    }

    // Ends the thread after the checkpoint under way, which `stopped` cuts short.
    // Waits for it unless stopped.
    void close(bool stopped)
    {
        std::unique_lock lock(mutex);
        closing = true;
        if (stopped) {
            cutShort = true;
            if (connection)
                sqlite3_interrupt(connection->handle());
        }
        wake.notify_all();
        if (!stopped)
            wake.wait(lock, [this] { return !started || ended; });
    }

    // While a restart waits for readers: true after a moment's pause, false at the wait's
    // end or a stop.
    bool pauseForReaders(int tries) const
    {
        if (cutShort || std::chrono::steady_clock::now() >= restartDeadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(tries < 20 ? 1 : 4));
        return true;
    }

    void run()
    {
        std::unique_lock lock(mutex);
        try {
            while (true) {
                wake.wait(
                    lock, [this] { return requested || restartsAsked > restartsDone || closing; });
                if (closing)
                    break;
                requested = false;
                const quint64 restarting = restartsAsked;
                if (!connection) {
                    lock.unlock();
                    auto opened
                        = std::make_unique<SqlConnection>(path, SqlConnection::Mode::ReadWrite);
                    // Only the writer's close may take the log in and remove it.
                    sqlite3_db_config(
                        opened->handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
                    opened->queryText(QStringLiteral("PRAGMA journal_mode")); // opens the log
                    opened->releaseStatements();
                    lock.lock();
                    connection = std::move(opened);
                    if (closing)
                        break;
                }
                sqlite3 *db = connection->handle();
                const bool restart = restarting > restartsDone;
                restartDeadline
                    = std::chrono::steady_clock::now() + std::chrono::milliseconds(restartWaitMs);
                lock.unlock();
                int rc = SQLITE_OK;
                if (restart) {
                    // Waits for the readers that still read from the log; the pool's
                    // writer is held back meanwhile, and readers that start once the log
                    // is copied read from the file. Each try gives back every lock it
                    // took: a single call waiting in SQLite's busy handler could stay
                    // refused for the whole wait while the readers kept turning over.
                    for (int tries = 0;; ++tries) {
                        rc = sqlite3_wal_checkpoint_v2(
                            db, nullptr, SQLITE_CHECKPOINT_RESTART, nullptr, nullptr);
                        if (rc != SQLITE_BUSY || !pauseForReaders(tries))
                            break;
                    }
                } else {
                    // Passive, as SQLite's own: a busy reader leaves the rest for the next
                    // time.
                    sqlite3_wal_checkpoint_v2(
                        db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
                }
                lock.lock();
                if (restart) {
                    restartsDone = restarting;
                    restarted = rc == SQLITE_OK;
                    if (rc != SQLITE_OK && rc != SQLITE_BUSY && !cutShort)
                        qCWarning(lcStore, "The log could not be checkpointed from its start: %s",
                            sqlite3_errstr(rc));
                    wake.notify_all();
                }
            }
        } catch (const std::exception &error) {
            if (!lock.owns_lock())
                lock.lock();
            qCWarning(lcStore) << "The log could not be checkpointed:" << error.what();
        }
        std::unique_ptr<SqlConnection> last = std::move(connection);
        lock.unlock();
        last.reset();
        lock.lock();
        ended = true;
        wake.notify_all();
    }

    const QString path;
    std::mutex mutex;
    std::condition_variable wake;
    bool requested = false;
    bool started = false;
    bool closing = false;
    bool ended = false;
    std::atomic<bool> cutShort = false; // checkpoints stopped; read by the busy handler
    quint64 restartsAsked = 0;
    quint64 restartsDone = 0;
    bool restarted = false; // the outcome of the last restart
    int restartWaitMs = 0;
    std::chrono::steady_clock::time_point restartDeadline; // the thread's own
    std::unique_ptr<SqlConnection> connection; // opened and closed by the thread
};

int SqlPool::afterCommit(void *pool, sqlite3 *, const char *, int pages)
{
    constexpr int autoCheckpointPages = 1000; // SQLite's own threshold
    auto *self = static_cast<SqlPool *>(pool);
    if (self->m_checkpointsStopped.load())
        return SQLITE_OK;
    if (self->m_logLimitPages > 0 && pages >= self->m_logRestartAt) {
        // Started again from its beginning once the transaction has ended.
        self->m_logOverLimit = true;
        self->m_logPages = pages;
        return SQLITE_OK;
    }
    if (pages >= autoCheckpointPages)
        Checkpointer::request(self->m_checkpointer);
    return SQLITE_OK;
}

void SqlPool::keepLogBounded() noexcept
{
    if (!m_logOverLimit)
        return;
    m_logOverLimit = false;
    if (Checkpointer::restart(m_checkpointer, m_configuration.logRestartWaitMs)) {
        m_logRestartAt = m_logLimitPages;
        return;
    }
    if (m_checkpointsStopped)
        return;
    // Readers held it longer than the wait: tried again once the log holds another
    // limit's worth.
    m_logRestartAt = m_logPages + m_logLimitPages;
    qCWarning(lcStore, "The log could not be started again within %d ms: it holds %d pages",
        m_configuration.logRestartWaitMs, m_logPages);
}

SqlPool::ReadSpan::~ReadSpan()
{
    constexpr auto longRead = std::chrono::milliseconds(500);
    const auto held = std::chrono::steady_clock::now() - start;
    if (held < longRead || !lcStore().isDebugEnabled())
        return;
    int status = 0;
    char *name = abi::__cxa_demangle(job, nullptr, nullptr, &status);
    qCDebug(lcStore, "A read held its view of the file for %lld ms: %s",
        qlonglong(std::chrono::duration_cast<std::chrono::milliseconds>(held).count()),
        status == 0 && name ? name : job);
    std::free(name);
}

void SqlPool::stopCheckpoints()
{
    m_checkpointsStopped = true;
    m_checkpointer->stop();
}

SqlPool::~SqlPool()
{
    m_checkpointer->close(m_checkpointsStopped);
    if (m_checkpointsStopped && m_writer)
        sqlite3_db_config(m_writer->handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // Readers first: the writer's close then checkpoints and removes the log.
    m_idleReaders.clear();
    m_readers.clear();
    m_writer.reset();
}

std::unique_ptr<SqlConnection> SqlPool::openConnection(SqlConnection::Mode mode)
{
    auto connection = std::make_unique<SqlConnection>(m_path, mode);
    if (mode == SqlConnection::Mode::ReadOnly) {
        connection->setBusyTimeout(m_configuration.readerBusyTimeoutMs);
        // A negative size is in KiB rather than pages.
        if (m_configuration.readerCacheBytes > 0)
            connection->execute(
                QStringLiteral("PRAGMA cache_size = -%1")
                    .arg(std::max<qint64>(1, m_configuration.readerCacheBytes / 1024)));
    } else {
        connection->setBusyTimeout(m_configuration.writerBusyTimeoutMs);
    }
    if (m_configuration.foreignKeys)
        connection->execute(QStringLiteral("PRAGMA foreign_keys = ON"));
    if (m_configuration.prepareConnection)
        m_configuration.prepareConnection(*connection);
    return connection;
}

SqlConnection *SqlPool::acquireReader(bool background)
{
    std::unique_lock lock(m_readersMutex);
    const int limit = std::max(1, m_configuration.maximumReaders);
    const int backgroundLimit = std::max(1, limit - kForegroundReaders);
    for (;;) {
        if (background && m_backgroundLeases >= backgroundLimit) {
            m_readerFreed.wait(lock);
            continue;
        }
        // The most recently used idle reader whose map already suits the lease: the
        // interface's reads keep to mapped readers and background work to the others.
        // Failing that a new reader, and failing that any idle one, switched.
        const bool wantMapped = !background && m_configuration.readerMapBytes > 0;
        auto suited = std::find_if(
            m_idleReaders.rbegin(), m_idleReaders.rend(), [&](const SqlConnection *reader) {
                return m_readerStates[reader].mapped == wantMapped;
            });
        const bool canOpen = int(m_readers.size()) + m_openingReaders < limit;
        if (suited != m_idleReaders.rend() || (!canOpen && !m_idleReaders.empty())) {
            const auto chosen = suited != m_idleReaders.rend() ? std::prev(suited.base())
                                                               : std::prev(m_idleReaders.end());
            SqlConnection *reader = *chosen;
            m_idleReaders.erase(chosen);
            m_backgroundLeases += background ? 1 : 0;
            return reader;
        }
        if (canOpen) {
            // Open without holding the lock; the slot is reserved by the counter.
            ++m_openingReaders;
            m_backgroundLeases += background ? 1 : 0;
            lock.unlock();
            std::unique_ptr<SqlConnection> reader;
            try {
                reader = openConnection(SqlConnection::Mode::ReadOnly);
            } catch (...) {
                lock.lock();
                --m_openingReaders;
                m_backgroundLeases -= background ? 1 : 0;
                lock.unlock();
                m_readerFreed.notify_all();
                throw;
            }
            lock.lock();
            --m_openingReaders;
            m_readerStates[reader.get()] = {};
            m_readers.push_back(std::move(reader));
            return m_readers.back().get();
        }
        m_readerFreed.wait(lock);
    }
}

void SqlPool::releaseReader(SqlConnection *reader, bool background)
{
    if (m_configuration.readerKeptCacheBytes > 0) {
        int used = 0;
        int highest = 0;
        if (sqlite3_db_status(reader->handle(), SQLITE_DBSTATUS_CACHE_USED, &used, &highest, 0)
                == SQLITE_OK
            && used > m_configuration.readerKeptCacheBytes)
            sqlite3_db_release_memory(reader->handle());
    }
    {
        std::lock_guard lock(m_readersMutex);
        m_idleReaders.push_back(reader);
        m_readerStates[reader].releasedAt = std::chrono::steady_clock::now();
        m_backgroundLeases -= background ? 1 : 0;
    }
    // Waiters wait for different things (any reader, or a background slot).
    m_readerFreed.notify_all();
}

void SqlPool::setMapped(SqlConnection &reader, bool mapped)
{
    {
        std::lock_guard lock(m_readersMutex);
        if (m_readerStates[&reader].mapped == mapped)
            return;
    }
    reader.execute(QStringLiteral("PRAGMA mmap_size = %1")
                       .arg(mapped ? m_configuration.readerMapBytes : qint64(0)));
    if (!mapped)
        sqlite3_db_release_memory(reader.handle());
    std::lock_guard lock(m_readersMutex);
    m_readerStates[&reader].mapped = mapped;
}

int SqlPool::releaseIdleMemory(std::chrono::milliseconds idleFor)
{
    checkThread("releaseIdleMemory");
    const auto before = std::chrono::steady_clock::now() - idleFor;
    std::vector<SqlConnection *> taken;
    {
        std::lock_guard lock(m_readersMutex);
        for (auto it = m_idleReaders.begin(); it != m_idleReaders.end();) {
            if (m_readerStates[*it].releasedAt <= before) {
                taken.push_back(*it);
                it = m_idleReaders.erase(it);
            } else {
                ++it;
            }
        }
    }
    int released = 0;
    for (SqlConnection *reader : taken) {
        try {
            bool mapped = false;
            {
                std::lock_guard lock(m_readersMutex);
                mapped = m_readerStates[reader].mapped;
            }
            if (mapped)
                setMapped(*reader, false);
            else
                sqlite3_db_release_memory(reader->handle());
            ++released;
        } catch (const std::exception &error) {
            // The reader keeps its map; it is still usable.
            qCWarning(lcStore, "giving back a reader's memory failed: %s", error.what());
        }
        std::lock_guard lock(m_readersMutex);
        m_idleReaders.push_back(reader);
    }
    if (!taken.empty())
        m_readerFreed.notify_all();
    return released;
}

SqlPool::ReaderLease::ReaderLease(SqlPool &pool)
    : pool(pool)
    , background(isLoweredThread())
    , connection(pool.acquireReader(background))
{
    try {
        pool.setMapped(*connection, !background && pool.m_configuration.readerMapBytes > 0);
    } catch (...) {
        pool.releaseReader(connection, background);
        throw;
    }
}

SqlPool::ReaderLease::~ReaderLease() { pool.releaseReader(connection, background); }

} // namespace folby
