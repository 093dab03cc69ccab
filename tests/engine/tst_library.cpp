/*
 * Checks that Library's asynchronous reads give the same answers as the store, search engine,
 * cleanup scanner and duplicate finder called directly. Before each test, init() fills a new
 * temporary database and builds those helpers and the Library over it; cleanup() takes them down
 * in reverse. The other tests cover what the futures add: running on another thread, carrying an
 * error to the waiter, stopping a long read on cancel, and ending reads when the Library is
 * destroyed.
 */
#include "FolbyEngine/CleanupScanner.h"
#include "FolbyEngine/DuplicateFinder.h"
#include "FolbyEngine/Library.h"
#include "FolbyEngine/SearchEngine.h"
#include "FolbyStore/FolbyDatabase.h"
#include "FolbyStore/Sql/DatabaseError.h"

#include "tests/support/TempDatabase.h"

#include <QtTest>

#include <atomic>

using namespace folby;
using namespace Qt::StringLiterals;

namespace {

// Serves as the root in the database, the home given to the search engine and scanner, and the
// prefix of the file paths, so these agree.
const QString home = u"/home/tester"_s;

// Blocks until the read is done. An exception thrown by the read is rethrown here, on the waiting
// thread.
template <typename T> T resultOf(QFuture<T> future)
{
    future.waitForFinished();
    return future.result();
}

// Fixed at noon UTC, so the fixture does not depend on the machine's time zone.
QDateTime utc(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(12, 0), Qt::UTC); }

// A read that counts for many minutes; `started` is set once it runs.
QFuture<QString> endlessRead(Library &library, std::atomic_bool &started)
{
    // The flag is captured by reference and must outlive the read.
    return library.read<QString>([&started](const FolbyDatabase &db) {
        return db.writer().read([&started](SqlConnection &c) {
            // Set inside the connection callback, so a caller that sees it knows the read already
            // has its connection and is about to run the query.
            started = true;
            return c.queryText(u"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 "
                               "FROM c LIMIT 4000000000) SELECT count(*) FROM c"_s);
        });
    });
}

} // namespace

class TestLibrary : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and cleanup() after it, so the tests do not
    // see each other's changes.
    void init()
    {
        m_db = test::temporaryDatabase();
        m_search = std::make_unique<SearchEngine>(*m_db, home);
        m_cleanup = std::make_unique<CleanupScanner>(*m_db, home);
        m_duplicates = std::make_unique<DuplicateFinder>(*m_db);
        // Library is given the other four objects, so they are built first.
        m_library = std::make_unique<Library>(*m_db, *m_search, *m_cleanup, *m_duplicates);

        // The file records carry the root's id, so the root has to exist before the lambda below
        // is used.
        m_root = *m_db->addRoot(home, u"local"_s, u"folder"_s).id;
        auto file = [&](const QString &path, qint64 size, const QDateTime &modified,
                        bool screenshot = false) {
            return FileItem(std::nullopt, m_root, u"local"_s, home + path, 1, size, std::nullopt,
                modified, std::nullopt, std::nullopt, false, screenshot, false, 0);
        };
        QList<FileItem> files;
        // Sizes run from 1000 to 1029. The day wraps after 28, so i = 28 falls on 1 January like i
        // = 0, and i = 29 on 2 January like i = 1, giving two pairs with equal dates.
        for (int i = 0; i < 30; ++i)
            files.append(
                file(u"/Documents/report %1.pdf"_s.arg(i), 1000 + i, utc(2024, 1, 1 + i % 28)));
        files.append(file(u"/Pictures/Screenshot from 2024.png"_s, 4000, utc(2024, 4, 2), true));
        files.append(file(u"/Downloads/big.mkv"_s, 2'000'000'000, utc(2020, 5, 1)));
        m_db->upsert(files);
        // The records were built without ids, so the id is read back after the upsert; the three
        // saves below need it.
        const qint64 shot = m_db->file(home + u"/Pictures/Screenshot from 2024.png"_s)->id.value();
        m_db->saveSensitive(shot, { SensitiveKind::password });
        m_db->saveNameSuggestion(shot, u"Receipt"_s);
        m_db->saveOCR(shot, u"a receipt"_s);
        m_db->recordSnapshot(u"2024-05-01"_s);
        QuerySpec pdfs;
        pdfs.kinds = { FileKind::pdf };
        m_db->saveSearch(u"Reports"_s, u"pdfs"_s, pdfs);
        // A batch with one item, finished as done, gives the batch and item reads something to
        // return.
        const BegunBatch batch = m_db->beginBatch(u"trash"_s, u"Moved 1 file to the Trash"_s,
            u"test"_s, { { u"trash"_s, home + u"/a"_s, 5 } });
        m_db->finishItem(
            batch.items.first(), ActionItem::Status::done, u"/t/a"_s, std::nullopt, true);
        m_batch = batch.batch;
    }

    void cleanup()
    {
        // Dropped first because it was built over the others. reset() on an empty pointer does
        // nothing, so a test may already have destroyed the Library.
        m_library.reset();
        m_duplicates.reset();
        m_cleanup.reset();
        m_search.reset();
        m_db.reset();
    }

    void readsMatchTheStore()
    {
        Library &library = *m_library;
        FolbyDatabase &db = *m_db;
        QuerySpec pdfs;
        pdfs.kinds = { FileKind::pdf };
        // The baseline comes straight from the engine. The limit of 1000 is well above the 30
        // matches, so the list is complete and can be sliced below.
        const auto all = m_search->run(pdfs, {}, 1000);
        QCOMPARE(all.size(), 30);

        // Skips 10 and takes 5: entries 10 to 14 of the 30, in the same order.
        QCOMPARE(resultOf(library.searchPage(pdfs, {}, 10, 5)), all.mid(10, 5));
        QCOMPARE(resultOf(library.searchCount(pdfs)), m_search->count(pdfs));
        // Only 20 of the 30 matches fit, so the length of the list cannot serve as the total.
        const SearchPage limited = resultOf(library.search(pdfs, {}, 20));
        QCOMPARE(limited.files, all.first(20));
        QCOMPARE(limited.total, m_search->count(pdfs)); // the limit was reached: counted
        const SearchPage whole = resultOf(library.search(pdfs, {}, 1000));
        QCOMPARE(whole.total, m_search->count(pdfs)); // added up from the list

        const qint64 id = *all.first().id;
        QCOMPARE(resultOf(library.file(id)), db.file(id));
        QCOMPARE(resultOf(library.file(all.first().path)), db.file(all.first().path));
        QCOMPARE(resultOf(library.file(-1)), std::nullopt);
        // An unknown id, a repeated one and no sorted order: the Library must treat them just as
        // the store does.
        const QList<qint64> ids { *all.at(3).id, -7, *all.at(1).id, *all.at(3).id };
        QCOMPARE(resultOf(library.files(ids)), db.files(ids));
        QCOMPARE(resultOf(library.folders(u"Documents"_s)), db.folders(u"Documents"_s));

        QCOMPARE(resultOf(library.roots()), db.roots());
        QCOMPARE(resultOf(library.savedSearches()), db.savedSearches());
        QCOMPARE(resultOf(library.snapshots(u"2024-01-01"_s)), db.snapshots(u"2024-01-01"_s));
        QCOMPARE(resultOf(library.batches(10)), db.batches(10));
        QCOMPARE(resultOf(library.items(m_batch)), db.items(m_batch));
        QCOMPARE(resultOf(library.trashedBytes(utc(2000, 1, 1))), db.trashedBytes(utc(2000, 1, 1)));
        QCOMPARE(resultOf(library.sensitiveFiles({ SensitiveKind::password })),
            db.sensitiveFiles({ SensitiveKind::password }));
        QCOMPARE(resultOf(library.nameSuggestions()), db.nameSuggestions());

        // The fixture marks one file as sensitive and suggests one name, hence the two literal
        // counts of 1.
        const LibraryStats stats = resultOf(library.statistics());
        QCOMPARE(stats.categories, db.categoryStats());
        QCOMPARE(stats.sources, db.sourceStats());
        QCOMPARE(stats.totalCount, db.totalCount());
        QCOMPARE(stats.sensitiveCount, 1);
        QCOMPARE(stats.nameSuggestionCount, 1);
        QCOMPARE(stats.enrichment, db.enrichmentProgress());
        QCOMPARE(stats.trashedBytesNotRestored, db.trashedBytesNotRestored());

        QCOMPARE(resultOf(library.cleanupCards()), m_cleanup->cards());
        QCOMPARE(resultOf(library.cleanupFiles(CleanupKind::largeFiles)),
            m_cleanup->files(CleanupKind::largeFiles));
        QCOMPARE(resultOf(library.exactGroups()), m_duplicates->exactGroups());
    }

    void readsRunOffTheWaitingThread()
    {
        // Even when the caller waits at once, the read runs on a pool thread.
        for (int i = 0; i < 20; ++i) {
            // Qt may run a queued task on the thread that waits for it when no pool thread has
            // picked it up yet. Waiting at once, twenty times over, gives that timing a chance to
            // occur.
            auto future = m_library->read<QThread *>([](const FolbyDatabase &db) {
                // Touches the store, so the thread reported is one that did a database read.
                db.roots();
                return QThread::currentThread();
            });
            QThread *ranOn = resultOf(future);
            QVERIFY(ranOn != QThread::currentThread());
        }
    }

    void aFailedReadCarriesTheStoreError()
    {
        auto future = m_library->read<QString>([](const FolbyDatabase &db) {
            return db.writer().read(
                [](SqlConnection &c) { return c.queryText(u"SELECT * FROM no_such_table"_s); });
        });
        // The query fails on the pool thread, and waiting rethrows the error here with its own
        // type, so callers can catch DatabaseError.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, future.waitForFinished());
        // A failed read still counts as finished, so code polling the future does not wait
        // forever.
        QVERIFY(future.isFinished());
    }

    void cancellingInterruptsALongRead()
    {
        std::atomic_bool started = false;
        auto endless = endlessRead(*m_library, started);
        // Cancelling earlier could hit a read that has not begun, and then nothing would be
        // interrupted.
        QTRY_VERIFY(started.load());
        endless.cancel();
        // Without the interruption the count would run for many minutes.
        QTRY_VERIFY_WITH_TIMEOUT(endless.isFinished(), 20000);
        // This turns true as soon as cancel() is called, so it proves nothing about the query
        // stopping; the wait on isFinished() does.
        QVERIFY(endless.isCanceled());
        // The reader it held serves the next read.
        QCOMPARE(resultOf(m_library->roots()), m_db->roots());
    }

    void destroyingTheLibraryEndsItsReads()
    {
        // Declared ahead of the future and still alive at the reset, since the running read writes
        // to it.
        std::atomic_bool started = false;
        auto endless = endlessRead(*m_library, started);
        QTRY_VERIFY(started.load());
        m_library.reset(); // returns only once the read has ended
        // Checked once, without retrying, so a read still winding down after reset() would fail
        // the test.
        QVERIFY(endless.isFinished());
    }

private:
    // Declared first and so destroyed last; the objects below are built on it.
    test::TempDatabase m_db;
    std::unique_ptr<SearchEngine> m_search;
    std::unique_ptr<CleanupScanner> m_cleanup;
    std::unique_ptr<DuplicateFinder> m_duplicates;
    std::unique_ptr<Library> m_library;
    qint64 m_root = 0;
    // The batch made by init(), kept so that a test can ask for its items.
    qint64 m_batch = 0;
};

QTEST_GUILESS_MAIN(TestLibrary)
#include "tst_library.moc"
