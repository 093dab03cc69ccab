#include "FolbyStore/FingerprintReader.h"
#include "FolbyStore/FolbyDatabase.h"
#include "FolbyStore/Sql/DatabaseError.h"
#include "FolbyStore/Sql/SqlInterruption.h"
#include "FolbyStore/Sql/SqlPool.h"

#include "tests/support/FileFixture.h"
#include "tests/support/TempDatabase.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace folby;
using namespace Qt::StringLiterals;

namespace {

// Counts to a number far beyond what finishes in the test's lifetime.
const QString kEndlessCount = QStringLiteral(
    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c LIMIT 4000000000) "
    "SELECT count(*) FROM c");

// The maps of the file in this process: how many, and their bytes together.
struct FileMaps
{
    int count = 0;
    qint64 bytes = 0;
};

FileMaps mapsOf(const QString &path)
{
    FileMaps found;
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return { -1, -1 };
    const QByteArray native = QFile::encodeName(path);
    for (const QByteArray &line : maps.readAll().split('\n')) {
        if (!line.endsWith(native))
            continue;
        const QList<QByteArray> range = line.left(line.indexOf(' ')).split('-');
        ++found.count;
        found.bytes
            += range.value(1).toLongLong(nullptr, 16) - range.value(0).toLongLong(nullptr, 16);
    }
    return found;
}

// Runs a read of the whole table on a thread of its own, lowered like background work
// when asked.
// A file system whose syncs wait while held, as a disk busy with another program's
// writes makes them wait: installed as SQLite's default for the test's lifetime, every
// file it opens goes through it. It also counts the exclusive locks of the log's shared
// memory that were refused: a checkpoint waiting for a reader asks for one again and
// again.
class HeldSyncs
{
public:
    HeldSyncs()
    {
        s_real = sqlite3_vfs_find(nullptr);
        s_vfs = *s_real;
        s_vfs.zName = "held-syncs";
        s_vfs.szOsFile = int(sizeof(File)) + s_real->szOsFile;
        s_vfs.xOpen = &open;
        sqlite3_vfs_register(&s_vfs, 1);
    }
    ~HeldSyncs()
    {
        release();
        sqlite3_vfs_register(s_real, 1);
        sqlite3_vfs_unregister(&s_vfs);
    }
    void hold()
    {
        std::lock_guard lock(s_mutex);
        s_held = true;
    }
    void release()
    {
        std::lock_guard lock(s_mutex);
        s_held = false;
        s_changed.notify_all();
    }
    int refusedLocks() const { return s_refused; }
    // The thread of the first sync that waits, once one does.
    std::optional<std::thread::id> waitingThread() const
    {
        std::lock_guard lock(s_mutex);
        return s_waiting;
    }

private:
    struct File
    {
        sqlite3_file base;
        sqlite3_file *real;
    };
    static sqlite3_file *real(sqlite3_file *f) { return reinterpret_cast<File *>(f)->real; }

    static int open(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *f, int flags, int *out)
    {
        auto *file = reinterpret_cast<File *>(f);
        file->real = reinterpret_cast<sqlite3_file *>(file + 1);
        const int rc = s_real->xOpen(s_real, name, file->real, flags, out);
        file->base.pMethods = file->real->pMethods ? &s_methods : nullptr;
        return rc;
    }
    static int sync(sqlite3_file *f, int flags)
    {
        {
            std::unique_lock lock(s_mutex);
            if (s_held && !s_waiting)
                s_waiting = std::this_thread::get_id();
            s_changed.wait(lock, [] { return !s_held; });
        }
        return real(f)->pMethods->xSync(real(f), flags);
    }

    static inline sqlite3_vfs *s_real = nullptr;
    static inline sqlite3_vfs s_vfs {};
    static inline std::mutex s_mutex;
    static inline std::condition_variable s_changed;
    static inline bool s_held = false;
    static inline std::optional<std::thread::id> s_waiting;
    static inline std::atomic<int> s_refused = 0;
    // Every call goes to the real file; only the sync waits.
    static inline const sqlite3_io_methods s_methods = {
        3,
        [](sqlite3_file *f) { return real(f)->pMethods->xClose(real(f)); },
        [](sqlite3_file *f, void *b, int n, sqlite3_int64 o) {
            return real(f)->pMethods->xRead(real(f), b, n, o);
        },
        [](sqlite3_file *f, const void *b, int n, sqlite3_int64 o) {
            return real(f)->pMethods->xWrite(real(f), b, n, o);
        },
        [](sqlite3_file *f, sqlite3_int64 n) { return real(f)->pMethods->xTruncate(real(f), n); },
        &sync,
        [](sqlite3_file *f, sqlite3_int64 *n) { return real(f)->pMethods->xFileSize(real(f), n); },
        [](sqlite3_file *f, int l) { return real(f)->pMethods->xLock(real(f), l); },
        [](sqlite3_file *f, int l) { return real(f)->pMethods->xUnlock(real(f), l); },
        [](sqlite3_file *f, int *r) { return real(f)->pMethods->xCheckReservedLock(real(f), r); },
        [](sqlite3_file *f, int op, void *a) {
            return real(f)->pMethods->xFileControl(real(f), op, a);
        },
        [](sqlite3_file *f) { return real(f)->pMethods->xSectorSize(real(f)); },
        [](sqlite3_file *f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); },
        [](sqlite3_file *f, int i, int size, int extend, void volatile **p) {
            return real(f)->pMethods->xShmMap(real(f), i, size, extend, p);
        },
        [](sqlite3_file *f, int offset, int n, int flags) {
            const int rc = real(f)->pMethods->xShmLock(real(f), offset, n, flags);
            if (rc == SQLITE_BUSY && (flags & SQLITE_SHM_LOCK) && (flags & SQLITE_SHM_EXCLUSIVE))
                ++s_refused;
            return rc;
        },
        [](sqlite3_file *f) { real(f)->pMethods->xShmBarrier(real(f)); },
        [](sqlite3_file *f, int remove) { return real(f)->pMethods->xShmUnmap(real(f), remove); },
        [](sqlite3_file *f, sqlite3_int64 o, int n, void **p) {
            return real(f)->pMethods->xFetch(real(f), o, n, p);
        },
        [](sqlite3_file *f, sqlite3_int64 o, void *p) {
            return real(f)->pMethods->xUnfetch(real(f), o, p);
        },
    };
};

// Lowers the calling thread below the process, as background work is, however the
// test itself was started (under `nice` too).
void lowerThisThread()
{
    const int process = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::getpid()));
    ::setpriority(
        PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), std::min(19, process + 10));
}

void readOnThread(SqlPool &pool, bool lowered)
{
    std::thread thread([&] {
        if (lowered)
            lowerThisThread();
        pool.read([](SqlConnection &c) {
            return c.queryText(QStringLiteral("SELECT count(*) FROM files"));
        });
    });
    thread.join();
}

// Reads that overlap one another without a break: each reader keeps its view of the
// file until another reader has taken a newer one, as the interface's reads, searches
// and background work do all the time.
class ReaderRelay
{
public:
    ReaderRelay(SqlPool &pool, int readers)
    {
        for (int i = 0; i < readers; ++i)
            m_threads.emplace_back([this, &pool] { run(pool); });
    }
    ~ReaderRelay() { stop(); }
    void stop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_changed.notify_all();
        for (std::thread &thread : m_threads) {
            if (thread.joinable())
                thread.join();
        }
    }
    quint64 reads() const
    {
        std::lock_guard lock(m_mutex);
        return m_begun;
    }
    QString failure() const
    {
        std::lock_guard lock(m_mutex);
        return m_failure;
    }

private:
    void run(SqlPool &pool)
    {
        try {
            while (!done()) {
                pool.read([this](SqlConnection &c) {
                    c.queryText(QStringLiteral("SELECT count(*) FROM t")); // the view taken
                    std::unique_lock lock(m_mutex);
                    const quint64 mine = ++m_begun;
                    m_changed.notify_all();
                    m_changed.wait(lock, [&] { return m_begun > mine || m_done; });
                });
            }
        } catch (const std::exception &error) {
            std::lock_guard lock(m_mutex);
            m_failure = QString::fromUtf8(error.what());
        }
    }
    bool done() const
    {
        std::lock_guard lock(m_mutex);
        return m_done;
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    quint64 m_begun = 0;
    bool m_done = false;
    QString m_failure;
    std::vector<std::thread> m_threads;
};

// A read that keeps its view of the file until released.
class HeldRead
{
public:
    explicit HeldRead(SqlPool &pool)
        : m_thread([this, &pool] {
            pool.read([this](SqlConnection &c) {
                c.queryText(QStringLiteral("SELECT count(*) FROM t"));
                std::unique_lock lock(m_mutex);
                m_holding = true;
                m_changed.notify_all();
                m_changed.wait(lock, [this] { return m_released; });
            });
        })
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_holding; });
    }
    ~HeldRead() { release(); }
    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_holding = false;
    bool m_released = false;
    std::thread m_thread;
};

constexpr qint64 kLogLimit = 1024 * 1024;
constexpr int kBatchBytes = 64 * 1024;

SqlPool::Configuration boundedLog(int restartWaitMs)
{
    SqlPool::Configuration configuration;
    configuration.logLimitBytes = kLogLimit;
    configuration.logRestartWaitMs = restartWaitMs;
    return configuration;
}

qint64 logSize(const QString &path) { return QFileInfo(path + QStringLiteral("-wal")).size(); }

// Commits `bytes` in batches; the log's largest size after any of them.
qint64 writeBatches(SqlPool &pool, const QString &path, qint64 bytes)
{
    qint64 largest = 0;
    for (qint64 written = 0; written < bytes; written += kBatchBytes) {
        pool.write([](SqlConnection &c) {
            c.execute(QStringLiteral("INSERT INTO t VALUES (randomblob(%1))").arg(kBatchBytes));
        });
        largest = std::max(largest, logSize(path));
    }
    return largest;
}

// A batch's pages, its table's pages and the log's headers.
constexpr qint64 kLogMargin = 2 * kBatchBytes + 64 * 1024;

void createTable(SqlPool &pool)
{
    pool.write([](SqlConnection &c) { c.execute(QStringLiteral("CREATE TABLE t(x BLOB)")); });
}

} // namespace

// Runs under a QGuiApplication: its thread is the GUI thread.
class TestSqlThreads : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(qobject_cast<QGuiApplication *>(QCoreApplication::instance()));
        m_wasChecking = SqlPool::guiThreadCheck();
    }

    void cleanup()
    {
        SqlPool::setGuiThreadHandler({});
        SqlPool::setGuiThreadCheck(m_wasChecking);
    }

    void theGuiThreadCheckFiresOnTheGuiThreadOnly()
    {
        auto db = test::temporaryDatabase();
        QStringList seen;
        SqlPool::setGuiThreadHandler(
            [&seen](const char *operation) { seen.append(QString::fromLatin1(operation)); });
        SqlPool::setGuiThreadCheck(true);

        db->roots(); // a read
        db->addRoot(QStringLiteral("/x"), QStringLiteral("local"), QStringLiteral("folder"));
        QCOMPARE(seen, (QStringList { QStringLiteral("read"), QStringLiteral("write") }));

        // Another thread reads freely.
        seen.clear();
        std::thread worker([&] { db->roots(); });
        worker.join();
        QVERIFY(seen.isEmpty());

        // A test may allow itself to seed the database on the GUI thread.
        {
            SqlPool::AllowGuiThread allowed;
            db->roots();
        }
        QVERIFY(seen.isEmpty());

        // Switched off, nothing is checked.
        SqlPool::setGuiThreadCheck(false);
        db->roots();
        QVERIFY(seen.isEmpty());
    }

    void anInterruptionStopsARunningRead()
    {
        auto db = test::temporaryDatabase();
        SqlInterruption interruption;
        std::atomic_bool started = false;
        std::atomic_bool finished = false;
        std::optional<DatabaseError> failure;
        std::thread reader([&] {
            SqlInterruption::Scope scope(interruption);
            try {
                db->writer().read([&](SqlConnection &connection) {
                    started = true;
                    return connection.queryText(kEndlessCount);
                });
            } catch (const DatabaseError &error) {
                failure = error;
            }
            finished = true;
        });
        QTRY_VERIFY(started.load());
        interruption.interrupt();
        QTRY_VERIFY_WITH_TIMEOUT(finished.load(), 20000);
        reader.join();
        QVERIFY(failure.has_value());
        QVERIFY(failure->isInterrupted());

        // The connection goes back to the pool in working order.
        bool readAgain = false;
        std::thread after([&] { readAgain = db->roots().isEmpty(); });
        after.join();
        QVERIFY(readAgain);
    }

    void anInterruptedScopeRefusesLaterReadsAndBatches()
    {
        auto db = test::temporaryDatabase();
        SqlInterruption interruption;
        interruption.interrupt();
        bool refused = false;
        std::thread reader([&] {
            SqlInterruption::Scope scope(interruption);
            try {
                db->roots();
            } catch (const DatabaseError &error) {
                refused = error.isInterrupted();
            }
        });
        reader.join();
        QVERIFY(refused);

        // So are those of a crawl's fingerprint reader, through its own connection: a
        // quitting crawl does not wait for its count of the stored rows.
        FingerprintReader rows(*db, 1);
        bool rowsRefused = false;
        std::thread crawl([&] {
            SqlInterruption::Scope scope(interruption);
            try {
                rows.rowCount();
            } catch (const DatabaseError &error) {
                rowsRefused = error.isInterrupted();
            }
        });
        crawl.join();
        QVERIFY(rowsRefused);

        // And a crawl's batch of records written under it: none of it is written.
        const qint64 rootID
            = *db->addRoot(QStringLiteral("/r"), QStringLiteral("local"), QStringLiteral("folder"))
                   .id;
        bool writeRefused = false;
        std::thread writer([&] {
            SqlInterruption::Scope scope(interruption);
            try {
                db->upsert({ test::makeFile(rootID, QStringLiteral("/r/a.txt")),
                    test::makeFile(rootID, QStringLiteral("/r/b.txt")) });
            } catch (const DatabaseError &error) {
                writeRefused = error.isInterrupted();
            }
        });
        writer.join();
        QVERIFY(writeRefused);
        QCOMPARE(db->totalCount(), qint64(0));
    }

    // Background threads (below the process's priority) never take the last readers:
    // with every background read stuck, a read at normal priority still gets one.
    void backgroundReadsLeaveReadersForTheInterface()
    {
        auto db = test::temporaryDatabase();
        std::mutex mutex;
        std::condition_variable changed;
        int inside = 0;
        bool release = false;
        std::vector<std::thread> background;
        for (int i = 0; i < 5; ++i) {
            background.emplace_back([&] {
                lowerThisThread();
                db->writer().read([&](SqlConnection &) {
                    std::unique_lock lock(mutex);
                    ++inside;
                    changed.notify_all();
                    changed.wait(lock, [&] { return release; });
                    return 0;
                });
            });
        }
        {
            std::unique_lock lock(mutex);
            QVERIFY(changed.wait_for(lock, std::chrono::seconds(20), [&] { return inside == 3; }));
        }
        // Two readers are left for normal reads, at once and together.
        std::atomic_int done = 0;
        std::thread first([&] {
            db->roots();
            ++done;
        });
        std::thread second([&] {
            db->roots();
            ++done;
        });
        first.join();
        second.join();
        QCOMPARE(done.load(), 2);
        {
            std::lock_guard lock(mutex);
            QCOMPARE(inside, 3);
            release = true;
        }
        changed.notify_all();
        for (std::thread &thread : background)
            thread.join();
        QCOMPARE(inside, 5);
    }

    // A pool told to map the file maps it for the interface's readers only; background
    // work reads without a map, and readers left idle unmap it, to be mapped again by
    // their next read.
    void onlyTheInterfaceKeepsTheFileMapped()
    {
        auto database = test::temporaryDatabase();
        // Pages still in the log are read from it, never through the map.
        SqlPool::AllowGuiThread seeding;
        database->writer().withWriter(
            [](SqlConnection &c) { c.execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")); });
        const QString file = database->path();
        SqlPool::Configuration mapping;
        mapping.readerMapBytes = qint64(64) << 20;
        SqlPool pool(file, mapping);
        QCOMPARE(mapsOf(file).count, 0);
        readOnThread(pool, false);
        QCOMPARE(mapsOf(file).count, 1);
        readOnThread(pool, true);
        readOnThread(pool, true);
        QCOMPARE(mapsOf(file).count, 1);
        readOnThread(pool, false);
        QCOMPARE(mapsOf(file).count, 1);

        int released = -1;
        std::thread idle([&] { released = pool.releaseIdleMemory(std::chrono::hours(1)); });
        idle.join();
        QCOMPARE(released, 0);
        QCOMPARE(mapsOf(file).count, 1);
        std::thread trim([&] { released = pool.releaseIdleMemory(std::chrono::milliseconds(0)); });
        trim.join();
        QCOMPARE(released, 2);
        QCOMPARE(mapsOf(file).count, 0);
        readOnThread(pool, false);
        QCOMPARE(mapsOf(file).count, 1);
    }

    // Whatever a reader reads, it keeps at most the stated bytes of the file: its page
    // cache and its map, for the interface's reads and for background work alike.
    // A checkpoint whose sync waits on a busy disk holds up no commit, and a pool whose
    // checkpoints were stopped (quitting) ends without waiting for it. What was
    // committed is all there at the next open.
    void aRunningCheckpointHoldsUpNeitherCommitsNorTheEnd()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("held.sqlite"));
        HeldSyncs syncs;
        auto pool = std::make_unique<SqlPool>(path, SqlPool::Configuration());
        pool->write(
            [](SqlConnection &db) { db.execute(QStringLiteral("CREATE TABLE t(x BLOB)")); });
        syncs.hold();
        std::thread::id writer;
        std::atomic<bool> written = false;
        // Past SQLite's threshold of 1,000 pages in the log: the commit asks for a
        // checkpoint.
        std::thread writing([&] {
            writer = std::this_thread::get_id();
            pool->write([](SqlConnection &db) {
                db.execute(QStringLiteral(
                    "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c LIMIT 1200) "
                    "INSERT INTO t SELECT randomblob(4000) FROM c"));
            });
            written = true;
        });
        QTRY_VERIFY(syncs.waitingThread().has_value());
        const bool commitWaited = *syncs.waitingThread() == writer;
        if (commitWaited)
            syncs.release();
        writing.join();
        QVERIFY2(!commitWaited, "the commit waited for its checkpoint's sync");
        QVERIFY(written);

        pool->stopCheckpoints();
        std::atomic<bool> ended = false;
        std::thread ending([&] {
            pool.reset();
            ended = true;
        });
        const bool endedWhileHeld = QTest::qWaitFor([&] { return ended.load(); });
        syncs.release();
        ending.join();
        QVERIFY2(endedWhileHeld, "the pool's end waited for a checkpoint under way");

        SqlPool reopened(path, SqlPool::Configuration());
        QCOMPARE(reopened.read([](SqlConnection &db) {
            return db.queryText(QStringLiteral("SELECT count(*) FROM t"));
        }),
            QStringLiteral("1200"));
    }

    // Readers that overlap without a break never let the log start again by itself; a
    // writer committing batch after batch beside them, ten times the limit in all,
    // keeps it within its limit and a batch, and every row is there.
    void theLogStaysWithinItsLimitBesideOverlappingReaders()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("log.sqlite"));
        // Long enough that the readers always finish within it, however loaded.
        SqlPool pool(path, boundedLog(60000));
        createTable(pool);
        ReaderRelay relay(pool, 3);
        QTRY_VERIFY(relay.reads() > 3);
        const qint64 largest = writeBatches(pool, path, 10 * kLogLimit);
        const quint64 reads = relay.reads();
        relay.stop();
        QCOMPARE(relay.failure(), QString());
        QVERIFY2(largest <= kLogLimit + kLogMargin,
            qPrintable(QStringLiteral("the log grew to %1 bytes (%2 reads beside it)")
                           .arg(largest)
                           .arg(reads)));
        QCOMPARE(pool.read([](SqlConnection &c) {
            return c.queryText(QStringLiteral("SELECT count(*) FROM t"));
        }),
            QString::number(10 * kLogLimit / kBatchBytes));
    }

    // A read that outstays the wait holds the writer up no longer: the log grows past
    // its limit meanwhile, and once the read has ended it is started again and cut back.
    void aReadThatStaysHoldsTheWriterUpOnlyForTheWait()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("log.sqlite"));
        SqlPool pool(path, boundedLog(1));
        createTable(pool);
        {
            HeldRead held(pool);
            QVERIFY(writeBatches(pool, path, 3 * kLogLimit) > kLogLimit + kLogMargin);
        }
        writeBatches(pool, path, 3 * kLogLimit);
        QVERIFY2(logSize(path) <= kLogLimit + kLogMargin,
            qPrintable(QStringLiteral("the log holds %1 bytes").arg(logSize(path))));
    }

    // Another connection holding the write lock for a moment (as a checkpoint that starts
    // the log again does) delays a write, which then goes through.
    void aWriteWaitsOutALockHeldForAMoment()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("held.sqlite"));
        HeldSyncs files;
        SqlPool pool(path, SqlPool::Configuration());
        createTable(pool);
        sqlite3 *other = nullptr;
        QCOMPARE(sqlite3_open(qPrintable(path), &other), SQLITE_OK);
        QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        const int refusedBefore = files.refusedLocks();
        QString failure;
        std::thread writing([&] {
            try {
                pool.write([](SqlConnection &c) {
                    c.execute(QStringLiteral("INSERT INTO t VALUES (x'00')"));
                });
            } catch (const std::exception &error) {
                failure = QString::fromUtf8(error.what());
            }
        });
        // The write found the lock taken before it is let go.
        QTRY_VERIFY(files.refusedLocks() > refusedBefore);
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
        writing.join();
        sqlite3_close(other);
        QCOMPARE(failure, QString());
        QCOMPARE(pool.read([](SqlConnection &c) {
            return c.queryText(QStringLiteral("SELECT count(*) FROM t"));
        }),
            QStringLiteral("1"));
    }

    // Quitting while a commit waits for a read to end: once checkpoints stop, the commit
    // returns without waiting any longer.
    void stoppingCheckpointsEndsACommitsWaitForReaders()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("log.sqlite"));
        HeldSyncs files;
        // A wait far beyond the test's lifetime.
        SqlPool pool(path, boundedLog(3600 * 1000));
        createTable(pool);
        HeldRead held(pool);
        const int refusedBefore = files.refusedLocks();
        std::atomic<bool> committed = false;
        std::atomic<bool> returned = false;
        std::thread writing([&] {
            pool.write([&](SqlConnection &c) {
                c.execute(
                    QStringLiteral("INSERT INTO t VALUES (randomblob(%1))").arg(2 * kLogLimit));
                committed = true;
            });
            returned = true;
        });
        QTRY_VERIFY(committed);
        // The checkpoint waits for the held read.
        QTRY_VERIFY(files.refusedLocks() > refusedBefore);
        pool.stopCheckpoints();
        const bool ended = QTest::qWaitFor([&] { return returned.load(); });
        held.release();
        writing.join();
        QVERIFY2(ended, "the commit still waited for the read after checkpoints stopped");
    }

    void aReaderKeepsWithinItsStatedMemory_data()
    {
        QTest::addColumn<bool>("lowered");
        QTest::newRow("the interface's reads") << false;
        QTest::newRow("background work") << true;
    }
    void aReaderKeepsWithinItsStatedMemory()
    {
        QFETCH(bool, lowered);
        auto db = test::temporaryDatabase();
        SqlPool::AllowGuiThread seeding;
        // A file several times larger than what a reader may keep, all of it in the file.
        const qint64 fileBytes
            = 3 * (FolbyDatabase::readerCacheBytes + FolbyDatabase::readerMapBytes);
        db->writer().write([&](SqlConnection &c) {
            c.execute(QStringLiteral("CREATE TABLE filler(b BLOB)"));
            for (qint64 written = 0; written < fileBytes; written += 256 * 1024)
                c.execute(QStringLiteral("INSERT INTO filler VALUES (randomblob(256 * 1024))"));
        });
        db->writer().withWriter(
            [](SqlConnection &c) { c.execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")); });
        int cacheUsed = -1;
        int pageSize = 0;
        std::thread thread([&] {
            if (lowered)
                lowerThisThread();
            db->writer().read([&](SqlConnection &c) {
                QVERIFY(
                    c.queryText(QStringLiteral("SELECT sum(length(b)) FROM filler")).toLongLong()
                    >= fileBytes);
                pageSize = c.queryText(QStringLiteral("PRAGMA page_size")).toInt();
                QCOMPARE(c.queryText(QStringLiteral("PRAGMA cache_size")).toLongLong(),
                    -FolbyDatabase::readerCacheBytes / 1024);
                int highest = 0;
                sqlite3_db_status(c.handle(), SQLITE_DBSTATUS_CACHE_USED, &cacheUsed, &highest, 0);
            });
        });
        thread.join();
        // A page or two in use may stand beyond the cache's limit while it is read.
        QVERIFY2(
            cacheUsed >= 0 && cacheUsed <= FolbyDatabase::readerCacheBytes + 2 * (pageSize + 1024),
            qPrintable(QStringLiteral("%1 bytes cached").arg(cacheUsed)));
        const FileMaps maps = mapsOf(db->path());
        QVERIFY(maps.count >= 0 && maps.bytes <= (lowered ? 0 : FolbyDatabase::readerMapBytes));
    }

    // Between reads a reader keeps the pages of a short read, for the next one, but
    // gives back the cache of a long scan rather than hold it while it waits.
    void aReaderKeepsOnlyAShortReadsPagesBetweenReads_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("keepsPages");
        QTest::newRow("a scan of the whole file")
            << u"SELECT sum(length(b || x'00')) FROM filler"_s << false;
        QTest::newRow("one row") << u"SELECT length(b) FROM filler WHERE rowid = 1"_s << true;
    }
    void aReaderKeepsOnlyAShortReadsPagesBetweenReads()
    {
        QFETCH(QString, sql);
        QFETCH(bool, keepsPages);
        auto db = test::temporaryDatabase();
        SqlPool::AllowGuiThread seeding;
        const qint64 fileBytes = 2 * FolbyDatabase::readerCacheBytes;
        db->writer().write([&](SqlConnection &c) {
            c.execute(u"CREATE TABLE filler(b BLOB)"_s);
            for (qint64 written = 0; written < fileBytes; written += 256 * 1024)
                c.execute(u"INSERT INTO filler VALUES (randomblob(256 * 1024))"_s);
        });
        db->writer().withWriter(
            [](SqlConnection &c) { c.execute(u"PRAGMA wal_checkpoint(TRUNCATE)"_s); });
        const auto cacheUsed = [](SqlConnection &c) {
            int used = -1;
            int highest = 0;
            sqlite3_db_status(c.handle(), SQLITE_DBSTATUS_CACHE_USED, &used, &highest, 0);
            return qint64(used);
        };
        qint64 afterRead = -1;
        qint64 atNextRead = -1;
        // One thread, one read after the other: the second read gets the same reader,
        // and no commit comes between them to empty its cache.
        std::thread thread([&] {
            db->writer().read([&](SqlConnection &c) {
                c.queryText(sql);
                afterRead = cacheUsed(c);
            });
            db->writer().read([&](SqlConnection &c) { atNextRead = cacheUsed(c); });
        });
        thread.join();
        QVERIFY(afterRead > 0);
        if (keepsPages) {
            QCOMPARE(atNextRead, afterRead);
        } else {
            QVERIFY2(afterRead > FolbyDatabase::readerKeptCacheBytes,
                qPrintable(u"the scan cached only %1 bytes"_s.arg(afterRead)));
            QVERIFY2(atNextRead <= FolbyDatabase::readerKeptCacheBytes,
                qPrintable(u"%1 bytes kept"_s.arg(atNextRead)));
        }
    }

private:
    bool m_wasChecking = false;
};

QTEST_MAIN(TestSqlThreads)
#include "tst_sqlthreads.moc"
