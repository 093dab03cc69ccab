/*
 * Changes real folders and checks what the watcher reports about them. A Collector's handler
 * stores each delivered batch under a lock, and the test polls it with the QTRY macros, because
 * events arrive some time after the change that caused them. Watch counts are checked beside the
 * events, since they show which folders are followed. The watch budget belongs to the whole
 * process, so tests that lower it rely on cleanup() to restore it, and the counts of watches in
 * use are compared with a value read earlier.
 */
#include "FolbyPlatform/FsEventWatcher.h"
#include "tests/support/TempTree.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <memory>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace folby;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Event = FsEventWatcher::Event;

namespace {

// Collects the batches a watcher delivers.
struct Collector
{
    // Guards batches, which the handler fills while the test's thread polls.
    std::mutex mutex;
    // One inner list for each delivery. The grouping is kept because the coalescing and overflow
    // tests examine single batches.
    QList<QList<Event>> batches;

    // The lambda keeps a bare pointer to this collector, so the collector must outlive the
    // watcher. The tests declare it first, and so it is destroyed last.
    FsEventWatcher::Handler handler()
    {
        return [this](const QList<Event> &batch) {
            std::lock_guard lock(mutex);
            batches << batch;
        };
    }
    // Returns a copy taken under the lock, so callers can loop over it while new batches arrive.
    QList<QList<Event>> all()
    {
        std::lock_guard lock(mutex);
        return batches;
    }
    // Takes no lock of its own: all() does, and locking the same std::mutex twice on one thread is
    // not allowed.
    QList<Event> events()
    {
        QList<Event> flat;
        for (const auto &b : all())
            flat << b;
        return flat;
    }
    // Joins the flags of all events for the path so far, whether they came in one batch or
    // several. A path never reported gives 0. Flags are not cleared between steps of a test, so an
    // earlier event still counts later.
    quint32 flagsOf(const QString &path)
    {
        quint32 flags = 0;
        for (const Event &e : events())
            if (e.path == path)
                flags |= e.flags;
        return flags;
    }
    // True only when every bit of the flag argument has been seen, so several flags can be awaited
    // in one call, in whatever order they arrive.
    bool saw(const QString &path, quint32 flag) { return (flagsOf(path) & flag) == flag; }
};

// A short latency keeps the waits brief; tests that need a batch to stay open longer raise it.
FsEventWatcher::Options fast()
{
    FsEventWatcher::Options options;
    options.latency = 50ms;
    return options;
}

// Sets a folder's access time a day before its modification time, so that any
// listing of it (relatime included) would move it.
bool ageAccessTime(const QString &path)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    // The first entry is the access time and the second the modification time, which UTIME_OMIT
    // leaves alone. Only the access time moves back, by 86400 seconds.
    const timespec times[2] = { { st.st_mtim.tv_sec - 86400, 0 }, { 0, UTIME_OMIT } };
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

// Whole seconds are enough, since the aged time is a day off and any update jumps by far more than
// one second. A failed stat gives -1.
qint64 accessTime(const QString &path)
{
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? qint64(st.st_atim.tv_sec) : -1;
}

// The leading :: on the inner call matters: an unqualified name would find this function first. As
// with the system call, moving between file systems fails, so tests that move items between two
// trees need both on the same one.
bool rename(const QString &from, const QString &to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace

class TestFsEventWatcher : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs this after each test function and each data row, even a failed one, so a lowered
    // budget cannot starve the next test.
    void cleanup() { FsEventWatcher::resetWatchBudget(); }

    void reportsFileChanges()
    {
        test::TempTree tree;
        tree.mkdir(QStringLiteral("sub"));
        const QString old = tree.write(QStringLiteral("sub/old.txt"), "x");
        const QString doomed = tree.write(QStringLiteral("doomed.txt"), "x");
        Collector c;
        FsEventWatcher watcher(tree.root(), c.handler(), fast());
        QVERIFY2(watcher.isRunning(), qPrintable(watcher.error()));
        // The root and "sub". Files get no watch of their own; their folder's watch reports them.
        QCOMPARE(watcher.watchCount(), 2);

        const QString made = tree.write(QStringLiteral("sub/new.txt"), "hello");
        // Moves the file between two watched folders, so both the old and the new path must be
        // reported as renamed.
        QVERIFY(rename(old, tree.path(QStringLiteral("renamed.txt"))));
        QVERIFY(QFile::remove(doomed));
        // A change of permissions alone, which supplies the metadata flag awaited below; the write
        // before it supplies the created and modified ones.
        QVERIFY(
            QFile::setPermissions(made, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

        QTRY_VERIFY(c.saw(made,
            FsEventWatcher::ItemCreated | FsEventWatcher::ItemModified
                | FsEventWatcher::ItemInodeMetaMod));
        QTRY_VERIFY(c.saw(old, FsEventWatcher::ItemRenamed));
        QTRY_VERIFY(c.saw(tree.path(QStringLiteral("renamed.txt")), FsEventWatcher::ItemRenamed));
        QTRY_VERIFY(c.saw(doomed, FsEventWatcher::ItemRemoved));
        QVERIFY(!(c.flagsOf(made) & FsEventWatcher::ItemIsDir));

        // Ids grow through the stream and never pass the process's current id.
        quint64 last = 0;
        // The comparison is strict and starts from 0, so no id may be 0 and no two events may
        // share one.
        for (const Event &e : c.events()) {
            QVERIFY(e.id > last);
            last = e.id;
        }
        QVERIFY(FsEventWatcher::currentEventId() >= last);
    }

    // The watches keep their folders' paths as UTF-8 bytes: names beyond ASCII, whose
    // bytes outnumber their characters, must come back whole after a move.
    void followsFoldersAsTheyAppearAndMove_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<QString>("c");
        QTest::newRow("plain names") << u"a"_s << u"b"_s << u"c"_s;
        QTest::newRow("names beyond ASCII") << u"Ärger"_s << u"日本"_s << u"café ☕"_s;
    }
    void followsFoldersAsTheyAppearAndMove()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(QString, c);
        test::TempTree tree;
        test::TempTree outside;
        Collector events;
        FsEventWatcher watcher(tree.root(), events.handler(), fast());
        QVERIFY(watcher.isRunning());

        // A new folder gets a watch: files written in it later are reported.
        QVERIFY(QDir().mkpath(tree.path(a + u'/' + b)));
        QTRY_VERIFY(
            events.saw(tree.path(a), FsEventWatcher::ItemCreated | FsEventWatcher::ItemIsDir));
        // The root, the outer folder and the inner one. mkpath makes both at once, so the inner
        // folder may exist before the outer one is watched; the watcher has to look inside a new
        // folder and not just wait for events from it.
        QTRY_COMPARE(watcher.watchCount(), 3);
        QVERIFY(watcher.isWatching(tree.path(a + u'/' + b)));
        tree.write(a + u'/' + b + u"/one.txt"_s);
        QTRY_VERIFY(
            events.saw(tree.path(a + u'/' + b + u"/one.txt"_s), FsEventWatcher::ItemCreated));

        // Renamed inside the tree: later events carry the new path.
        QVERIFY(rename(tree.path(a), tree.path(c)));
        QTRY_VERIFY(
            events.saw(tree.path(c), FsEventWatcher::ItemRenamed | FsEventWatcher::ItemIsDir));
        // Checked without waiting: once the rename has been delivered, the folders below must
        // already be known under their new path.
        QVERIFY(watcher.isWatching(tree.path(c + u'/' + b)));
        tree.write(c + u'/' + b + u"/two.txt"_s);
        QTRY_VERIFY(
            events.saw(tree.path(c + u'/' + b + u"/two.txt"_s), FsEventWatcher::ItemCreated));
        // The inner folder itself was never renamed, only its parent. A watch still holding the
        // old path would report the file here.
        QVERIFY(events.flagsOf(tree.path(a + u'/' + b + u"/two.txt"_s)) == 0);

        // Moved out: its watches go, nothing is reported from where it went.
        QVERIFY(rename(tree.path(c), outside.path(c)));
        QTRY_VERIFY(events.saw(tree.path(c), FsEventWatcher::ItemRenamed));
        // Down from 3 to 1: moving the outer folder away must drop the inner folder's watch too,
        // leaving the root's.
        QTRY_COMPARE(watcher.watchCount(), 1);

        // Moved in from outside: watched like a new folder.
        outside.write(u"in/"_s + b + u"/x.txt"_s);
        QVERIFY(rename(outside.path(u"in"_s), tree.path(u"in"_s)));
        // The root, "in" and the folder inside it. The move gives one event for "in" alone, so the
        // inner folder has to be found by reading the new arrival.
        QTRY_COMPARE(watcher.watchCount(), 3);
        tree.write(u"in/"_s + b + u"/y.txt"_s);
        QTRY_VERIFY(events.saw(tree.path(u"in/"_s + b + u"/y.txt"_s), FsEventWatcher::ItemCreated));
        // A watch that outlived the move out of the tree would show up as a path under the other
        // tree.
        for (const Event &e : events.events())
            QVERIFY2(!e.path.startsWith(outside.root()), qPrintable(e.path));
    }

    void refusedFoldersGetNoWatch()
    {
        test::TempTree tree;
        tree.write(QStringLiteral("node_modules/pkg/index.js"));
        tree.write(QStringLiteral(".hidden/x"));
        tree.write(QStringLiteral("docs/a.txt"));
        auto options = fast();
        // Returning true refuses a folder, and with it everything below, so "node_modules/pkg" is
        // not watched either although its own name would pass.
        options.skipDirectory = [](const QString &name, const QString &) {
            return name.startsWith(u'.') || name == QLatin1String("node_modules");
        };
        Collector c;
        FsEventWatcher watcher(tree.root(), c.handler(), options);
        QCOMPARE(watcher.watchCount(), 2); // the root and docs

        tree.write(QStringLiteral("node_modules/pkg/more.js"));
        // Made after the start, so the filter must also hold for folders found while running.
        QVERIFY(QDir().mkpath(tree.path(QStringLiteral("later/node_modules/dep"))));
        tree.write(QStringLiteral("docs/b.txt"));
        QTRY_VERIFY(c.saw(tree.path(QStringLiteral("docs/b.txt")), FsEventWatcher::ItemCreated));
        QTRY_COMPARE(watcher.watchCount(), 3); // + later, not its node_modules
        // Written before "seen.txt", so that by the time that file is reported, an event from a
        // wrongly placed watch would have been queued ahead of it.
        tree.write(QStringLiteral("later/node_modules/dep/z.js"));
        tree.write(QStringLiteral("later/seen.txt"));
        QTRY_VERIFY(
            c.saw(tree.path(QStringLiteral("later/seen.txt")), FsEventWatcher::ItemCreated));
        // The slash on both sides allows an event for the refused folder itself, which its watched
        // parent may report, and rejects any path inside it.
        for (const Event &e : c.events())
            QVERIFY2(!e.path.contains(QLatin1String("/node_modules/")), qPrintable(e.path));
    }

    void firstEventAtOnceThenCoalesced()
    {
        test::TempTree tree;
        Collector c;
        auto options = fast();
        // Longer than the usual 50 ms, so the burst below falls into few windows and the merging
        // becomes visible.
        options.latency = 300ms;
        FsEventWatcher watcher(tree.root(), c.handler(), options);
        const QString first = tree.write(QStringLiteral("first.txt"), "1");
        QTRY_VERIFY(!c.all().isEmpty());
        // The very first change opens the first batch.
        QCOMPARE(c.all().first().first().path, first);

        QElapsedTimer span;
        span.start();
        for (int round = 0; round < 40; ++round)
            for (int f = 0; f < 5; ++f)
                tree.write(QStringLiteral("burst%1.txt").arg(f), QByteArray::number(round));
        // burst4.txt is the last file of each round, and it counts as modified as soon as one of
        // its writes is reported.
        QTRY_VERIFY(c.saw(tree.path(QStringLiteral("burst4.txt")), FsEventWatcher::ItemModified));
        // 200 writes come out as a few batches, each naming a path at most once.
        // Batches leave at most once per latency, so a slow machine that spreads
        // the writes over a longer span may see more of them; never one per write.
        const qsizetype bound = 2 + span.elapsed() / 300;
        // The division is whole: after 650 ms the bound is 2 + 650 / 300 = 4 batches. The 2 leaves
        // room for the batch sent at once and for one unfinished window.
        QVERIFY2(c.all().size() <= bound,
            qPrintable(u"%1 batches in %2 ms"_s.arg(c.all().size()).arg(span.elapsed())));
        for (const auto &batch : c.all()) {
            // A set drops repeats, so equal sizes mean no path occurs twice within a batch.
            QSet<QString> paths;
            for (const Event &e : batch)
                paths.insert(e.path);
            QCOMPARE(paths.size(), batch.size());
        }
    }

    void overflowBecomesARescanOfTheRoot_data()
    {
        QTest::addColumn<bool>("injected");
        QTest::newRow("kernel queue overflow") << true;
        QTest::newRow("batch past its bound") << false;
    }
    void overflowBecomesARescanOfTheRoot()
    {
        QFETCH(bool, injected);
        test::TempTree tree;
        Collector c;
        auto options = fast();
        // Long enough for the writes below to gather in one pending batch behind the first
        // delivery.
        options.latency = 200ms;
        options.maxBatchPaths = 10;
        FsEventWatcher watcher(tree.root(), c.handler(), options);
        const QString first = tree.write(QStringLiteral("first.txt"));
        QTRY_VERIFY(c.saw(first, FsEventWatcher::ItemCreated)); // the window is open now
        if (injected) {
            // Leaves a path waiting when the overflow arrives. It must not appear beside the
            // rescan, because the rescan covers it.
            tree.write(QStringLiteral("second.txt"));
            watcher.injectOverflow();
        } else {
            // Fifty paths against a bound of 10. Past the bound, the batch gives up its list and
            // asks for one scan of the whole tree.
            for (int i = 0; i < 50; ++i)
                tree.write(QStringLiteral("f%1.txt").arg(i));
        }
        QTRY_VERIFY(c.saw(tree.root(), FsEventWatcher::MustScanSubDirs));
        const QList<Event> rescan = c.all().last();
        // A single event for the root replaces the paths gathered before it.
        QCOMPARE(rescan.size(), 1);
        QCOMPARE(rescan.first().path, tree.root());
    }

    // Every watch removed queues an event; stopping a tree of more folders than the
    // kernel's queue holds must not overflow it and make the other trees rescan.
    void stoppingALargeTreeLeavesOthersAlone()
    {
        QFile limitFile(QStringLiteral("/proc/sys/fs/inotify/max_queued_events"));
        QVERIFY(limitFile.open(QIODevice::ReadOnly));
        const int queueLimit = limitFile.readAll().trimmed().toInt();
        // More folders than the queue has places: with a limit of 16384, 17384 are made, so one
        // queued event for each removed watch would be too many.
        const int folders = queueLimit + 1000;
        // Text that is no number reads as 0 and skips too. The cap of 200000 bounds the time spent
        // making folders, and the spare 100 leaves watches for the two roots and whatever else is
        // in use.
        if (queueLimit <= 0 || folders > 200000 || folders + 100 > FsEventWatcher::watchBudget())
            QSKIP("the kernel's event queue is too large to fill here");

        test::TempTree large;
        for (int i = 0; i < folders; ++i)
            QVERIFY(
                ::mkdir(QFile::encodeName(large.path(QString::number(i))).constData(), 0700) == 0);
        test::TempTree small;
        Collector c;
        // Must be running before the large tree stops, because it is the bystander whose events
        // could be lost.
        FsEventWatcher other(small.root(), c.handler(), fast());
        Collector ignored;
        FsEventWatcher big(large.root(), ignored.handler(), fast());
        // One watch for each folder plus the root. If some were missing, the stop would remove too
        // few watches to prove anything.
        QCOMPARE(big.watchCount(), folders + 1);

        big.stop();
        const QString after = small.write(QStringLiteral("after.txt"));
        // Waiting for a change made after the stop gives an overflow time to show before its
        // absence is checked.
        QTRY_VERIFY(c.saw(after, FsEventWatcher::ItemCreated));
        QVERIFY(!c.saw(small.root(), FsEventWatcher::MustScanSubDirs));
    }

    void limitedWatcherRescansInstead()
    {
        test::TempTree tree;
        for (int i = 0; i < 10; ++i)
            tree.mkdir(QStringLiteral("d%1").arg(i));
        // Set relative to what is already in use, so exactly 4 more watches can be had whatever
        // the process holds.
        FsEventWatcher::setWatchBudget(FsEventWatcher::watchesInUse() + 4);
        Collector c;
        auto options = fast();
        options.limitedRescanInterval = 100ms;
        FsEventWatcher watcher(tree.root(), c.handler(), options);
        QVERIFY(watcher.isRunning());
        // The tree needs 11 watches, for the root and ten folders, but gets 4. It keeps running on
        // those and makes up for the rest with rescans.
        QVERIFY(watcher.isLimited());
        QCOMPARE(watcher.watchCount(), 4);
        // Nothing in the tree changes here, so this event can only come from the repeated rescan,
        // every 100 ms.
        QTRY_VERIFY(c.saw(tree.root(), FsEventWatcher::MustScanSubDirs));

        // The budget is shared: a second watcher gets nothing beyond it.
        test::TempTree other;
        Collector c2;
        FsEventWatcher second(other.root(), c2.handler(), options);
        // Without a watch for even its root, a watcher does not run at all, unlike the limited one
        // above, and its error names the limit.
        QVERIFY(!second.isRunning());
        QVERIFY(second.error().contains(QLatin1String("limit")));

        watcher.stop();
        // The budget was the starting use plus 4, so budget minus 4 is the starting use: the
        // stopped watcher gave back all it took.
        QCOMPARE(FsEventWatcher::watchesInUse(), FsEventWatcher::watchBudget() - 4);
    }

    // A tree whose owner adds the folders runs out of watches on the owner's thread;
    // its rescans come all the same, with nothing else happening to wake the reader.
    void drivenTreeOutOfWatchesRescans()
    {
        test::TempTree tree;
        for (int i = 0; i < 10; ++i)
            tree.mkdir(QStringLiteral("d%1").arg(i));
        FsEventWatcher::setWatchBudget(FsEventWatcher::watchesInUse() + 4);
        Collector c;
        auto options = fast();
        options.limitedRescanInterval = 100ms;
        // The constructor now watches the root alone, which fits the budget, so the watcher is not
        // limited until its owner asks for more.
        options.watchSubfolders = false;
        FsEventWatcher watcher(tree.root(), c.handler(), options);
        QVERIFY(!watcher.isLimited());
        // Adds the ten subfolders on the calling thread. The root already holds one of the 4
        // watches, so three folders get one and the tree is limited by the time the call returns.
        watcher.watchTree(tree.root());
        QVERIFY(watcher.isLimited());
        QCOMPARE(watcher.watchCount(), 4);
        QTRY_VERIFY(c.saw(tree.root(), FsEventWatcher::MustScanSubDirs));
    }

    void rootGoneIsReportedOnce()
    {
        QTemporaryDir parent;
        // Events are compared with this path as text, so symbolic links in the temporary folder's
        // path are resolved first.
        const QString root = QDir(parent.path()).canonicalPath() + QStringLiteral("/root");
        QVERIFY(QDir().mkpath(root + QStringLiteral("/inner")));
        Collector c;
        FsEventWatcher watcher(root, c.handler(), fast());
        // Read after the start, so it includes this tree's two watches, for the root and "inner".
        // Both must be given back once the root is gone.
        const int before = FsEventWatcher::watchesInUse();
        QVERIFY(QDir(root).removeRecursively());
        QTRY_VERIFY(c.saw(root, FsEventWatcher::RootChanged));
        QTRY_VERIFY(!watcher.isRunning());
        QCOMPARE(FsEventWatcher::watchesInUse(), before - 2);
    }

    // Once its root is gone, the tree takes no watches from its owner: the folders
    // made again at the old paths are not the tree it was following.
    void drivenTreeTakesNoWatchesOnceRootIsGone()
    {
        QTemporaryDir parent;
        const QString root = QDir(parent.path()).canonicalPath() + QStringLiteral("/root");
        QVERIFY(QDir().mkpath(root));
        Collector c;
        auto options = fast();
        options.watchSubfolders = false;
        FsEventWatcher watcher(root, c.handler(), options);
        QVERIFY(QDir(root).removeRecursively());
        QTRY_VERIFY(c.saw(root, FsEventWatcher::RootChanged));
        // The folders may be made again only after the watcher has ended; made sooner, they could
        // be mistaken for the tree it still follows.
        QTRY_VERIFY(!watcher.isRunning());
        QVERIFY(QDir().mkpath(root + QStringLiteral("/inner/deeper")));
        // Taken just before the two calls, which must both be ignored: the count stays 0 and the
        // process uses no further watch.
        const int before = FsEventWatcher::watchesInUse();
        watcher.watchTree(root);
        watcher.watchFolder(root + QStringLiteral("/inner"));
        QCOMPARE(watcher.watchCount(), 0);
        QCOMPARE(FsEventWatcher::watchesInUse(), before);
    }

    void stopIsIdempotentAndFinal()
    {
        test::TempTree tree;
        auto c = std::make_shared<Collector>();
        // Held by pointer so that the test can choose when the destructor runs, which stops the
        // watcher once more.
        auto watcher = std::make_unique<FsEventWatcher>(tree.root(), c->handler(), fast());
        const int inUse = FsEventWatcher::watchesInUse();
        watcher->stop();
        watcher->stop();
        QVERIFY(!watcher->isRunning());
        // The tree has no subfolders, so only the root's watch is given back, and the second stop
        // must not subtract it again.
        QCOMPARE(FsEventWatcher::watchesInUse(), inUse - 1);
        // Written with the first watcher stopped. The last check of this test looks for it, after
        // another watcher on the same tree has had time to deliver.
        tree.write(QStringLiteral("after.txt"));
        watcher.reset(); // and a third time, on release

        // A watcher that never started stops quietly too.
        FsEventWatcher missing(tree.path(QStringLiteral("nope")), c->handler(), fast());
        QVERIFY(!missing.isRunning());
        QVERIFY(!missing.error().isEmpty());
        missing.stop();
        missing.stop();

        // Stopping from inside the handler neither deadlocks nor delivers again.
        std::atomic<int> calls = 0;
        // Declared before it is assigned so that the handler can capture it by reference. The
        // handler uses it, so nothing in the tree may change until the assignment is done.
        std::unique_ptr<FsEventWatcher> self;
        self = std::make_unique<FsEventWatcher>(
            tree.root(),
            [&](const QList<Event> &) {
                ++calls;
                self->stop();
            },
            fast());
        tree.write(QStringLiteral("one.txt"));
        QTRY_COMPARE(calls.load(), 1);
        // Written after the handler has stopped its own watcher; a further delivery would raise
        // the count to 2.
        tree.write(QStringLiteral("two.txt"));
        QVERIFY(!self->isRunning());
        self.reset();
        QCOMPARE(calls.load(), 1);
        QVERIFY(c->events().isEmpty());
    }

    // Starting to watch reads every folder of the tree; that must not make a bundle or
    // a rich-text folder look opened today.
    void watchingLeavesAccessTimes()
    {
        test::TempTree tree;
        const QStringList folders { QStringLiteral("Tool.app"), QStringLiteral("Tool.app/Contents"),
            QStringLiteral("Notes.rtfd"), QStringLiteral("plain"), QStringLiteral("plain/sub") };
        tree.write(QStringLiteral("Tool.app/Contents/Info.plist"));
        tree.write(QStringLiteral("Notes.rtfd/TXT.rtf"));
        tree.write(QStringLiteral("plain/sub/x.txt"));
        const QString control = tree.mkdir(QStringLiteral("control"));
        tree.write(QStringLiteral("control/y.txt"));
        // Ageing comes after all the writes, since each file or folder created moves the
        // modification time of the folder holding it.
        for (const QString &folder : folders + QStringList { QStringLiteral("control") })
            QVERIFY(ageAccessTime(tree.path(folder)));
        const qint64 aged = accessTime(control);
        // A trial listing of a folder left out of the comparison. If its access time stays put,
        // for instance on a noatime mount, the test would pass whatever the watcher does, so it is
        // skipped.
        QDir(control).entryList();
        if (accessTime(control) == aged)
            QSKIP("this file system does not move access times on a listing");

        QHash<QString, qint64> before;
        for (const QString &folder : folders)
            before.insert(folder, accessTime(tree.path(folder)));
        Collector c;
        FsEventWatcher watcher(tree.root(), c.handler(), fast());
        QVERIFY(watcher.isRunning());
        // The root, the five listed folders and "control". The count shows that every folder was
        // really reached, so the unchanged times below mean something.
        QCOMPARE(watcher.watchCount(), 7);
        for (const QString &folder : folders)
            QVERIFY2(accessTime(tree.path(folder)) == before.value(folder), qPrintable(folder));
    }

    void namesThatAreNotUtf8AreSkipped()
    {
        test::TempTree tree;
        Collector c;
        FsEventWatcher watcher(tree.root(), c.handler(), fast());
        // The byte ff never occurs in UTF-8, so this name has no faithful form as a string. It is
        // built as bytes and used with system calls only.
        const QByteArray bad = QFile::encodeName(tree.root()) + "/bad\xff.txt";
        const int fd = ::open(bad.constData(), O_CREAT | O_WRONLY, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
        // Created after the bad name, so its event also shows that the watcher carried on past it.
        const QString good = tree.write(QStringLiteral("good.txt"));
        QTRY_VERIFY(c.saw(good, FsEventWatcher::ItemCreated));
        // The name is never given; its folder is, with no change flag, so the owner
        // learns that an entry was passed over.
        QTRY_COMPARE(c.events().size(), 2);
        // An exact comparison: the folder flag alone, with no sign of a creation or change.
        QCOMPARE(c.flagsOf(tree.root()), quint32(FsEventWatcher::ItemIsDir));
        // One new file can raise several kernel events carrying its name, so only a lower bound is
        // certain.
        QVERIFY(watcher.skippedNames() >= 1);
        ::unlink(bad.constData()); // the temporary folder's own clean-up cannot name it
    }
};

// No GUI application is needed here either; the event queue belongs to the kernel and not to a
// window system.
QTEST_GUILESS_MAIN(TestFsEventWatcher)
#include "tst_fseventwatcher.moc"
