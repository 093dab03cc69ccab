#pragma once

#include "FolbyStore/Sql/SqlConnection.h"
#include "FolbyStore/Sql/SqlInterruption.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace folby {

// The connections to one database file: one writer behind a mutex and a pool of
// read-only readers, opened when reads first need them. Callable from any thread.
//
// `write(job)` runs the job in one BEGIN IMMEDIATE transaction on the writer: writes
// from all threads run one at a time. A write made inside a write of the same thread
// joins that transaction, so several writes can be committed together. `read(job)`
// runs it in one read transaction on a free reader, so it sees one committed state;
// in write-ahead-log mode reads never wait for a write. A job that throws rolls its
// transaction back and the exception goes on. Read jobs must not call back into the
// pool.
// A read run under a SqlInterruption::Scope can be interrupted from another thread.
// Threads running below the process's priority (background work) lease all readers
// but two, which stay free for the interface's reads.
// Readers leased at the process's own priority map the file (`readerMapBytes`); those
// of background work read through their own small page cache, so a scan's pages are
// not counted again in the resident memory once per connection that touched them.
// `releaseIdleMemory` gives back the maps and page caches of readers left idle.
// The write-ahead log is checkpointed on a thread of its own after commits. Readers that
// overlap one another keep the log from ever starting again from its beginning, so with
// `logLimitBytes` set, the commit that takes the log past it waits while the log is
// checkpointed whole and the readers older than that finish (each reader starting meanwhile
// reads from the file alone); the next commit then writes from the log's start and cuts
// the file back to the limit.
//
// The interface's thread never waits on the database. Where the check is on (debug
// builds, or FOLBY_GUI_THREAD_CHECK=1 in the environment; FOLBY_GUI_THREAD_CHECK=0
// turns it off), using a pool on the thread of a QGuiApplication calls the GUI-thread
// handler, which by default ends the process with a message naming the operation.
class SqlPool
{
public:
    // Called with "read", "write" or "withWriter" when a pool is used on the GUI thread.
    using GuiThreadHandler = std::function<void(const char *operation)>;
    // Replaces the handler (an empty one restores the default); returns the previous one.
    static GuiThreadHandler setGuiThreadHandler(GuiThreadHandler handler);
    static void setGuiThreadCheck(bool enabled);
    static bool guiThreadCheck();

    // Lets the calling thread use pools even if it is the GUI thread, while alive:
    // for tests that seed or inspect the database around interface code.
    class AllowGuiThread
    {
    public:
        AllowGuiThread();
        ~AllowGuiThread();
        AllowGuiThread(const AllowGuiThread &) = delete;
        AllowGuiThread &operator=(const AllowGuiThread &) = delete;
    };

    struct Configuration
    {
        int maximumReaders = 5;
        bool foreignKeys = true;
        int readerBusyTimeoutMs = 10000;
        // How long the writer waits for a lock another connection holds for a moment (a
        // checkpoint that starts the log again, a reader rebuilding the log's index)
        // before its transaction fails.
        int writerBusyTimeoutMs = 5000;
        // The page size of a file this pool creates (0: SQLite's default). A file that
        // exists keeps its own: the size is fixed once the write-ahead log is on.
        int newFilePageSize = 0;
        // Runs on every connection the pool opens, the writer and each reader.
        std::function<void(SqlConnection &)> prepareConnection;
        // How much of the file a reader maps while it serves a thread at the process's
        // own priority (0: none). A mapped page counts in the resident memory once per
        // connection that touched it.
        qint64 readerMapBytes = 0;
        // The most each reader keeps in its page cache, in bytes (0: SQLite's default,
        // about 2 MB). Pages read without a map are copied there.
        qint64 readerCacheBytes = 0;
        // The most a reader's page cache holds between its reads, in bytes (0: all it
        // read, up to `readerCacheBytes`). A read that leaves more gives it all back as it
        // ends: a long scan's pages are rarely what the next read wants, and any commit
        // meanwhile would empty the cache at that read's start anyway.
        qint64 readerKeptCacheBytes = 0;
        // The size the write-ahead log is kept to (0: no bound). A transaction larger
        // than this still goes whole into the log.
        qint64 logLimitBytes = 0;
        // How long a checkpoint that starts the log again waits for the readers that
        // began before it; when they take longer, the log grows until the next attempt,
        // once it holds another `logLimitBytes`.
        int logRestartWaitMs = 5000;
    };

    // Opens the writer (creating the file when missing) and switches the file to the
    // write-ahead log. Throws DatabaseError, or Error when WAL cannot be activated.
    SqlPool(const QString &path, Configuration configuration);
    ~SqlPool();

    SqlPool(const SqlPool &) = delete;
    SqlPool &operator=(const SqlPool &) = delete;

    const QString &path() const { return m_path; }

    // From now on the log is checkpointed no more, neither after a commit nor when the
    // writer closes, so quitting never waits on the disk's syncs: a checkpoint under
    // way is cut short, and the pool's end does not wait for it. The log stays beside
    // the file and is taken in at the next open. Any thread.
    void stopCheckpoints();

    // Unmaps the file from readers unused for at least `idleFor` and frees their page
    // caches; their next lease maps it again. Any thread but the GUI's. Returns how many
    // readers gave memory back.
    int releaseIdleMemory(std::chrono::milliseconds idleFor);

    template <typename F> auto write(F &&job) -> std::invoke_result_t<F, SqlConnection &>
    {
        checkThread("write");
        if (m_writerOwner.load() == std::this_thread::get_id())
            return job(*m_writer); // inside a write of this thread: part of its transaction
        std::lock_guard lock(m_writerMutex);
        const OwnerScope owner(m_writerOwner);
        const LogBound bound(*this); // once the transaction has ended
        return inTransaction(*m_writer, true, std::forward<F>(job));
    }

    template <typename F> auto read(F &&job) -> std::invoke_result_t<F, SqlConnection &>
    {
        checkThread("read");
        ReaderLease lease(*this);
        SqlInterruption::Attachment attachment(*lease.connection);
        const ReadSpan span(typeid(F).name());
        return inTransaction(*lease.connection, false, std::forward<F>(job));
    }

    // Runs the job on the writer with no transaction of its own (migrations). A log its
    // commits take past the limit is checkpointed from its start after the next `write`.
    template <typename F> auto withWriter(F &&job) -> std::invoke_result_t<F, SqlConnection &>
    {
        checkThread("withWriter");
        std::lock_guard lock(m_writerMutex);
        return job(*m_writer);
    }

private:
    // SQLite's automatic checkpoint after a commit, unless checkpoints are stopped: asked
    // of the checkpointer, so the commit never waits for the disk's syncs.
    static int afterCommit(void *pool, sqlite3 *db, const char *name, int pages);

    // Checkpoints the log on a thread and connection of its own, one at a time, when
    // asked. Shared with that thread, which outlives the pool when checkpoints were
    // stopped while one was under way.
    struct Checkpointer;

    static void checkThread(const char *operation)
    {
        if (guiThreadCheck())
            reportIfGuiThread(operation);
    }
    static void reportIfGuiThread(const char *operation);

    struct OwnerScope
    {
        explicit OwnerScope(std::atomic<std::thread::id> &owner)
            : owner(owner)
        {
            owner = std::this_thread::get_id();
        }
        ~OwnerScope() { owner = std::thread::id(); }
        std::atomic<std::thread::id> &owner;
    };

    // Keeps the log within its limit when the writer's work ends (the writer's mutex
    // held): see `keepLogBounded`.
    struct LogBound
    {
        explicit LogBound(SqlPool &pool)
            : pool(pool)
        { }
        ~LogBound() { pool.keepLogBounded(); }
        SqlPool &pool;
    };
    // After a commit that took the log past its limit: has it checkpointed from its start
    // and waits for the outcome. Never throws.
    void keepLogBounded() noexcept;

    // Logs a read transaction held open long (debug output of the store's category),
    // naming its job: a long read keeps the log from starting again.
    struct ReadSpan
    {
        explicit ReadSpan(const char *job)
            : job(job)
            , start(std::chrono::steady_clock::now())
        { }
        ~ReadSpan();
        const char *job;
        std::chrono::steady_clock::time_point start;
    };

    struct ReaderLease
    {
        explicit ReaderLease(SqlPool &pool);
        ~ReaderLease();
        SqlPool &pool;
        bool background = false; // leased by a thread below the process's priority
        SqlConnection *connection = nullptr;
    };

    template <typename F>
    static auto inTransaction(SqlConnection &connection, bool immediate, F &&job)
        -> std::invoke_result_t<F, SqlConnection &>
    {
        connection.begin(immediate);
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<F, SqlConnection &>>) {
                job(connection);
                connection.commit();
            } else {
                auto result = job(connection);
                connection.commit();
                return result;
            }
        } catch (...) {
            connection.rollback();
            throw;
        }
    }

    std::unique_ptr<SqlConnection> openConnection(SqlConnection::Mode mode);
    SqlConnection *acquireReader(bool background);
    void releaseReader(SqlConnection *reader, bool background);
    // Maps the file for a reader serving the interface, or unmaps it; the reader is
    // leased by the calling thread.
    void setMapped(SqlConnection &reader, bool mapped);

    struct ReaderState
    {
        bool mapped = false; // as set on the connection, guarded by m_readersMutex
        std::chrono::steady_clock::time_point releasedAt;
    };

    QString m_path;
    Configuration m_configuration;
    std::mutex m_writerMutex;
    std::atomic<std::thread::id> m_writerOwner {}; // the thread inside write(), if any
    std::atomic<bool> m_checkpointsStopped = false;
    // Guarded by m_writerMutex (the commit's hook runs under it).
    int m_logLimitPages = 0; // 0: no bound
    int m_logRestartAt = 0; // the log's size in pages at which it is started again
    int m_logPages = 0; // as the last commit left it, when it passed m_logRestartAt
    bool m_logOverLimit = false;
    std::shared_ptr<Checkpointer> m_checkpointer;
    std::unique_ptr<SqlConnection> m_writer;

    std::mutex m_readersMutex;
    std::condition_variable m_readerFreed;
    std::vector<std::unique_ptr<SqlConnection>> m_readers;
    std::vector<SqlConnection *> m_idleReaders;
    int m_openingReaders = 0;
    int m_backgroundLeases = 0; // readers leased by lowered threads, guarded by m_readersMutex
    std::unordered_map<const SqlConnection *, ReaderState> m_readerStates; // guarded likewise
};

} // namespace folby
