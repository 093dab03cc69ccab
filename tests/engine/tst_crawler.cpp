/*
 * Checks that crawling a folder turns the files on disk into database rows, and that a later crawl
 * brings those rows back in line with the disk. A typical test builds a temporary tree, registers
 * it as a root in a temporary database, crawls it, changes the disk or the rows, crawls again and
 * compares the counts, the progress reports and the rows. Successive crawls share nothing but the
 * database, so whatever the second one knows of the first comes from there. The root has to be
 * registered first, because a root without an id is not crawled. Two tests drive the crawler
 * directly, as they need its folder hooks.
 */
#include "FolbyCore/EnrichState.h"
#include "FolbyEngine/CrawlFilter.h"
#include "FolbyEngine/Crawler.h"
#include "FolbyPlatform/FileFacts.h"
#include "FolbyPlatform/FsEventWatcher.h"
#include "FolbyStore/FolbyDatabase.h"
#include "tests/support/CrawlFixture.h"
#include "tests/support/TempDatabase.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <unistd.h>

using namespace folby;
using namespace folby::test;
using namespace Qt::StringLiterals;

namespace {

// The outcome of one crawl together with each progress value it reported, in order, so that tests
// can check how often it reports as well as the totals.
struct Run
{
    Crawler::Result result;
    QList<qint64> progress;
};

Run crawl(FolbyDatabase &db, const IndexRoot &root, int threads = 4,
    const Crawler::IsCancelled &isCancelled = {})
{
    Run run;
    // A new crawler for each call: a second crawl cannot lean on anything its predecessor kept in
    // memory.
    Crawler crawler(db, root, QDir::homePath());
    crawler.setThreads(threads);
    run.result = crawler.run([&](qint64 seen) { run.progress << seen; }, isCancelled);
    return run;
}

// Paths relative to `root`, which must be given without a trailing "/": the cut takes its length
// plus one separator, so "/t/a/one.txt" under "/t" becomes "a/one.txt". Rows are not narrowed by
// root.
QSet<QString> storedPaths(const FolbyDatabase &db, const QString &root)
{
    QSet<QString> paths;
    for (const FileItem &item : db.files(QStringLiteral("1"), {}, QStringLiteral("path")))
        paths.insert(item.path.mid(root.size() + 1));
    return paths;
}

// What a row records of its file, to compare a re-crawled index with a fresh one.
QSet<QString> storedFacts(const FolbyDatabase &db)
{
    QSet<QString> facts;
    for (const FileItem &item : db.files(QStringLiteral("1"), {}, QStringLiteral("path"))) {
        // Ids and inodes are left out, so rows from two databases can compare equal. The time is
        // cut to whole seconds, and a missing one counts as 0. The two-string arg() fills %1 and
        // %2 in one go, which leaves %3 and %4 for the calls after it.
        facts.insert(QStringLiteral("%1 %2 %3 %4")
                         .arg(item.path, item.dirPath)
                         .arg(item.size)
                         .arg(item.modifiedAt ? item.modifiedAt->toSecsSinceEpoch() : 0));
    }
    return facts;
}

// `badNames`: the names that are not UTF-8, the only kind of skip these trees hold.
Crawler::Result result(qint64 seen, qint64 written, qint64 deleted, qint64 badNames = 0)
{
    Crawler::Result r { seen, written, deleted, {} };
    r.skipped.names = badNames;
    return r;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot with a `_data` partner once for each row of
// it. The tests build their own tree and database, so they do not depend on the order they run in.
class TestCrawler : public QObject
{
    Q_OBJECT
private slots:
    // A crawl that watches each folder as it opens it (and each package below, whole)
    // leaves the tree watched exactly as the watcher's own walk does.
    void crawlWatchesWhatTheWatcherWould()
    {
        TempTree tree;
        QVERIFY(CrawlFixture::build(tree));
        auto db = test::temporaryDatabase();
        const IndexRoot root = db->addRoot(tree.root(), u"local"_s, u"folder"_s);
        FsEventWatcher::Options options;
        // Both watchers are given the same rule for folders to leave out; with different rules
        // their counts could differ for reasons that have nothing to do with the crawl.
        options.skipDirectory = [](const QString &name, const QString &path) {
            return CrawlFilter::skipsDirectory(name, path, QDir::homePath(), u"/nonexistent"_s);
        };
        // Events do not matter here, only the number of watches.
        const auto ignore = [](const QList<FsEventWatcher::Event> &) {};
        FsEventWatcher whole(tree.root(), ignore, options);
        // Changed after `whole` is built, so only `driven` is constructed with subfolders off. It
        // starts with one watch, and the others have to come from the crawl's hooks.
        options.watchSubfolders = false;
        FsEventWatcher driven(tree.root(), ignore, options);
        QCOMPARE(driven.watchCount(), 1);
        // Guards the comparison at the end: equal counts would prove little if the tree had hardly
        // any folders to watch.
        QVERIFY(whole.watchCount() > 8);

        Crawler crawler(*db, root, QDir::homePath());
        // The hooks must be in place before run(). The first adds the one folder just opened; the
        // second adds a folder with all below it, for packages the crawl does not open folder by
        // folder.
        crawler.setFolderHooks([&](const QString &folder) { driven.watchFolder(folder); },
            [&](const QString &folder) { driven.watchTree(folder); });
        crawler.run();
        QCOMPARE(driven.watchCount(), whole.watchCount());
    }

    void firstCrawlRecordsTheTree_data()
    {
        // The same expectations hold for both rows: the number of threads must not change what is
        // recorded or reported.
        QTest::addColumn<int>("threads");
        QTest::newRow("one thread") << 1;
        QTest::newRow("four threads") << 4;
    }
    void firstCrawlRecordsTheTree()
    {
        QFETCH(int, threads);
        TempTree tree;
        QVERIFY(CrawlFixture::build(tree));
        auto db = test::temporaryDatabase();
        const IndexRoot root
            = db->addRoot(tree.root(), QStringLiteral("vol-1"), QStringLiteral("folder"));

        const qint64 n = CrawlFixture::recorded().size();
        const Run first = crawl(*db, root, threads);
        QCOMPARE(first.result, result(n, n, 0, CrawlFixture::badNames));
        // A single report, at the end: this tree is too small to cause one on the way.
        // writesInBatchesAndReportsProgress covers the larger case.
        QCOMPARE(first.progress, QList<qint64> { n });
        QCOMPARE(storedPaths(*db, tree.root()), CrawlFixture::recorded());

        // The bundle is one row of size 0, and the set compared above must match exactly, so rows
        // for its contents would fail there if the fixture does not list them.
        const auto app = db->file(tree.path(QStringLiteral("Tool.app")));
        QVERIFY(app);
        QCOMPARE(app->category, FileCategory::apps);
        QCOMPARE(app->size, qint64(0));
        QCOMPARE(app->rootID, *root.id);
        QCOMPARE(app->volumeID, QStringLiteral("vol-1"));
        const auto deck = db->file(tree.path(QStringLiteral("Deck.key")));
        QCOMPARE(deck->category, FileCategory::documents);
        const auto shot = db->file(tree.path(QStringLiteral("Screenshot from 2024-05-01.png")));
        QVERIFY(shot->isScreenshot);
        // A screenshot waits for text recognition, while the plain text file below is marked as
        // skipped at once.
        QCOMPARE(shot->ocrState, EnrichState::pending);
        const auto text = db->file(tree.path(QStringLiteral("a.txt")));
        QCOMPARE(text->size, qint64(5));
        QCOMPARE(text->ocrState, EnrichState::skipped);
        // The name is spelled with a plain "e" followed by a combining accent. The row must be
        // found under that same spelling, not only under the composed letter.
        QVERIFY(db->file(tree.path(QStringLiteral("Cafe\u0301.txt"))));

        // Nothing changed: nothing written, progress once at the end.
        const Run second = crawl(*db, root, threads);
        QCOMPARE(second.result, result(n, 0, 0, CrawlFixture::badNames));
        QCOMPARE(second.progress, QList<qint64> { n });
    }

    void changesSinceTheLastCrawl_data()
    {
        // `written` and `deleted` are what the second crawl must report for a tree of three files,
        // two of them in "work".
        QTest::addColumn<QString>("change");
        QTest::addColumn<qint64>("written");
        QTest::addColumn<qint64>("deleted");
        // A rename is seen as two changes: the new path is written and the old path's row is
        // deleted.
        QTest::newRow("renamed") << "rename" << qint64(1) << qint64(1);
        QTest::newRow("grown") << "grow" << qint64(1) << qint64(0);
        QTest::newRow("rewritten within the same second") << "sameSecond" << qint64(0) << qint64(0);
        QTest::newRow("modified a second later") << "nextSecond" << qint64(1) << qint64(0);
        QTest::newRow("opened") << "open" << qint64(1) << qint64(0);
        QTest::newRow("copied back in place, a new inode") << "newInode" << qint64(1) << qint64(0);
        QTest::newRow("hidden") << "hide" << qint64(0) << qint64(1);
        // Renaming the folder to one the crawl does not enter takes both of its files out of the
        // index, though they are still on disk.
        QTest::newRow("folder renamed opaque") << "opaque" << qint64(0) << qint64(2);
        QTest::newRow("replaced by a link") << "link" << qint64(0) << qint64(1);
        QTest::newRow("folder became unreadable name") << "badName" << qint64(0) << qint64(2);
    }
    void changesSinceTheLastCrawl()
    {
        QFETCH(QString, change);
        QFETCH(qint64, written);
        QFETCH(qint64, deleted);
        TempTree tree;
        // The 200 ms are chosen for the time cases: 700 ms more gives .900, still the same second,
        // while 800 ms more gives exactly the next one.
        const QDateTime stamp = QDateTime::fromMSecsSinceEpoch(1700000000200, Qt::UTC);
        const QString file = tree.write(QStringLiteral("work/report.txt"), "12345");
        tree.write(QStringLiteral("work/other.txt"), "x");
        tree.write(QStringLiteral("keep.txt"), "x");
        QVERIFY(TempTree::setTimes(file, stamp));
        auto db = test::temporaryDatabase();
        const IndexRoot root
            = db->addRoot(tree.root(), QStringLiteral("local"), QStringLiteral("folder"));
        QCOMPARE(crawl(*db, root).result, result(3, 3, 0));

        if (change == QLatin1String("rename")) {
            QVERIFY(QFile::rename(file, tree.path(QStringLiteral("work/renamed.txt"))));
        } else if (change == QLatin1String("grow")) {
            tree.write(QStringLiteral("work/report.txt"), "123456");
            // The old time is put back, so the modification time cannot give the change away; the
            // size goes from 5 bytes to 6.
            QVERIFY(TempTree::setTimes(file, stamp));
        } else if (change == QLatin1String("sameSecond")) {
            // Again five bytes, and a time within the same second. The new content goes unnoticed,
            // and the expected count of 0 writes pins that down.
            tree.write(QStringLiteral("work/report.txt"), "54321");
            QVERIFY(TempTree::setTimes(file, stamp.addMSecs(700)));
        } else if (change == QLatin1String("nextSecond")) {
            QVERIFY(TempTree::setTimes(file, stamp.addMSecs(800)));
        } else if (change == QLatin1String("open")) {
            // The modification time stays as it was and only the other time moves, to a minute
            // from now. The row must be written again, and the check at the end expects it to hold
            // a last-opened time.
            QVERIFY(TempTree::setTimes(file, stamp, QDateTime::currentDateTimeUtc().addSecs(60)));
        } else if (change == QLatin1String("newInode")) {
            // The same content, size and times, as a copy put back by a move across
            // file systems: only the inode tells.
            const QString copy = tree.write(QStringLiteral("work/report.copy"), "12345");
            QVERIFY(TempTree::setTimes(copy, stamp));
            // The system call replaces an existing target, which QFile::rename() refuses to do. It
            // also takes the ".copy" name away, so the crawl does not find a fourth file.
            QVERIFY(
                ::rename(QFile::encodeName(copy).constData(), QFile::encodeName(file).constData())
                == 0);
        } else if (change == QLatin1String("hide")) {
            QVERIFY(QFile::rename(file, tree.path(QStringLiteral("work/.report.txt"))));
        } else if (change == QLatin1String("opaque")) {
            QVERIFY(
                QDir(tree.root()).rename(QStringLiteral("work"), QStringLiteral("node_modules")));
        } else if (change == QLatin1String("link")) {
            QVERIFY(QFile::remove(file));
            // keep.txt still has its own row. The link that took the place of report.txt gets
            // none, hence one row deleted and nothing written.
            QVERIFY(QFile::link(tree.path(QStringLiteral("keep.txt")), file));
        } else if (change == QLatin1String("badName")) {
            const QByteArray from = QFile::encodeName(tree.path(QStringLiteral("work")));
            // The byte 0xff never occurs in valid UTF-8. The path is put together as bytes and
            // renamed by the system call, because a QString could not carry that byte through
            // unchanged.
            const QByteArray to = QFile::encodeName(tree.root()) + "/w\xffrk";
            QVERIFY(::rename(from.constData(), to.constData()) == 0);
        }
        const Run again = crawl(*db, root);
        // Only these two counts are compared with the table: the case with the bad name may also
        // count a skip, which a full comparison with result() would have to allow for.
        QCOMPARE(again.result.written, written);
        QCOMPARE(again.result.deleted, deleted);
        // Whatever the change was, the files seen must be as many as the rows left, so no old row
        // survives and no file seen lacks one.
        QCOMPARE(qint64(storedPaths(*db, tree.root()).size()), again.result.seen);
        if (change == QLatin1String("rename"))
            QVERIFY(storedPaths(*db, tree.root()).contains(QStringLiteral("work/renamed.txt")));
        if (change == QLatin1String("open"))
            QVERIFY(db->file(file)->lastOpenedAt);
        // The row must have taken over the inode of the file now at that path; otherwise each
        // later crawl would find a difference and write it again.
        if (change == QLatin1String("newInode"))
            QCOMPARE(db->file(file)->inode, FileFacts::stat(file)->inode);
    }

    // A tree changed in many places at once between two crawls: the second crawl
    // leaves the rows exactly as a first crawl of the changed tree makes them, and
    // writes only the files that are new or changed.
    void recrawlFollowsTheDisk_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<qint64>("written");
        QTest::addColumn<qint64>("deleted");
        QTest::newRow("new file") << "new" << qint64(1) << qint64(0);
        QTest::newRow("modified file") << "modify" << qint64(1) << qint64(0);
        QTest::newRow("deleted file") << "delete" << qint64(0) << qint64(1);
        QTest::newRow("renamed across folders") << "move" << qint64(1) << qint64(1);
        // Four files at three depths: x.txt, y.txt, sub/z.txt and sub/more/w.txt. Rows far below
        // the vanished folder have to go as well.
        QTest::newRow("deleted folder tree") << "deleteFolder" << qint64(0) << qint64(4);
        QTest::newRow("new folder deep inside") << "newDeep" << qint64(2) << qint64(0);
        QTest::newRow("file replaced by a folder") << "fileToFolder" << qint64(1) << qint64(1);
        // One row is written for the new file "box", and two are deleted: box/in.txt and
        // box/inner/in2.txt.
        QTest::newRow("folder replaced by a file") << "folderToFile" << qint64(1) << qint64(2);
        QTest::newRow("folder became unreadable") << "unreadable" << qint64(0) << qint64(2);
        // The sums of the rows above without the unreadable folder, which "all" leaves out:
        // 1+1+1+2+1+1 = 7 written and 1+1+4+1+2 = 9 deleted.
        QTest::newRow("all at once") << "all" << qint64(7) << qint64(9);
    }
    void recrawlFollowsTheDisk()
    {
        QFETCH(QString, change);
        QFETCH(qint64, written);
        QFETCH(qint64, deleted);
        TempTree tree;
        const QDateTime stamp = QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC);
        const QStringList files { u"a/one.txt"_s, u"a/two.txt"_s, u"a/b/c/deep.txt"_s,
            u"old/x.txt"_s, u"old/y.txt"_s, u"old/sub/z.txt"_s, u"old/sub/more/w.txt"_s, u"item"_s,
            u"box/in.txt"_s, u"box/inner/in2.txt"_s, u"top.txt"_s };
        // Each file starts with the same size and the same old time, so only the path tells the
        // rows apart until a step below changes something.
        for (const QString &file : files)
            QVERIFY(TempTree::setTimes(tree.write(file, "abc"), stamp));
        auto db = test::temporaryDatabase();
        const IndexRoot root
            = db->addRoot(tree.root(), QStringLiteral("local"), QStringLiteral("folder"));
        QCOMPARE(crawl(*db, root).result, result(files.size(), files.size(), 0));

        // The steps below are separate ifs, not an else chain, because "all" runs them one after
        // another. They touch different files, which is what lets their counts simply add up; a
        // new step must keep to that.
        const bool all = change == QLatin1String("all");
        if (all || change == QLatin1String("new"))
            tree.write(QStringLiteral("a/b/new.txt"), "new");
        if (all || change == QLatin1String("modify"))
            tree.write(QStringLiteral("a/two.txt"), "longer now");
        if (all || change == QLatin1String("delete"))
            QVERIFY(QFile::remove(tree.path(QStringLiteral("a/one.txt"))));
        if (all || change == QLatin1String("move"))
            QVERIFY(QFile::rename(
                tree.path(QStringLiteral("top.txt")), tree.path(QStringLiteral("a/b/c/top.txt"))));
        if (all || change == QLatin1String("deleteFolder"))
            QVERIFY(QDir(tree.path(QStringLiteral("old"))).removeRecursively());
        if (all || change == QLatin1String("newDeep")) {
            tree.write(QStringLiteral("a/b/c/d/e/f/g/h.txt"), "h");
            tree.write(QStringLiteral("a/b/c/d/e/f/g/i.txt"), "i");
        }
        if (all || change == QLatin1String("fileToFolder")) {
            // The file has to go first, since a folder cannot be created under a name that is
            // taken. The path "item" thus turns from a row into a parent of rows.
            QVERIFY(QFile::remove(tree.path(QStringLiteral("item"))));
            tree.write(QStringLiteral("item/now.txt"), "n");
        }
        if (all || change == QLatin1String("folderToFile")) {
            QVERIFY(QDir(tree.path(QStringLiteral("box"))).removeRecursively());
            tree.write(QStringLiteral("box"), "a file now");
        }
        if (change == QLatin1String("unreadable")) {
            if (::geteuid() == 0)
                QSKIP("the superuser reads every folder");
            QVERIFY(
                QFile::setPermissions(tree.path(QStringLiteral("box")), QFileDevice::WriteOwner));
        }
        const Run again = crawl(*db, root);
        if (change == QLatin1String("unreadable"))
            QFile::setPermissions(tree.path(QStringLiteral("box")),
                QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(again.result.written, written);
        QCOMPARE(again.result.deleted, deleted);

        // The reference: an empty database crawled with the same root settings has no old rows to
        // be misled by.
        auto fresh = test::temporaryDatabase();
        const IndexRoot freshRoot
            = fresh->addRoot(tree.root(), QStringLiteral("local"), QStringLiteral("folder"));
        const Run first = crawl(*fresh, freshRoot);
        QCOMPARE(again.result.seen, first.result.seen);
        QCOMPARE(storedFacts(*db), storedFacts(*fresh));

        // And nothing is left to do.
        QCOMPARE(crawl(*db, root).result, result(first.result.seen, 0, 0));
    }

    // Rows the walk can never list: the root's own rows outside its folder go, other
    // roots' rows inside it stay; a root named with a trailing "/" compares as well.
    void rowsOutsideTheWalk()
    {
        TempTree tree;
        tree.write(QStringLiteral("a/one.txt"), "1");
        tree.write(QStringLiteral("two.txt"), "2");
        auto db = test::temporaryDatabase();
        const IndexRoot root = db->addRoot(
            tree.root() + QLatin1Char('/'), QStringLiteral("local"), QStringLiteral("folder"));
        QCOMPARE(crawl(*db, root).result, result(2, 2, 0));
        // Finds the row by a path with a single "/", so the root's trailing slash must not have
        // ended up doubled in the stored path.
        QVERIFY(db->file(tree.path(QStringLiteral("a/one.txt"))));

        // This root lies inside the first one, under a name the crawl does not enter. Its folder
        // is never created on disk, since only its row matters.
        const IndexRoot other = db->addRoot(tree.path(QStringLiteral("node_modules")),
            QStringLiteral("local"), QStringLiteral("folder"));
        // Only the owner and the path matter to this test; the other values are fillers. The owner
        // must have been saved, as its id is dereferenced.
        auto row = [](const IndexRoot &owner, const QString &path) {
            return FileItem(std::nullopt, *owner.id, QStringLiteral("local"), path, 1, 1,
                std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, false, false, 0);
        };
        const FileItem stray = row(root, QStringLiteral("/nonexistent-folder/stray.txt"));
        const FileItem theirs = row(other, tree.path(QStringLiteral("node_modules/lib.js")));
        db->upsert({ stray, theirs });

        // Both files are unchanged, so nothing is written, and the one deletion is `stray`. The
        // total of 3 below is the two files plus the other root's row.
        QCOMPARE(crawl(*db, root).result, result(2, 0, 1));
        QVERIFY(!db->file(stray.path));
        QVERIFY(db->file(theirs.path));
        QCOMPARE(db->totalCount(), qint64(3));
    }

    void writesInBatchesAndReportsProgress()
    {
        TempTree tree;
        // Spreads the files over 40 folders of 62 or 63 each, so batches have to fill across
        // folders. The running number keeps names unique: 41 becomes many/d1/f41.txt.
        for (int i = 0; i < 2500; ++i)
            tree.write(QStringLiteral("many/d%1/f%2.txt").arg(i % 40).arg(i));
        auto db = test::temporaryDatabase();
        const IndexRoot root
            = db->addRoot(tree.root(), QStringLiteral("local"), QStringLiteral("folder"));

        const Run first = crawl(*db, root);
        QCOMPARE(first.result, result(2500, 2500, 0));
        // A write every 500 records, then the final (empty) write still reports.
        QCOMPARE(first.progress, (QList<qint64> { 500, 1000, 1500, 2000, 2500, 2500 }));
        QCOMPARE(db->totalCount(), qint64(2500));

        const Run second = crawl(*db, root);
        QCOMPARE(second.result, result(2500, 0, 0));
        // With nothing to write, there are no batches to report on. Progress then follows the
        // files seen, once at 2000 and once at the end.
        QCOMPARE(second.progress, (QList<qint64> { 2000, 2500 }));
    }

    void cancellationWritesWhatItHasAndDeletesNothing()
    {
        TempTree tree;
        for (int i = 0; i < 1200; ++i)
            tree.write(QStringLiteral("f%1.txt").arg(i));
        auto db = test::temporaryDatabase();
        const IndexRoot root
            = db->addRoot(tree.root(), QStringLiteral("local"), QStringLiteral("folder"));
        // A row whose file is gone: a complete crawl would delete it.
        FileItem stale(std::nullopt, *root.id, QStringLiteral("local"),
            tree.path(QStringLiteral("gone.txt")), 1, 1, std::nullopt, std::nullopt, std::nullopt,
            std::nullopt, false, false, false, 0);
        // And a row in a folder that is gone.
        FileItem staleBelow(std::nullopt, *root.id, QStringLiteral("local"),
            tree.path(QStringLiteral("gone/x.txt")), 1, 1, std::nullopt, std::nullopt, std::nullopt,
            std::nullopt, false, false, false, 0);
        // Stored before any crawl, so these two rows are in the database when the cancelled run
        // starts and can be told apart from what it writes.
        db->upsert({ stale, staleBelow });

        int asked = 0;
        // The first 700 questions are answered no and each later one yes, which stops the crawl
        // after the first batch of 500 but before the end. The counter has no lock, so it relies
        // on calls that do not overlap.
        const Run run = crawl(*db, root, 4, [&] { return ++asked > 700; });
        QCOMPARE(run.result.deleted, qint64(0));
        QVERIFY(run.result.written >= 500);
        QVERIFY(run.result.written < 1200);
        // Records gathered before the stop are still written, so none is counted as seen and then
        // dropped.
        QCOMPARE(run.result.seen, run.result.written);
        // The two stale rows are still there: an interrupted crawl cannot tell a file that is gone
        // from one it has not reached.
        QCOMPARE(db->totalCount(), run.result.written + 2);
        QVERIFY(db->file(stale.path));
        QVERIFY(db->file(staleBelow.path));

        const Run complete = crawl(*db, root);
        QCOMPARE(complete.result.deleted, qint64(2));
        // The next crawl picks up where the rows end. If the cancelled run wrote 700 files, this
        // one writes the other 500 and leaves the 700 alone.
        QCOMPARE(complete.result.written, 1200 - run.result.written);
        QVERIFY(!db->file(stale.path));
        QVERIFY(!db->file(staleBelow.path));
    }

    // A stop reaches a walk that has handed the writer nothing yet: the walk ends at its
    // next entry, not once it has gathered the writer's next records.
    void aStopEndsTheWalkAtItsNextEntry()
    {
        TempTree tree;
        // 400 files in all, fewer than the 500 that make a batch, so the walk could run to its end
        // without a write to interrupt it.
        for (int folder = 0; folder < 40; ++folder) {
            for (int i = 0; i < 10; ++i)
                tree.write(QStringLiteral("d%1/f%2.txt").arg(folder).arg(i));
        }
        auto db = test::temporaryDatabase();
        const IndexRoot root = db->addRoot(tree.root(), u"local"_s, u"folder"_s);
        Crawler crawler(*db, root, QDir::homePath());
        // The walk waits in the first folder it opens (the root) until let go.
        std::mutex mutex;
        // Serves both directions: the hook announces that a folder is open, and the test announces
        // that the walk may go on. Each side waits on its own condition, so a wake-up meant for
        // the other does no harm.
        std::condition_variable changed;
        bool holding = true;
        int opened = 0;
        crawler.setFolderHooks(
            [&](const QString &) {
                std::unique_lock lock(mutex);
                // Only the first folder is held back; later ones would just be counted, so a walk
                // that ignores the stop shows up as a count above 1. Waiting releases the mutex,
                // which lets the test thread look at `opened`.
                if (++opened == 1) {
                    changed.notify_all();
                    changed.wait(lock, [&] { return !holding; });
                }
            },
            {});
        std::atomic<bool> cancelled = false;
        Crawler::Result result;
        // The crawl needs a thread of its own because it cannot finish while the hook holds it,
        // and the test thread is the one to let it go.
        std::thread running([&] { result = crawler.run({}, [&] { return cancelled.load(); }); });
        {
            std::unique_lock lock(mutex);
            // Checks the condition before sleeping, so nothing is lost if the folder was opened
            // before this thread got here.
            changed.wait(lock, [&] { return opened > 0; });
        }
        // Both signals must be given while the walk is still held. Were it let go first, it could
        // open more folders before the stop arrived, and the count below would depend on timing.
        cancelled = true;
        crawler.stop();
        {
            std::lock_guard lock(mutex);
            holding = false;
            changed.notify_all();
        }
        // The hooks and the thread use local variables by reference, so the thread must end before
        // they do. After the join, `opened` and `result` can be read without the lock.
        running.join();
        QCOMPARE(opened, 1);
        QCOMPARE(result.written, qint64(0));
        QCOMPARE(result.deleted, qint64(0));
    }

    void rootsThatCannotBeCrawled()
    {
        TempTree tree;
        auto db = test::temporaryDatabase();
        // The folder is registered but never created, so there is nothing to open.
        const IndexRoot root = db->addRoot(tree.path(QStringLiteral("missing")),
            QStringLiteral("local"), QStringLiteral("folder"));
        FileItem kept(std::nullopt, *root.id, QStringLiteral("local"),
            tree.path(QStringLiteral("missing/a.txt")), 1, 1, std::nullopt, std::nullopt,
            std::nullopt, std::nullopt, false, false, false, 0);
        db->upsert({ kept });
        const Run run = crawl(*db, root);
        QCOMPARE(run.result, result(0, 0, 0));
        // Not even the closing report is made, unlike a crawl that finds nothing changed.
        QVERIFY(run.progress.isEmpty());
        QVERIFY(db->file(kept.path)); // an unreadable root deletes nothing

        // A copy without an id, pointed at a folder that does exist and gets a file. The missing
        // id is then the only reason for seeing nothing, and the total stays at the one row kept
        // above.
        IndexRoot unsaved = root;
        unsaved.id.reset();
        unsaved.path = tree.root();
        tree.write(QStringLiteral("a.txt"));
        QCOMPARE(crawl(*db, unsaved).result, result(0, 0, 0));
        QCOMPARE(db->totalCount(), qint64(1));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_GUILESS_MAIN(TestCrawler)
#include "tst_crawler.moc"
