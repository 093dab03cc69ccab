/*
 * Runs a whole Engine against temporary directories and a real database, from choosing the trash
 * to adding roots, crawling, pausing and quitting. Tests that build an Engine point FOLBY_DATA_DIR
 * at a TempTree first, because the database path is looked up through DataDirectory at that
 * moment. Engine calls answer with futures, which a test waits on, or inspects while a CrawlGate
 * or HeldReads keeps a crawl or a read from finishing. Results are read back from the database,
 * the roots and their cached paths, and the event hub, where takeAll() empties the queue so that a
 * later check sees just newer events.
 */
#include "FolbyCore/DataDirectory.h"
#include "FolbyCore/EnrichState.h"
#include "FolbyEngine/CleanupScanner.h"
#include "FolbyEngine/DuplicateFinder.h"
#include "FolbyEngine/Engine.h"
#include "FolbyEngine/Enricher.h"
#include "FolbyEngine/EventHub.h"
#include "FolbyEngine/FileActions/FileActions.h"
#include "FolbyEngine/Indexer.h"
#include "FolbyEngine/RootPathCache.h"
#include "FolbyEngine/SearchEngine.h"
#include "FolbyPlatform/FolderTrash.h"
#include "FolbyPlatform/SystemTrash.h"
#include "FolbyStore/FolbyDatabase.h"
#include "tests/support/CrawlGate.h"
#include "tests/support/Environment.h"
#include "tests/support/FileFixture.h"
#include "tests/support/HeldReads.h"
#include "tests/support/TempTree.h"

#include <QtTest>

#include <atomic>
#include <thread>

using namespace folby;
using folby::test::CrawlGate;
using folby::test::ScopedEnvironment;
using folby::test::TempTree;

namespace {

bool hasEvent(const QList<EngineEvent> &events, EngineEvent::Kind kind)
{
    return std::any_of(
        events.begin(), events.end(), [kind](const EngineEvent &e) { return e.kind() == kind; });
}

// The cast gives a plain int, so QCOMPARE can set the result against a literal such as 1; it wants
// both sides to have the same type.
int count(const QList<EngineEvent> &events, EngineEvent::Kind kind)
{
    return int(std::count_if(
        events.begin(), events.end(), [kind](const EngineEvent &e) { return e.kind() == kind; }));
}

} // namespace

class TestEngine : public QObject
{
    Q_OBJECT
private slots:
    // The folder trash needs both variables. With FOLBY_FAKE_TRASH alone the system trash must
    // still be chosen, otherwise a stray setting would divert a normal run's files into a folder.
    void defaultTrash_data()
    {
        QTest::addColumn<bool>("scratch");
        QTest::addColumn<bool>("fakeTrash");
        QTest::addColumn<bool>("folderTrash");
        QTest::newRow("scratch run with FOLBY_FAKE_TRASH") << true << true << true;
        QTest::newRow("scratch run without") << true << false << false;
        QTest::newRow("FOLBY_FAKE_TRASH alone") << false << true << false;
    }
    void defaultTrash()
    {
        QFETCH(bool, scratch);
        QFETCH(bool, fakeTrash);
        QFETCH(bool, folderTrash);
        TempTree tree;
        // The rows marked false count on nullopt leaving the variable unset, as the machine's own
        // environment could otherwise decide the result.
        ScopedEnvironment data(
            "FOLBY_DATA_DIR", scratch ? std::optional<QString>(tree.root()) : std::nullopt);
        ScopedEnvironment fake(
            "FOLBY_FAKE_TRASH", fakeTrash ? std::optional<QString>(QString()) : std::nullopt);
        const std::shared_ptr<TrashBackend> trash = Engine::defaultTrash();
        if (folderTrash) {
            // The cast gives null for any other backend, and QVERIFY then returns before
            // directory() is called on it.
            auto *folder = dynamic_cast<FolderTrash *>(trash.get());
            QVERIFY(folder);
            QCOMPARE(folder->directory(), tree.root() + QStringLiteral("/FakeTrash"));
        } else {
            QVERIFY(dynamic_cast<SystemTrash *>(trash.get()));
        }
    }

    void constructionPreparesTheLibraryOrThrows()
    {
        TempTree tree;
        // Neither "new" nor "data" exists yet, so construction has to create the whole path before
        // the thumbnails folder and the database can stand in it.
        ScopedEnvironment data("FOLBY_DATA_DIR", tree.path(QStringLiteral("new/data")));
        {
            Engine engine(DataDirectory::database(),
                std::make_shared<FolderTrash>(tree.path(QStringLiteral("trash"))));
            QVERIFY(QFileInfo(DataDirectory::thumbnails()).isDir());
            QVERIFY(QFileInfo::exists(DataDirectory::database()));
            QVERIFY(engine.roots().isEmpty());
            QVERIFY(engine.rootPaths().paths().isEmpty());
            QCOMPARE(engine.search().home(), DataDirectory::home());
            // The cards do not depend on content: seven are there with no root and no file, so
            // adding or dropping a card means changing this number.
            QCOMPARE(engine.cleanup().cards().size(), 7);
            QVERIFY(engine.duplicates().exactGroups().isEmpty());
        }
        // A database that cannot be opened ends construction with its error.
        const QString blocker = tree.write(QStringLiteral("blocker"), "x");
        // The blocker is a regular file, so no path below it can be opened or created, whatever
        // rights the test runs with.
        QVERIFY_THROWS_EXCEPTION(Error,
            Engine(blocker + QStringLiteral("/Folby.sqlite"),
                std::make_shared<FolderTrash>(tree.path(QStringLiteral("trash")))));
    }

    // A failed read of the roots is logged and keeps the list read before; the next
    // file action reads again. Never an empty list that refuses every action unsaid.
    void rootCacheOutlivesAFailedRead()
    {
        TempTree tree;
        ScopedEnvironment data("FOLBY_DATA_DIR", tree.path(QStringLiteral("data")));
        const QString real = tree.mkdir(QStringLiteral("Documents"));
        Engine engine(DataDirectory::database(),
            std::make_shared<FolderTrash>(tree.path(QStringLiteral("trash"))));
        engine.addRoots({ real }, QStringLiteral("folder")).waitForFinished();
        // This good read fills the cache. Without it the failed read further down would have no
        // earlier list to keep.
        QCOMPARE(engine.rootPaths().paths(), QStringList { real });
        // Renaming the table makes a read of the roots fail in SQL while the rows stay whole, so
        // renaming it back restores the same root. The names are put into the text because SQLite
        // binds values, not table names.
        const auto rename = [&](const char *from, const char *to) {
            engine.db().writer().write([&](SqlConnection &db) {
                db.execute(QStringLiteral("ALTER TABLE %1 RENAME TO %2")
                               .arg(QLatin1String(from), QLatin1String(to)));
            });
        };
        rename("roots", "roots_elsewhere");
        // Has to come before refreshRoots(): it applies to messages still to be logged, and the
        // test fails if the warning never appears.
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(QStringLiteral("Couldn't read the roots for the file actions")));
        engine.refreshRoots();
        // The table must be back before the trash call below, because a file action reads the
        // roots again and would meet the same failure.
        rename("roots_elsewhere", "roots");
        QCOMPARE(engine.rootPaths().paths(), QStringList { real });

        // The file-action service still acts within the root.
        const QString file = tree.write(QStringLiteral("Documents/a.txt"), "a");
        const FileItem item = test::recordOf(file, 0);
        const ActionOutcome outcome
            = engine.actions().trash({ item }, QStringLiteral("t"), QStringLiteral("you")).result();
        QCOMPARE(outcome.done, 1);
    }

    void rootsAndTheirCache()
    {
        TempTree tree;
        ScopedEnvironment data("FOLBY_DATA_DIR", tree.path(QStringLiteral("data")));
        const QString real = tree.mkdir(QStringLiteral("Documents"));
        QVERIFY(QFile::link(real, tree.path(QStringLiteral("Docs link"))));
        Engine engine(DataDirectory::database(),
            std::make_shared<FolderTrash>(tree.path(QStringLiteral("trash"))));

        // An empty list still gives a future that finishes, and it adds no root.
        engine.addRoots({}, QStringLiteral("folder")).waitForFinished();
        QVERIFY(engine.roots().isEmpty());

        // The link comes first in the list, so the check on the path below shows that the stored
        // root is the resolved folder and not simply the first path given.
        engine.addRoots({ tree.path(QStringLiteral("Docs link")), real }, QStringLiteral("folder"))
            .waitForFinished();
        const QList<IndexRoot> roots = engine.roots();
        QCOMPARE(roots.size(), 1); // the link and the folder are one root
        QCOMPARE(roots.first().path, real);
        QCOMPARE(roots.first().kind, QStringLiteral("folder"));
        QCOMPARE(engine.rootPaths().paths(), QStringList { real }); // before any crawl

        // The file-action service sees the new root at once.
        const QString file = tree.write(QStringLiteral("Documents/a.txt"), "a");
        const FileItem item = test::recordOf(file, 0);
        const ActionOutcome outcome
            = engine.actions().trash({ item }, QStringLiteral("t"), QStringLiteral("you")).result();
        QCOMPARE(outcome.done, 1);
        QVERIFY(QFile::exists(tree.path(QStringLiteral("trash/a.txt"))));

        // Drops the events of the adding and the trashing, so the LibraryChanged found below must
        // come from the removal.
        engine.events().takeAll();
        engine.removeRoot(*roots.first().id).waitForFinished();
        QVERIFY(engine.roots().isEmpty());
        QVERIFY(engine.rootPaths().paths().isEmpty());
        QVERIFY(hasEvent(engine.events().takeAll(), EngineEvent::Kind::LibraryChanged));
    }

    void startRecoversThenIndexes()
    {
        TempTree tree;
        ScopedEnvironment data("FOLBY_DATA_DIR", tree.path(QStringLiteral("data")));
        const QString folder = tree.mkdir(QStringLiteral("Desktop"));
        const QString file = tree.write(QStringLiteral("Desktop/note.txt"), "note");
        Engine engine(DataDirectory::database(),
            std::make_shared<FolderTrash>(tree.path(QStringLiteral("trash"))));
        engine.addRoots({ folder }, QStringLiteral("folder")).waitForFinished();
        // The batch is begun but its action is never carried out, which is the state a process
        // leaves when it ends halfway. The file is still in its place, so start() settles the item
        // as skipped and then indexes the file like any other.
        const BegunBatch begun = engine.db().beginBatch(QStringLiteral("trash"),
            QStringLiteral("t"), QStringLiteral("you"), { { QStringLiteral("trash"), file, 4 } });

        engine.start().waitForFinished();
        QCOMPARE(engine.db().items(begun.batch).first().status, ActionItem::Status::skipped);
        QVERIFY(engine.db().file(file));
        const QList<EngineEvent> events = engine.events().takeAll();
        QVERIFY(hasEvent(events, EngineEvent::Kind::IndexFinished));
        // One setPaused() has to reach the crawler and the enricher alike, so both flags are
        // checked in both directions once its future has finished.
        engine.setPaused(true).waitForFinished();
        QVERIFY(engine.indexer().isPaused() && engine.enricher().isPaused());
        engine.setPaused(false).waitForFinished();
        QVERIFY(!engine.indexer().isPaused() && !engine.enricher().isPaused());
    }

    // Pausing, adding and removing roots and a second start are served while a crawl
    // is held in progress; only one indexing run happens.
    void operationsDuringALongCrawl()
    {
        TempTree tree;
        ScopedEnvironment data("FOLBY_DATA_DIR", tree.path(QStringLiteral("data")));
        const QString folder = tree.mkdir(QStringLiteral("Documents"));
        tree.write(QStringLiteral("Documents/a.txt"), "a");
        tree.write(QStringLiteral("Documents/b.jpg"), "b");
        const QString other = tree.mkdir(QStringLiteral("Other"));
        CrawlGate gate;
        Engine engine(DataDirectory::database(),
            std::make_shared<FolderTrash>(tree.path(QStringLiteral("trash"))), gate.options());
        engine.addRoots({ folder }, QStringLiteral("folder")).waitForFinished();

        // The future is kept and not waited on: the crawl stops at the gate, so a wait here would
        // block before gate.release() could be reached.
        QFuture<void> started = engine.start();
        // Once entered() is 1 the crawl is inside the gate, so the calls below meet a run in
        // progress and not one that has yet to begin.
        QTRY_COMPARE(gate.entered(), 1);
        QVERIFY(engine.isStarting());

        // Each of these finishes while the crawl is held.
        QVERIFY(engine.setPaused(true).isFinished());
        QVERIFY(engine.enricher().isPaused() && engine.indexer().isPaused());
        QFuture<void> again = engine.start();
        QVERIFY(again.isFinished()); // refused, not queued
        QFuture<void> added = engine.addRoots({ other }, QStringLiteral("folder"));
        // Adding and removing are given time to finish, unlike the pause and the refused start,
        // whose futures had to be finished on return.
        QTRY_VERIFY(added.isFinished());
        // The cached paths follow a change of roots during the crawl too. They keep the order of
        // adding, and roots().last() below relies on the same order to pick the Other folder.
        QCOMPARE(engine.rootPaths().paths(), (QStringList { folder, other }));
        QFuture<void> removed = engine.removeRoot(*engine.roots().last().id);
        QTRY_VERIFY(removed.isFinished());
        QCOMPARE(engine.rootPaths().paths(), QStringList { folder });
        QVERIFY(!started.isFinished());

        gate.release();
        QTRY_VERIFY(started.isFinished());
        QVERIFY(!engine.isStarting());
        // A single IndexFinished shows that the refused start left no second run behind. takeAll()
        // also clears it, so the count after the restart begins from zero.
        QCOMPARE(count(engine.events().takeAll(), EngineEvent::Kind::IndexFinished), 1);
        // Both files of Documents are recorded although the pause came in the middle of the crawl:
        // pausing does not drop what a running crawl has found.
        QCOMPARE(engine.db().totalCount(), qint64(2));
        // Paused before any batch: the enricher has not touched the new files.
        QCOMPARE(engine.db().pendingFacts(10).size(), 2);

        // Once the run is over, a start runs again.
        engine.setPaused(false);
        engine.start().waitForFinished();
        QCOMPARE(count(engine.events().takeAll(), EngineEvent::Kind::IndexFinished), 1);
    }

    // Removing the root being crawled cancels its crawl: no rows of it remain.
    void removingTheRootBeingCrawled()
    {
        TempTree tree;
        ScopedEnvironment data("FOLBY_DATA_DIR", tree.path(QStringLiteral("data")));
        const QString folder = tree.mkdir(QStringLiteral("Documents"));
        for (int i = 0; i < 20; ++i)
            tree.write(QStringLiteral("Documents/f%1.txt").arg(i), "x");
        CrawlGate gate;
        Engine engine(DataDirectory::database(),
            std::make_shared<FolderTrash>(tree.path(QStringLiteral("trash"))), gate.options());
        engine.addRoots({ folder }, QStringLiteral("folder")).waitForFinished();
        QFuture<void> started = engine.start();
        // The removal has to meet a held crawl. After a finished one the test would cover just the
        // deletion of stored rows.
        QTRY_COMPARE(gate.entered(), 1);
        engine.removeRoot(*engine.roots().first().id).waitForFinished();
        // The gate is never released in this test, so the run can end here through cancellation
        // alone.
        QTRY_VERIFY(started.isFinished());
        QCOMPARE(gate.cancelled(), 1);
        QVERIFY(engine.roots().isEmpty());
        QCOMPARE(engine.db().totalCount(), qint64(0));
        QVERIFY(engine.indexer().watchedRoots().isEmpty());
    }

    // Quitting in the middle of a crawl: the engine cancels it rather than waiting for
    // it. The bound is generous; it catches a hang, not a slow machine.
    void destroyingMidCrawlReturns()
    {
        TempTree tree;
        ScopedEnvironment data("FOLBY_DATA_DIR", tree.path(QStringLiteral("data")));
        const QString folder = tree.mkdir(QStringLiteral("Documents"));
        tree.write(QStringLiteral("Documents/a.txt"), "a");
        CrawlGate gate;
        auto engine = std::make_unique<Engine>(DataDirectory::database(),
            std::make_shared<FolderTrash>(tree.path(QStringLiteral("trash"))), gate.options());
        engine->addRoots({ folder }, QStringLiteral("folder")).waitForFinished();
        QFuture<void> started = engine->start();
        QTRY_COMPARE(gate.entered(), 1);

        // The flags are shared with the detached thread, so they stay valid there even if a
        // timeout ends the test function first.
        auto destroyed = std::make_shared<std::atomic<bool>>(false);
        auto startSettled = std::make_shared<std::atomic<bool>>(false);
        // The engine is destroyed on a detached thread so that a destructor that hangs shows up as
        // a timeout. On the test's own thread, or with a join, it would hang the whole run.
        std::thread([engine = std::move(engine), destroyed, startSettled, started]() mutable {
            engine.reset();
            // The unfinished start is cancelled with the engine, not left to finish later.
            *startSettled = started.isFinished() && started.isCanceled();
            *destroyed = true;
        }).detach();
        QTRY_VERIFY_WITH_TIMEOUT(destroyed->load(), 10000);
        QCOMPARE(gate.cancelled(), 1);
        // Can be read without another wait: the thread writes startSettled before destroyed, so
        // whoever sees destroyed as true also sees the final value here.
        QVERIFY(startSettled->load());
    }

    // Quitting never waits on the disk's syncs: the log is not checkpointed on the way
    // out, after a crawl or in the middle of one. It stays beside the file, and nothing
    // committed is lost: the next open takes it in.
    void quittingLeavesTheLogUnchecked_data()
    {
        QTest::addColumn<bool>("midCrawl");
        QTest::newRow("after a crawl") << false;
        QTest::newRow("in the middle of a crawl") << true;
    }

    void quittingLeavesTheLogUnchecked()
    {
        QFETCH(bool, midCrawl);
        TempTree tree;
        ScopedEnvironment data("FOLBY_DATA_DIR", tree.path(QStringLiteral("data")));
        const QString folder = tree.mkdir(QStringLiteral("Documents"));
        for (int i = 0; i < 50; ++i)
            tree.write(QStringLiteral("Documents/note%1.txt").arg(i), "note");
        const auto trash
            = [&] { return std::make_shared<FolderTrash>(tree.path(QStringLiteral("trash"))); };
        {
            // This run commits the fifty notes, and the end of the scope is the quit after a
            // finished crawl. The second row adds a quit with a held crawl on the same database.
            Engine engine(DataDirectory::database(), trash());
            engine.addRoots({ folder }, QStringLiteral("folder")).waitForFinished();
            engine.start().waitForFinished();
        }
        if (midCrawl) {
            // Declared before the engine so that it outlives it: locals are destroyed in reverse
            // order, and the engine's destructor still has a crawl at this gate to cancel.
            CrawlGate gate;
            Engine engine(DataDirectory::database(), trash(), gate.options());
            QFuture<void> started = engine.start();
            QTRY_COMPARE(gate.entered(), 1);
        }
        // SQLite keeps its write-ahead log beside the database, under the same name with -wal
        // added. The check comes before the reopening below, because a new connection may itself
        // merge the log and remove it.
        const QFileInfo log(DataDirectory::database() + QStringLiteral("-wal"));
        QVERIFY2(log.exists() && log.size() > 0, "the log was checkpointed on quitting");
        FolbyDatabase reopened(DataDirectory::database());
        QVERIFY(reopened.totalCount() >= 50);
    }

    // Quitting never waits on a read that the disk holds up (a read once issued cannot
    // be ended): the enricher's read of a file's content leaves the file's result
    // unwritten, a crawl's listing leaves what the walk found unwritten, and the next
    // start reads the file again.
    void quittingLeavesAHeldReadBehind_data()
    {
        QTest::addColumn<bool>("listings");
        QTest::addColumn<QString>("held"); // the read that waits, below the folder
        QTest::newRow("a file's content") << false << QStringLiteral("notes.txt");
        QTest::newRow("a crawl's listing of the folder") << true << QString();
    }

    void quittingLeavesAHeldReadBehind()
    {
        QFETCH(bool, listings);
        QFETCH(QString, held);
        TempTree tree;
        ScopedEnvironment data("FOLBY_DATA_DIR", tree.path(QStringLiteral("data")));
        tree.write(QStringLiteral("source/notes.txt"), "card 4111 1111 1111 1111\n");
        // From here on the engine is given the paths of this mount, since a read of the source
        // folder itself would not be held. Where the mount cannot be made the test is skipped, not
        // failed.
        test::HeldReads disk(tree.path(QStringLiteral("source")));
        if (!disk.isMounted())
            QSKIP(qPrintable(disk.skipReason()));
        const auto trash
            = [&] { return std::make_shared<FolderTrash>(tree.path(QStringLiteral("trash"))); };
        const QString notes = disk.path(QStringLiteral("notes.txt"));

        // The hold is set before the engine exists, so the first matching read cannot slip past
        // it.
        if (listings)
            disk.holdListings();
        else
            disk.holdContents();
        auto engine = std::make_unique<Engine>(DataDirectory::database(), trash());
        engine->addRoots({ disk.root() }, QStringLiteral("folder")).waitForFinished();
        engine->start();
        // Quitting begins only when the chosen read is known to be waiting; an earlier quit could
        // end before any read was issued.
        QTRY_VERIFY_WITH_TIMEOUT(disk.isHolding(held), 60000);
        auto destroyed = std::make_shared<std::atomic<bool>>(false);
        std::thread([engine = std::move(engine), destroyed]() mutable {
            engine.reset();
            *destroyed = true;
        }).detach();
        // The bound catches a quit that waits for the read, not a slow machine.
        const bool quitWhileHeld = QTest::qWaitFor([&] { return destroyed->load(); }, 20000);
        // Looked up while the read is still held, so it shows what quitting left and not what a
        // late answer might add.
        const std::optional<FileItem> left = FolbyDatabase(DataDirectory::database()).file(notes);
        // Released before the verdict, because a failing QVERIFY2 returns at once and would leave
        // the read waiting. quitWhileHeld keeps the answer until then.
        disk.release();
        QTRY_VERIFY_WITH_TIMEOUT(destroyed->load(), 60000);
        QVERIFY2(quitWhileHeld, "quitting waited for a read the disk held");
        // With the listing held the walk wrote nothing, so there is no row. With the content held
        // the crawl had already stored the row, and its pending state is what makes the next start
        // take the file up again.
        if (listings) {
            QVERIFY(!left);
        } else {
            QVERIFY(left);
            QCOMPARE(left->sensitiveState, qint64(EnrichState::pending));
        }

        Engine again(DataDirectory::database(), trash());
        again.start().waitForFinished();
        QVERIFY(again.db().file(notes));
        // The end of start() is not taken to mean the end of enrichment, so the state is polled
        // until the scan of the content is done.
        QTRY_VERIFY_WITH_TIMEOUT(
            again.db().file(notes)->sensitiveState == qint64(EnrichState::done), 60000);
        // The file holds a card number, so a finding here proves that its content was read and not
        // merely marked as done.
        QVERIFY(!again.db().file(notes)->sensitive().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestEngine)
#include "tst_engine.moc"
