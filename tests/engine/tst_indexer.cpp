/*
 * Drives the indexer against real folders and a real database, then compares the stored rows and
 * published events with what is on disk. Changes reach it by three routes: a full run over the
 * roots, live file system events, or batches handed straight to applyEvents. Full runs and batches
 * are waited for through their futures. Live changes arrive later on their own, so those checks
 * poll the database until it agrees. Events are consumed as they are read from the hub, so a test
 * empties it before the step whose events it wants to count.
 */
#include "FolbyEngine/Debouncer.h"
#include "FolbyEngine/EventHub.h"
#include "FolbyEngine/FileActions/FileActions.h"
#include "FolbyEngine/Indexer.h"
#include "FolbyPlatform/FileFacts.h"
#include "FolbyPlatform/FolderTrash.h"
#include "FolbyPlatform/ProcFs.h"
#include "FolbyStore/FolbyDatabase.h"
#include "FolbyStore/Sql/SqlConnection.h"
#include "tests/support/CrawlGate.h"
#include "tests/support/TempDatabase.h"
#include "tests/support/TempTree.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QtTest>

#include <atomic>
#include <memory>

#include <unistd.h>

using namespace folby;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using Event = FsEventWatcher::Event;

namespace {

// One database, hub and indexer over a scratch tree, with short delays.
struct Fixture
{
    // The tree to be indexed and the data directory are separate scratch folders, so database or
    // trash files never turn up as changes in the tree under test.
    test::TempTree tree;
    test::TempTree data; // the data directory
    // Declared before the indexer, as are the hub and the counter, because the indexer is built on
    // references to them and its callback increments the counter through this fixture.
    test::TempDatabase db = test::temporaryDatabase();
    EventHub hub;
    // Counts calls of the new-files callback, not files: a run that finds two new files adds one.
    // It is atomic so that the callback may run on a thread other than the one reading it.
    std::atomic<int> newFiles = 0;
    std::unique_ptr<Indexer> indexer;

    // With a gate, the options start from the gate's own, so a test can hold a crawl at a chosen
    // moment. The assignments that follow apply in both cases and keep whatever else the gate has
    // set.
    explicit Fixture(test::CrawlGate *gate = nullptr)
    {
        Indexer::Options options = gate ? gate->options() : Indexer::Options();
        options.dataDir = data.root();
        // The short delays keep the polling checks well inside their timeouts. Tests that wait for
        // a change notice or for a crawl after a failed write depend on them.
        options.latency = 50ms;
        options.changeNotice = 50ms;
        options.writeRetryInterval = 200ms;
        indexer = std::make_unique<Indexer>(
            *db, hub, [this] { ++newFiles; }, options);
    }
    ~Fixture()
    {
        // The indexer goes first, while the database, hub and counter it uses still exist. The
        // folder must be read before the database is released, because the path comes from it, and
        // the folder is deleted only once the database is gone.
        indexer.reset();
        const QString folder = QFileInfo(db->path()).absolutePath();
        db.reset();
        QDir(folder).removeRecursively();
    }

    // Blocks until the root is stored, so the returned record already carries the id that callers
    // dereference. An empty path means the whole scratch tree. Adding a root does not crawl it
    // here; tests call indexAll or feed a batch for that.
    IndexRoot addRoot(const QString &path = {})
    {
        return indexer->addRoot(path.isEmpty() ? tree.root() : path, QStringLiteral("folder"))
            .result();
    }
    // Looks in the database and not on disk, so it tells what the indexer has committed. After a
    // live change it has to be polled, since the row follows the file with a delay.
    bool has(const QString &path) const { return db->file(path).has_value(); }
    // Takes the events out of the hub, so each one is seen by a single call. Calling it and
    // ignoring the result discards what earlier steps have published.
    QList<EngineEvent> drain() { return hub.takeAll(); }
    static int count(const QList<EngineEvent> &events, EngineEvent::Kind kind)
    {
        return int(std::count_if(events.begin(), events.end(),
            [kind](const EngineEvent &e) { return e.kind() == kind; }));
    }
    // Waits for a libraryChanged from the change notice.
    bool waitForChange()
    {
        return QTest::qWaitFor([&] {
            for (const EngineEvent &e : drain())
                if (e.kind() == EngineEvent::Kind::LibraryChanged)
                    return true;
            return false;
        });
    }
};

// The target need not exist, as symlink(2) stores it unchecked. The link path must be free, or the
// call fails, so tests remove the old file or folder first.
bool makeSymlink(const QString &target, const QString &link)
{
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData())
        == 0;
}

// Uses rename(2) directly, so that a file or a whole folder moves in one step and never by copying
// and deleting. It fails across file systems, so moves between two scratch trees need both on the
// same one.
bool move(const QString &from, const QString &to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace

// Each test builds its own Fixture, so rows, roots and events never carry over. The watch budget
// is the exception: it is static and shared by the whole process.
class TestIndexer : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this after every test function and every data row, also when a check has
    // failed and returned early. A budget lowered by one test would otherwise starve the watchers
    // of the next.
    void cleanup() { FsEventWatcher::resetWatchBudget(); }

    void indexAllCrawlsReportsAndWatches()
    {
        Fixture f;
        f.tree.write(QStringLiteral("a.txt"), "a");
        f.tree.write(QStringLiteral("docs/b.pdf"), "b");
        // This file sits in an excluded folder, which is why the finished event below reports 2
        // although three files are on disk.
        f.tree.write(QStringLiteral("node_modules/x/y.js"), "y");
        const IndexRoot root = f.addRoot();
        f.indexer->indexAll().waitForFinished();
        QVERIFY(!f.indexer->isIndexing());

        // Drained once and kept, because all the following checks look at the same list. The
        // finished event has to be the last one, after the change notice and any progress.
        const QList<EngineEvent> events = f.drain();
        QCOMPARE(Fixture::count(events, EngineEvent::Kind::IndexFinished), 1);
        QCOMPARE(events.last(), EngineEvent::indexFinished(2));
        QCOMPARE(Fixture::count(events, EngineEvent::Kind::LibraryChanged), 1);
        QVERIFY(Fixture::count(events, EngineEvent::Kind::Indexing) >= 1);
        // Progress names the root by its folder name alone, not by its full path.
        for (const EngineEvent &e : events)
            if (e.kind() == EngineEvent::Kind::Indexing)
                QCOMPARE(e.root(), QFileInfo(f.tree.root()).fileName());
        // Two new files, but one call: the callback fires for the run as a whole.
        QCOMPARE(f.newFiles.load(), 1);
        QCOMPARE(f.indexer->watchedRoots(), QList<qint64> { *root.id });
        QVERIFY(f.indexer->watchIssues().isEmpty());
        // The run stores the position in the event stream. Zero is accepted only if the watcher's
        // own counter is still at zero, when there is no later position to store.
        QVERIFY(f.db->roots().first().lastEventID > 0 || FsEventWatcher::currentEventId() == 0);
        // A run also leaves one snapshot filed under the day's key.
        QVERIFY(f.db->snapshots(Indexer::dayKey(QDate::currentDate())).size() == 1);

        // A second run crawls again, writes nothing, and keeps the watcher.
        f.indexer->indexAll().waitForFinished();
        const QList<EngineEvent> again = f.drain();
        // No row differs from the disk, so no change is announced, yet the run still reports its
        // total of 2. The callback count stays at 1 for the same reason.
        QCOMPARE(Fixture::count(again, EngineEvent::Kind::LibraryChanged), 0);
        QCOMPARE(again.last(), EngineEvent::indexFinished(2));
        QCOMPARE(f.newFiles.load(), 1);
        QCOMPARE(f.indexer->watchedRoots().size(), 1);
    }

    // Whoever hears that a run finished finds the indexer idle already when no other
    // full run is to come, so an indicator driven by the event never stays on.
    void finishedRunIsHeardIdle()
    {
        Fixture f;
        f.tree.write(QStringLiteral("a.txt"), "a");
        f.addRoot();
        // The future is not waited for at first. The event has to be read from the hub while the
        // run may still be winding up, which is the moment this test is about.
        QFuture<void> run = f.indexer->indexAll();
        // Stays empty if the event never comes within the wait, so the comparison below fails then
        // too and does not mistake silence for a busy or idle indexer.
        std::optional<bool> idleWhenHeard;
        while (const auto event = f.hub.next(30s)) {
            if (event->kind() == EngineEvent::Kind::IndexFinished) {
                idleWhenHeard = !f.indexer->isIndexing();
                break;
            }
        }
        QCOMPARE(idleWhenHeard, std::optional<bool>(true));
        run.waitForFinished();
    }

    void followsLiveChanges()
    {
        Fixture f;
        test::TempTree outside;
        f.tree.write(QStringLiteral("keep.txt"), "k");
        f.addRoot();
        f.indexer->indexAll().waitForFinished();
        // Drops the events of the first run, so that the wait for a change further down can only
        // be satisfied by a live one.
        f.drain();
        const auto path = [&](const char *rel) { return f.tree.path(QString::fromUtf8(rel)); };

        // Created, then grown.
        f.tree.write(QStringLiteral("new.txt"), "1");
        QTRY_VERIFY(f.has(path("new.txt")));
        QVERIFY(f.waitForChange());
        f.tree.write(QStringLiteral("new.txt"), "12345");
        // The row exists already, so its size is what shows that the second write was noticed:
        // from 1 byte to 5.
        QTRY_COMPARE(f.db->file(path("new.txt"))->size, qint64(5));

        // Renamed and deleted.
        QVERIFY(move(path("new.txt"), path("renamed.txt")));
        QTRY_VERIFY(f.has(path("renamed.txt")) && !f.has(path("new.txt")));
        QVERIFY(QFile::remove(path("renamed.txt")));
        QTRY_VERIFY(!f.has(path("renamed.txt")));

        // A folder moved in brings its files; moved out takes them along.
        outside.write(QStringLiteral("album/one.jpg"), "1");
        outside.write(QStringLiteral("album/deep/two.jpg"), "2");
        QVERIFY(move(outside.path(QStringLiteral("album")), path("album")));
        QTRY_VERIFY(f.has(path("album/one.jpg")) && f.has(path("album/deep/two.jpg")));
        // Written after the move, this file is noticed only if the folders that came in, down to
        // the inner one, are watched as well.
        f.tree.write(QStringLiteral("album/deep/three.jpg"), "3");
        QTRY_VERIFY(f.has(path("album/deep/three.jpg")));
        QVERIFY(move(path("album"), outside.path(QStringLiteral("gone"))));
        QTRY_VERIFY(!f.has(path("album/one.jpg")) && !f.has(path("album/deep/three.jpg")));

        // A folder moved away while another of its name is made: no ghost rows.
        f.tree.write(QStringLiteral("g/f1.txt"));
        f.tree.write(QStringLiteral("g/f2.txt"));
        QTRY_VERIFY(f.has(path("g/f1.txt")) && f.has(path("g/f2.txt")));
        QVERIFY(move(path("g"), path("gm")));
        QVERIFY(QDir().mkdir(path("g")));
        QTRY_VERIFY(f.has(path("gm/f1.txt")) && f.has(path("gm/f2.txt")));
        QTRY_VERIFY(!f.has(path("g/f1.txt")) && !f.has(path("g/f2.txt")));

        // Excluded folders made live are never indexed.
        f.tree.write(QStringLiteral("proj/node_modules/lib/index.js"), "x");
        f.tree.write(QStringLiteral("proj/.git/config"), "x");
        f.tree.write(QStringLiteral("proj/main.c"), "x");
        QTRY_VERIFY(f.has(path("proj/main.c")));
        // The order matters: later.js is written before after.c. Once after.c has its row, the
        // earlier change has had its chance, so the missing row for later.js means it was left out
        // and is not merely late.
        f.tree.write(QStringLiteral("proj/node_modules/lib/later.js"), "x");
        f.tree.write(QStringLiteral("proj/after.c"), "x");
        QTRY_VERIFY(f.has(path("proj/after.c")));
        QVERIFY(!f.has(path("proj/node_modules/lib/index.js")));
        QVERIFY(!f.has(path("proj/node_modules/lib/later.js")));
        QVERIFY(!f.has(path("proj/.git/config")));
        QVERIFY(f.has(path("keep.txt")));
        // Only a lower bound, because how changes are grouped into batches depends on timing and
        // the callback counts batches with new files, not the files.
        QVERIFY(f.newFiles.load() >= 4);
    }

    // A file renamed while the watcher runs keeps its row: its id and its flags (a
    // screenshot stays one under its new name), whether the watcher's events or the
    // index update of the rename itself come first.
    void renamedFilesKeepTheirRows()
    {
        Fixture f;
        const int count = 300;
        // Builds a distinct name for each index by using it as minutes and seconds: 0 gives
        // 14-00-00 and 299 gives 14-04-59. The name is what makes the file a screenshot, so a row
        // rebuilt from the new name would lose the flag.
        const auto shot = [](int i) {
            return QStringLiteral("Screenshot from 2026-12-02 14-%1-%2.png")
                .arg(i / 60, 2, 10, QLatin1Char('0'))
                .arg(i % 60, 2, 10, QLatin1Char('0'));
        };
        for (int i = 0; i < count; ++i)
            f.tree.write(shot(i), "png " + QByteArray::number(i));
        f.addRoot();
        f.indexer->indexAll().waitForFinished();
        // Maps each new path to the id its row had before the rename. Comparing against it later
        // tells a row that moved from one that was deleted and inserted again.
        QHash<QString, qint64> ids; // by the new path
        QList<FileItem> files;
        for (int i = 0; i < count; ++i) {
            const std::optional<FileItem> known = f.db->file(f.tree.path(shot(i)));
            QVERIFY(known && known->isScreenshot);
            files.append(*known);
        }
        const QStringList roots { f.tree.root() };
        // The trash folder lies in the data directory, outside the indexed tree. The action
        // publishes to the same hub and writes to the same database as the indexer, which is what
        // allows the two to collide.
        FileActions actions(*f.db, f.hub, std::make_shared<FolderTrash>(f.data.path(u"trash"_s)),
            [roots] { return roots; });

        // The watcher first: the rename is on disk and its events applied before the
        // index update of the action arrives.
        for (int i = 0; i < 20; ++i) {
            const QString to = f.tree.path(QStringLiteral("early %1.png").arg(i));
            QVERIFY(move(files[i].path, to));
            QTRY_VERIFY(f.has(to) && !f.has(files[i].path));
            f.db->movePath(files[i].path, to);
            ids.insert(to, *files[i].id);
        }
        // Through the rename of the action, racing the watcher.
        for (int i = 20; i < count; ++i) {
            const auto renamed
                = actions.rename(files[i], QStringLiteral("meeting notes %1.png").arg(i), u"you"_s)
                      .result();
            QVERIFY2(renamed.isOk(), qPrintable(renamed.error()));
            ids.insert(renamed.value().path, *files[i].id);
        }
        // Both halves are needed. The total alone would match with an old row left over and a new
        // one missing; the paths alone would match with duplicates left under old names.
        const auto settled = [&] {
            return f.db->totalCount() == count
                && std::all_of(
                    ids.keyBegin(), ids.keyEnd(), [&](const QString &p) { return f.has(p); });
        };
        QTRY_VERIFY_WITH_TIMEOUT(settled(), 20000);
        for (auto it = ids.cbegin(); it != ids.cend(); ++it) {
            const std::optional<FileItem> now = f.db->file(it.key());
            QVERIFY2(now, qPrintable(it.key()));
            QCOMPARE(now->id, std::optional<qint64>(it.value()));
            QVERIFY2(now->isScreenshot, qPrintable(it.key()));
        }
    }

    void secondRunWhileCrawlingReturnsAtOnce()
    {
        Fixture f;
        for (int i = 0; i < 50; ++i)
            f.tree.write(QStringLiteral("f%1.txt").arg(i));
        f.addRoot();
        // Both calls are made before either is waited for. The single finished event shows that
        // the second one neither ran a crawl of its own nor queued one for later.
        QFuture<void> first = f.indexer->indexAll();
        QFuture<void> second = f.indexer->indexAll();
        second.waitForFinished();
        first.waitForFinished();
        const QList<EngineEvent> events = f.drain();
        QCOMPARE(Fixture::count(events, EngineEvent::Kind::IndexFinished), 1);
        QCOMPARE(events.last(), EngineEvent::indexFinished(50));
    }

    void missingRootIsSkipped()
    {
        Fixture f;
        f.tree.write(QStringLiteral("sub/a.txt"));
        f.tree.write(QStringLiteral("sub/b.txt"));
        const IndexRoot sub = f.addRoot(f.tree.path(QStringLiteral("sub")));
        f.indexer->indexAll().waitForFinished();
        // With a watcher running, the removal would be seen live and the rows deleted. Stopping it
        // first leaves the state of a folder that vanished while nobody was looking.
        f.indexer->stopAll().waitForFinished(); // so the removal goes unseen
        QVERIFY(QDir(f.tree.path(QStringLiteral("sub"))).removeRecursively());
        const qint64 eventID = f.db->roots().first().lastEventID;
        f.drain();

        f.indexer->indexAll().waitForFinished();
        // No crawl, no watcher, no new event id; the rows stay and still count.
        QCOMPARE(f.drain(), QList<EngineEvent> { EngineEvent::indexFinished(2) });
        QVERIFY(f.indexer->watchedRoots().isEmpty());
        QCOMPARE(f.db->roots().first().lastEventID, eventID);
        QCOMPARE(*f.db->roots().first().id, *sub.id);
    }

    void noRootsStillFinishes()
    {
        Fixture f;
        f.indexer->indexAll().waitForFinished();
        // The finished event comes even with nothing to do, so a listener waiting for the end of a
        // run is never left waiting.
        QCOMPARE(f.drain(), QList<EngineEvent> { EngineEvent::indexFinished(0) });
    }

    void removeRootStopsAndForgets()
    {
        Fixture f;
        f.tree.write(QStringLiteral("a.txt"));
        const IndexRoot root = f.addRoot();
        f.indexer->indexAll().waitForFinished();
        f.drain();
        // Takes the watcher, the root and its rows together, and announces one change for all of
        // it.
        f.indexer->removeRoot(*root.id).waitForFinished();
        QVERIFY(f.indexer->watchedRoots().isEmpty());
        QVERIFY(f.db->roots().isEmpty());
        QCOMPARE(f.db->totalCount(), qint64(0));
        QCOMPARE(f.drain(), QList<EngineEvent> { EngineEvent::libraryChanged() });
        // Later changes in the old folder reach nothing.
        f.tree.write(QStringLiteral("b.txt"));
        f.indexer->removeRoot(4711).waitForFinished(); // no such root: no error
        // The one event here comes from the call with the unknown id, which still announces a
        // change. The new file adds neither an event nor a row.
        QCOMPARE(f.drain(), QList<EngineEvent> { EngineEvent::libraryChanged() });
        QCOMPARE(f.db->totalCount(), qint64(0));
    }

    // Locations may lie inside one another. A file stays indexed while any location
    // covers it, belongs to the innermost one, and moves to the next covering one when
    // that one is removed; only files no other location covers leave with it.
    void nestedRootsKeepTheirFiles_data()
    {
        QTest::addColumn<QStringList>("roots"); // relative to the tree ("" is the tree)
        QTest::addColumn<QString>("removed");
        QTest::addColumn<QStringList>("gone"); // files that leave the index
        QTest::newRow("a folder inside Home, removed")
            << QStringList { u"home"_s, u"home/Documents/Invoices"_s }
            << u"home/Documents/Invoices"_s << QStringList {};
        QTest::newRow("applications inside Home, removed")
            << QStringList { u"home"_s, u"home/Applications"_s } << u"home/Applications"_s
            << QStringList {};
        // The outer root is added last, so its crawl meets files that already belong to the inner
        // one and must leave them there. Removing it costs only outside.txt, which nothing else
        // covers.
        QTest::newRow("a parent of Home, removed")
            << QStringList { u"home"_s, u""_s } << u""_s << QStringList { u"outside.txt"_s };
        QTest::newRow("Home removed, a folder inside it kept")
            << QStringList { u"home"_s, u"home/Documents/Invoices"_s } << u"home"_s
            << QStringList { u"home/a.txt"_s, u"home/Applications/Editor.AppImage"_s };
        // The root around takes only what its own crawl would find: nothing in a hidden
        // or tool folder.
        QTest::newRow("a project in a hidden folder, removed")
            << QStringList { u"home"_s, u"home/.hidden/proj"_s } << u"home/.hidden/proj"_s
            << QStringList { u"home/.hidden/proj/main.c"_s, u"home/.hidden/proj/src/lib.c"_s };
        QTest::newRow("a package in a tool folder, removed")
            << QStringList { u"home"_s, u"home/code/node_modules/pkg"_s }
            << u"home/code/node_modules/pkg"_s
            << QStringList { u"home/code/node_modules/pkg/index.js"_s };
        // The outermost root would not enter the hidden folder, but the project root starts inside
        // it. From there to src no folder is excluded, so the project takes over lib.c and nothing
        // is lost.
        QTest::newRow("a folder inside a hidden project, removed")
            << QStringList { u"home"_s, u"home/.hidden/proj"_s, u"home/.hidden/proj/src"_s }
            << u"home/.hidden/proj/src"_s << QStringList {};
    }

    void nestedRootsKeepTheirFiles()
    {
        using namespace Qt::StringLiterals;
        QFETCH(QStringList, roots);
        QFETCH(QString, removed);
        QFETCH(QStringList, gone);
        Fixture f;
        QStringList files { u"outside.txt"_s, u"home/a.txt"_s,
            u"home/Applications/Editor.AppImage"_s, u"home/.hidden/proj/main.c"_s,
            u"home/.hidden/proj/src/lib.c"_s, u"home/code/node_modules/pkg/index.js"_s };
        // Twelve files in the nested folder make a double count plain: with both roots in place
        // they must add 12 to the total, not 24.
        for (int i = 1; i <= 12; ++i)
            files << u"home/Documents/Invoices/invoice-%1.pdf"_s.arg(i);
        for (const QString &file : std::as_const(files))
            f.tree.write(file, "x");
        // Joining an empty name to the tree would not give the root path itself, so the empty
        // entry is handled apart.
        const auto full = [&](const QString &relative) {
            return relative.isEmpty() ? f.tree.root() : f.tree.path(relative);
        };
        // Checks every row, as the condition "1" selects them all. A row fails if its stored root
        // is not the innermost one around its path, or if no listed root holds it, as would happen
        // with rows orphaned by a removal.
        const auto innermostIsTheirs = [&] {
            const QList<IndexRoot> listed = f.db->roots();
            for (const FileItem &file : f.db->files(u"1"_s, {}, u"id"_s)) {
                const std::optional<IndexRoot> holder
                    = IndexRoot::innermostHolding(listed, file.path);
                if (!holder || holder->id != file.rootID)
                    return false;
            }
            return true;
        };

        // The roots one after another, each crawled: the later ones inside or around.
        QHash<QString, qint64> ids;
        // A crawl follows each addition, so the next root meets rows that already have an owner.
        // An inner root added later takes its files over; an outer one added later must not.
        for (const QString &root : std::as_const(roots)) {
            ids.insert(root, *f.addRoot(full(root)).id);
            f.indexer->indexAll().waitForFinished();
        }
        // Taken from the index, not worked out from the roots, so files in excluded folders or
        // outside all roots drop out of the later checks by themselves.
        QStringList covered;
        for (const QString &file : std::as_const(files)) {
            if (f.has(f.tree.path(file)))
                covered << file;
        }
        QVERIFY(innermostIsTheirs());
        f.drain();
        // Each file is counted once, however many roots hold it.
        f.indexer->indexAll().waitForFinished();
        QCOMPARE(f.drain().last(), EngineEvent::indexFinished(int(covered.size())));

        f.indexer->removeRoot(ids.value(removed)).waitForFinished();
        // The two sides must differ: a file is either still indexed or on the list of those that
        // leave. Being both, or neither, fails and names the file.
        for (const QString &file : std::as_const(covered))
            QVERIFY2(f.has(f.tree.path(file)) != gone.contains(file), qPrintable(file));
        QVERIFY(innermostIsTheirs());
        // Repeated after another full run, because the crawl must neither bring back the files
        // that left nor take away those that the remaining root inherited.
        f.indexer->indexAll().waitForFinished();
        for (const QString &file : std::as_const(covered))
            QVERIFY2(f.has(f.tree.path(file)) != gone.contains(file), qPrintable(file));
        QVERIFY(innermostIsTheirs());

        // The root that took the files over follows their changes.
        if (gone.isEmpty()) {
            // Only possible when another root still covers the removed folder. The file goes into
            // a new subfolder, so the remaining root must be following changes there and not
            // merely holding the old rows.
            const QString later = f.tree.write(removed + u"/Later/later.pdf"_s, "y");
            QTRY_VERIFY(f.has(later));
        }
    }

    void failedWatcherIsVisibleAndRetried()
    {
        Fixture f;
        f.tree.write(QStringLiteral("a.txt"));
        const IndexRoot root = f.addRoot();
        // The budget is set to what is already in use, which leaves no watch for this root,
        // whatever the process holds at the time.
        FsEventWatcher::setWatchBudget(FsEventWatcher::watchesInUse());
        f.indexer->indexAll().waitForFinished();
        QVERIFY(f.has(f.tree.path(QStringLiteral("a.txt")))); // the crawl still ran
        QVERIFY(f.indexer->watchedRoots().isEmpty());
        // The root is missing from the watched list and has an issue under its id, so the failure
        // can be shown although the run itself finishes normally.
        QVERIFY(f.indexer->watchIssues().contains(*root.id));

        FsEventWatcher::resetWatchBudget();
        // No separate retry is needed: the next full run tries again for a root without a watcher,
        // and success clears the issue.
        f.indexer->indexAll().waitForFinished();
        QCOMPARE(f.indexer->watchedRoots(), QList<qint64> { *root.id });
        QVERIFY(f.indexer->watchIssues().isEmpty());
    }

    void limitedWatcherIsVisible()
    {
        Fixture f;
        for (int i = 0; i < 6; ++i)
            f.tree.write(QStringLiteral("d%1/x.txt").arg(i));
        const IndexRoot root = f.addRoot();
        // inotify needs one watch per folder. The tree has seven, the root and six below it, so
        // three more watches cannot cover them all.
        FsEventWatcher::setWatchBudget(FsEventWatcher::watchesInUse() + 3);
        f.indexer->indexAll().waitForFinished();
        // Partial cover still counts as watched, unlike having no watch at all. The issue text is
        // what tells the two apart from a fully followed root.
        QCOMPARE(f.indexer->watchedRoots(), QList<qint64> { *root.id });
        QVERIFY(f.indexer->watchIssues().value(*root.id).contains(QLatin1String("rescan")));
    }

    // Files put back from the Trash reach the index at once, in the folders a watcher
    // out of watches follows as well as in those it leaves to the periodic rescan.
    void putBackReachesIndexWhereNoWatchFollows()
    {
        Fixture f;
        constexpr int folders = 6;
        for (int i = 0; i < folders; ++i)
            f.tree.write(QStringLiteral("d%1/x.txt").arg(i));
        f.addRoot();
        FsEventWatcher::setWatchBudget(FsEventWatcher::watchesInUse() + 3);
        f.indexer->indexAll().waitForFinished();
        QVERIFY(!f.indexer->watchIssues().isEmpty()); // some folders go unwatched

        const QStringList roots { f.tree.root() };
        FileActions actions(*f.db, f.hub, std::make_shared<FolderTrash>(f.data.path(u"trash"_s)),
            [roots] { return roots; });
        // Connects the file actions to the indexer: restored paths are handed over directly.
        // Without this, a file put back into an unwatched folder would have no event to bring it
        // in.
        actions.setArrivals([&f](const QStringList &paths) { f.indexer->noteArrived(paths); });
        QList<FileItem> files;
        for (int i = 0; i < folders; ++i)
            files << *f.db->file(f.tree.path(QStringLiteral("d%1/x.txt").arg(i)));
        const ActionOutcome trashed
            = actions.trash(files, u"Moved 6 items to the Trash"_s, u"you"_s).result();
        QCOMPARE(trashed.done, folders);
        // Each file lies in its own folder, so the six span both watched and unwatched ones. All
        // rows must be gone first, or the check after the restore would pass on rows that never
        // left.
        QTRY_COMPARE(f.db->totalCount(), qint64(0));

        QCOMPARE(actions.restore(*trashed.batchID).result().restored, folders);
        const auto back = [&] {
            return std::all_of(files.cbegin(), files.cend(),
                [&](const FileItem &file) { return f.has(file.path); });
        };
        // Requires the exact earlier paths, not just six rows, so each file has to return to its
        // own folder and be indexed there.
        QTRY_VERIFY_WITH_TIMEOUT(back(), 10000);
    }

    // Batches fed by hand, as a watcher would deliver them.
    void appliesBatches_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::newRow("data directory ignored, its sibling not") << "data";
        QTest::newRow("file replaced by a symbolic link") << "file-to-link";
        QTest::newRow("folder replaced by a symbolic link") << "folder-to-link";
        QTest::newRow("folder replaced by a file") << "folder-to-file";
        QTest::newRow("new excluded folders") << "excluded";
        QTest::newRow("trailing slash") << "slash";
        QTest::newRow("folder moved away and re-created") << "moved-away";
    }
    void appliesBatches()
    {
        QFETCH(QString, scenario);
        Fixture f;
        const QString r = f.tree.root();
        const IndexRoot root = f.addRoot();
        const qint64 id = *root.id;
        const auto p = [&](const char *rel) { return r + u'/' + QString::fromUtf8(rel); };
        // No full run takes place in this test, so no watcher is started and the given batch is
        // the only source of changes. Each event holds a path, its flags and its event id; waiting
        // makes the result checkable at once.
        const auto apply = [&](const QList<Event> &batch) {
            f.indexer->applyEvents(batch, id, r, root.volumeID).waitForFinished();
        };
        const quint32 created = FsEventWatcher::ItemCreated;
        const quint32 dir = FsEventWatcher::ItemIsDir;

        if (scenario == QLatin1String("data")) {
            // The data directory lives inside the root here.
            Indexer::Options options;
            options.dataDir = p("Folby");
            options.changeNotice = 10ms;
            // A second indexer on the same database and hub, since the data directory is fixed by
            // the options at construction. It gets an empty callback, so new files must be handled
            // without one.
            Indexer indexer(*f.db, f.hub, {}, options);
            f.tree.write(QStringLiteral("Folby/Folby.sqlite"));
            f.tree.write(QStringLiteral("Folby2/kept.txt"));
            // Folby2 begins with the same letters as the data directory, so the comparison has to
            // respect folder boundaries. The rescan request for Folby must be ignored as well,
            // while the highest id, 3, is still stored.
            indexer
                .applyEvents({ { p("Folby/Folby.sqlite"), created, 1 },
                                 { p("Folby"), FsEventWatcher::MustScanSubDirs, 2 },
                                 { p("Folby2/kept.txt"), created, 3 } },
                    id, r, root.volumeID)
                .waitForFinished();
            QVERIFY(!f.has(p("Folby/Folby.sqlite")));
            QVERIFY(f.has(p("Folby2/kept.txt")));
            QCOMPARE(f.db->roots().first().lastEventID, qint64(3));
        } else if (scenario == QLatin1String("file-to-link")) {
            f.tree.write(QStringLiteral("a.txt"), "a");
            apply({ { p("a.txt"), created, 1 } });
            QVERIFY(f.has(p("a.txt")));
            QVERIFY(QFile::remove(p("a.txt")));
            // The path exists again, but as a link. Links are not indexed, so the old row has to
            // go and not be refreshed from the link's target.
            QVERIFY(makeSymlink(QStringLiteral("/etc/hostname"), p("a.txt")));
            apply({ { p("a.txt"), created, 2 } });
            QVERIFY(!f.has(p("a.txt")));
        } else if (scenario == QLatin1String("folder-to-link")) {
            f.tree.write(QStringLiteral("d/x.txt"));
            f.tree.write(QStringLiteral("d/e/y.txt"));
            apply({ { p("d"), created | dir, 1 } });
            QVERIFY(f.has(p("d/x.txt")) && f.has(p("d/e/y.txt")));
            QVERIFY(QDir(p("d")).removeRecursively());
            QVERIFY(makeSymlink(QStringLiteral("/tmp"), p("d")));
            apply({ { p("d"), created, 2 } }); // the link itself carries no folder flag
            // The rows below d must go although the event speaks of no folder, and the link must
            // not be followed into its target.
            QVERIFY(!f.has(p("d/x.txt")) && !f.has(p("d/e/y.txt")));
        } else if (scenario == QLatin1String("folder-to-file")) {
            f.tree.write(QStringLiteral("d/x.txt"));
            apply({ { p("d"), created | dir, 1 } });
            QVERIFY(f.has(p("d/x.txt")));
            QVERIFY(QDir(p("d")).removeRecursively());
            f.tree.write(QStringLiteral("d"), "now a file");
            // One event carries removal, creation and the folder flag together, so the flags
            // cannot say what is there now. The disk decides: d becomes a file row, and the rows
            // once below it go.
            apply({ { p("d"), FsEventWatcher::ItemRemoved | created | dir, 2 } });
            QVERIFY(f.has(p("d")));
            QVERIFY(!f.has(p("d/x.txt")));
        } else if (scenario == QLatin1String("excluded")) {
            for (const char *folder :
                { "node_modules", "venv", "Caches", ".hidden", "__pycache__" }) {
                const QString name = QString::fromUtf8(folder);
                f.tree.write(name + QStringLiteral("/inner/file.txt"));
                // Two events for one folder in the same batch, created and renamed, since either
                // kind could lead to a walk of its contents.
                apply({ { r + u'/' + name, created | dir, 1 },
                    { r + u'/' + name, FsEventWatcher::ItemRenamed | dir, 2 } });
                QVERIFY2(!f.has(r + u'/' + name + QStringLiteral("/inner/file.txt")), folder);
            }
            // A folder renamed to an excluded name deep inside is not walked either.
            f.tree.write(QStringLiteral("a/venv/lib/site.py"));
            apply({ { p("a/venv"), FsEventWatcher::ItemRenamed | dir, 3 } });
            QVERIFY(!f.has(p("a/venv/lib/site.py")));
            QCOMPARE(f.db->totalCount(), qint64(0));
            // The callback must stay silent too, as ignored files are not new files.
            QCOMPARE(f.newFiles.load(), 0);
        } else if (scenario == QLatin1String("moved-away")) {
            // mv g gm; mkdir g: the old rows of g go although a folder g exists again.
            for (const char *name : { "g/f1.txt", "g/f2.txt", "g/deep/f3.txt" })
                f.tree.write(QString::fromUtf8(name));
            apply({ { p("g"), created | dir, 1 } });
            QVERIFY(f.has(p("g/f1.txt")) && f.has(p("g/deep/f3.txt")));
            QVERIFY(move(p("g"), p("gm")));
            f.tree.mkdir(QStringLiteral("g"));
            const quint32 renamed = FsEventWatcher::ItemRenamed;
            // ItemMovedAway is what separates this from a plain change to g: the folder now at
            // that path is not the one whose rows are stored. The walk of gm supplies the new
            // rows.
            apply({ { p("g"), renamed | FsEventWatcher::ItemMovedAway | created | dir, 2 },
                { p("gm"), renamed | dir, 3 } });
            QVERIFY(f.has(p("gm/f1.txt")) && f.has(p("gm/f2.txt")) && f.has(p("gm/deep/f3.txt")));
            QVERIFY(!f.has(p("g/f1.txt")) && !f.has(p("g/f2.txt")) && !f.has(p("g/deep/f3.txt")));
            // Three files, three rows: none left under g and none doubled, the one in the deeper
            // folder included.
            QCOMPARE(f.db->totalCount(), qint64(3));
        } else if (scenario == QLatin1String("slash")) {
            f.tree.write(QStringLiteral("s/x.txt"));
            apply({ { p("s") + u'/', created | dir, 1 } });
            // The slash has to be dropped before paths below are formed, as a row stored with a
            // doubled separator would not be found under this path.
            QVERIFY(f.has(p("s/x.txt")));
        }
    }

    void manyNewFilesAreWritten()
    {
        Fixture f;
        const IndexRoot root = f.addRoot();
        for (int i = 0; i < 1200; ++i)
            f.tree.write(QStringLiteral("bulk/f%1.txt").arg(i));
        // A single folder event stands for 1200 files, all found by walking it. They are complete
        // when the future finishes, and the callback fires once for the batch.
        f.indexer
            ->applyEvents({ { f.tree.path(QStringLiteral("bulk")),
                              FsEventWatcher::ItemCreated | FsEventWatcher::ItemIsDir, 9 } },
                *root.id, f.tree.root(), root.volumeID)
            .waitForFinished();
        QCOMPARE(f.db->totalCount(), qint64(1200));
        QCOMPARE(f.newFiles.load(), 1);
        QVERIFY(f.waitForChange());
    }

    void ignoredBatchStoresItsEventIdOnly()
    {
        Fixture f;
        const IndexRoot root = f.addRoot();
        f.tree.write(QStringLiteral(".secret"));
        f.indexer
            ->applyEvents(
                { { f.tree.path(QStringLiteral(".secret")), FsEventWatcher::ItemCreated, 41 },
                    { f.tree.path(QStringLiteral("never-was.txt")) + QStringLiteral("/x"), 0,
                        42 } },
                *root.id, f.tree.root(), root.volumeID)
            .waitForFinished();
        QCOMPARE(f.db->roots().first().lastEventID, qint64(42));
        QCOMPARE(f.db->totalCount(), qint64(0));
        QCOMPARE(f.newFiles.load(), 0);
    }

    void rootRescanCrawlsAgain()
    {
        Fixture f;
        const QString stale = f.tree.write(QStringLiteral("stale.txt"));
        const QString fresh = f.tree.path(QStringLiteral("fresh.txt"));
        const IndexRoot root = f.addRoot();
        f.indexer
            ->applyEvents({ { stale, FsEventWatcher::ItemCreated, 1 } }, *root.id, f.tree.root(),
                root.volumeID)
            .waitForFinished();
        QVERIFY(f.has(stale));
        // Changes the watcher never reported (nothing watches yet): a lost-events
        // rescan of the root finds both the new file and the vanished one.
        QVERIFY(QFile::remove(stale));
        f.tree.write(QStringLiteral("fresh.txt"));
        f.indexer
            ->applyEvents({ { f.tree.root(), FsEventWatcher::MustScanSubDirs, 2 } }, *root.id,
                f.tree.root(), root.volumeID)
            .waitForFinished();
        QTRY_VERIFY(f.has(fresh) && !f.has(stale));
        QVERIFY(f.waitForChange());
        // The rescan also started the root's watcher.
        QTRY_COMPARE(f.indexer->watchedRoots(), QList<qint64> { *root.id });

        // The root itself gone: every row below it goes.
        QVERIFY(QDir(f.tree.root()).removeRecursively());
        QTRY_VERIFY(!f.has(fresh));
        QTRY_VERIFY(f.indexer->watchedRoots().isEmpty());
    }

    void burstLosesNothing()
    {
        Fixture f;
        f.addRoot();
        f.indexer->indexAll().waitForFinished();
        // Creates, renames and deletes as fast as the test can make them.
        for (int i = 0; i < 1500; ++i)
            f.tree.write(QStringLiteral("burst/d%1/f%2.txt").arg(i % 10).arg(i), "x");
        // The index decides the fate of each file: multiples of 3 are renamed, those with
        // remainder 1 are deleted, the rest stay. That is 500 each, so 1000 files remain.
        for (int i = 0; i < 1500; i += 3)
            QVERIFY(move(f.tree.path(QStringLiteral("burst/d%1/f%2.txt").arg(i % 10).arg(i)),
                f.tree.path(QStringLiteral("burst/d%1/r%2.txt").arg(i % 10).arg(i))));
        for (int i = 1; i < 1500; i += 3)
            QVERIFY(
                QFile::remove(f.tree.path(QStringLiteral("burst/d%1/f%2.txt").arg(i % 10).arg(i))));
        // The whole folder moves while changes inside it may still be unprocessed. File 9, for
        // example, goes from d9/f9.txt to d9/r9.txt and ends as moved/r9.txt.
        QVERIFY(move(
            f.tree.path(QStringLiteral("burst/d9")), f.tree.path(QStringLiteral("burst/moved"))));

        // The expected paths are read from the disk and not computed; the fixed count of 1000
        // confirms that the burst itself went as planned.
        QStringList onDisk;
        QDirIterator it(f.tree.root(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            onDisk << it.next();
        QCOMPARE(onDisk.size(), 1000);
        // The count alone can match while batches are still being applied (a stale row
        // standing in for a missing one): wait for the index to hold exactly what is on disk.
        const auto converged = [&] {
            return f.db->totalCount() == onDisk.size()
                && std::all_of(
                    onDisk.cbegin(), onDisk.cend(), [&](const QString &p) { return f.has(p); });
        };
        // A timeout only warns, so that the loop below can name the first missing path, which a
        // failed wait could not do.
        if (!QTest::qWaitFor(converged, 20000))
            qWarning("the index did not settle on what is on disk");
        for (const QString &path : std::as_const(onDisk))
            QVERIFY2(f.has(path), qPrintable(path));
        QCOMPARE(f.db->totalCount(), onDisk.size());
    }

    // A batch whose write fails changes nothing (tried twice), and the root is crawled
    // again, which brings the index in line once writing works.
    void failedBatchLeavesTheIndexAndRescans()
    {
        // Declared before the fixture, so that it outlives the indexer whose crawl it may be
        // holding.
        test::CrawlGate gate;
        Fixture f(&gate);
        const QString doomed = f.tree.write(QStringLiteral("doomed.txt"));
        const QString kept = f.tree.write(QStringLiteral("kept.txt"));
        const IndexRoot root = f.addRoot();
        const auto apply = [&](const QList<Event> &batch) {
            f.indexer->applyEvents(batch, *root.id, f.tree.root(), root.volumeID).waitForFinished();
        };
        apply({ { doomed, FsEventWatcher::ItemCreated, 1 },
            { kept, FsEventWatcher::ItemCreated, 2 } });
        QVERIFY(f.has(doomed) && f.has(kept));
        QCOMPARE(f.db->roots().first().lastEventID, qint64(2));
        f.drain();

        // The database refuses to delete doomed.txt's row.
        f.db->writer().write([](SqlConnection &db) {
            db.execute(QStringLiteral(
                "CREATE TEMP TRIGGER refuse BEFORE DELETE ON main.files "
                "WHEN old.name = 'doomed.txt' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        });
        QVERIFY(QFile::remove(doomed));
        const QString fresh = f.tree.write(QStringLiteral("fresh.txt"));
        QVERIFY(QFile::remove(kept));
        // Only the first event is refused. The other two could be written on their own, which is
        // how the checks below show that a batch goes in as a whole or not at all.
        apply({ { doomed, FsEventWatcher::ItemRemoved, 3 },
            { fresh, FsEventWatcher::ItemCreated, 4 }, { kept, FsEventWatcher::ItemRemoved, 5 } });
        // Nothing of the batch went in: no deletion, no record, no event id.
        QVERIFY(f.has(doomed) && f.has(kept) && !f.has(fresh));
        // Had the id moved on to 5, the three changes would count as handled although none was
        // stored.
        QCOMPARE(f.db->roots().first().lastEventID, qint64(2));

        // The failure is reported once and the root is crawled again after a wait;
        // once writing works it settles on the disk.
        QTRY_COMPARE(gate.entered(), 1);
        // One event for the batch, although the write was tried twice.
        QCOMPARE(f.count(f.drain(), EngineEvent::Kind::CrawlFailed), 1);
        f.db->writer().write(
            [](SqlConnection &db) { db.execute(QStringLiteral("DROP TRIGGER temp.refuse")); });
        gate.release();
        QTRY_VERIFY(!f.has(doomed) && !f.has(kept) && f.has(fresh));
        QVERIFY(f.waitForChange());
    }

    // However many roots are watched, one inotify reader serves them all and routes
    // each change to its own root.
    void manyRootsShareOneReader()
    {
        Fixture f;
        QList<qint64> ids;
        // Root names are numbered, so some are the beginning of others, as root1 is of root17. A
        // change must be matched by whole folder names to reach its own root.
        for (int i = 0; i < 20; ++i) {
            f.tree.write(QStringLiteral("root%1/a.txt").arg(i));
            ids << *f.addRoot(f.tree.path(QStringLiteral("root%1").arg(i))).id;
        }
        f.indexer->indexAll().waitForFinished();
        QCOMPARE(f.indexer->watchedRoots().size(), 20);

        const QMap<QString, int> threads = ProcFs::threadNames();
        // Checked twice: by thread name, as the system lists it for this process, and by the
        // watcher's own count.
        QCOMPARE(threads.value(QStringLiteral("folby.inotify")), 1);
        QCOMPARE(FsEventWatcher::readerThreads(), 1);
        // With 20 roots, any thread name that occurs 20 times or more would point to a thread for
        // each root.
        for (auto it = threads.cbegin(); it != threads.cend(); ++it)
            QVERIFY2(it.value() < 20, qPrintable(it.key())); // nothing per root

        const QString made = f.tree.write(QStringLiteral("root17/new.txt"));
        QTRY_VERIFY(f.has(made));
        QCOMPARE(f.db->file(made)->rootID, ids.at(17));
    }

    void debouncerCoalesces()
    {
        // Declared before the debouncer, whose callback refers to it, so it is still there while
        // the debouncer is being destroyed.
        std::atomic<int> fired = 0;
        Debouncer debouncer(QStringLiteral("test.debounce"), 30ms, [&] { ++fired; });
        // The five triggers come well within the 30 ms delay and merge into one call.
        for (int i = 0; i < 5; ++i)
            debouncer.trigger();
        QVERIFY(debouncer.isPending());
        QTRY_COMPARE(fired.load(), 1);
        QVERIFY(!debouncer.isPending()); // nothing further can fire
        debouncer.trigger();
        debouncer.cancel();
        QVERIFY(!debouncer.isPending());
        debouncer.trigger();
        // The total is 2: one from the burst, none from the cancelled trigger, one from the last.
        // It also shows that a debouncer can be used again after a cancel.
        QTRY_COMPARE(fired.load(), 2);
    }
};

// Runs without a display but still provides the application object and event loop that the polling
// macros rely on. The moc include has to stay in this file, because the class with Q_OBJECT is
// defined here and not in a header.
QTEST_GUILESS_MAIN(TestIndexer)
#include "tst_indexer.moc"
