#include "FolbyCore/EnrichState.h"
#include "FolbyEngine/Crawler.h"
#include "FolbyEngine/EngineEvent.h"
#include "FolbyEngine/Enricher.h"
#include "FolbyEngine/EventHub.h"
#include "FolbyEngine/Indexer.h"
#include "FolbyEngine/ItemBuilder.h"
#include "FolbyEngine/TreeWalker.h"
#include "FolbyPlatform/MediaProbe.h"
#include "FolbyPlatform/Ocr.h"
#include "FolbyPlatform/TextExtractor.h"
#include "FolbyStore/FolbyDatabase.h"
#include "FolbyStore/Sql/DatabaseError.h"

#include "tests/support/SmallDisk.h"
#include "tests/support/SoundFixture.h"
#include "tests/support/TempTree.h"
#include "tests/support/UnprivilegedFiles.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QtTest>

#include <atomic>
#include <climits>
#include <cstring>

#include <dirent.h>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace folby;
using namespace std::chrono_literals;

namespace {

// A file of `size` bytes that takes no room on disk: a header, then a hole.
QString sparseFile(test::TempTree &tree, const QString &name, const QByteArray &head, qint64 size)
{
    const QString path = tree.write(name, head);
    if (::truncate(QFile::encodeName(path).constData(), off_t(size)) != 0)
        return {};
    return path;
}

// A folder chain below `parent` deep enough that its last folder's path is over
// PATH_MAX; made relative to open folders, as no path of that length can be used.
void makeDeepChain(const QString &parent)
{
    int fd = ::open(QFile::encodeName(parent).constData(), O_RDONLY | O_DIRECTORY);
    const QByteArray name(200, 'd');
    for (qsizetype length = parent.size(); length < PATH_MAX + 200; length += name.size() + 1) {
        ::mkdirat(fd, name.constData(), 0755);
        const int next = ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
    }
    ::close(fd);
}

// Removes a tree by descriptors, so paths over PATH_MAX go too.
void removeTree(int parentFd, const char *name)
{
    const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (fd >= 0) {
        ::fchmod(fd, 0700);
        if (DIR *dir = ::fdopendir(fd)) {
            while (dirent *e = ::readdir(dir)) {
                if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
                    continue;
                if (::unlinkat(::dirfd(dir), e->d_name, 0) != 0)
                    removeTree(::dirfd(dir), e->d_name);
            }
            ::closedir(dir);
        } else {
            ::close(fd);
        }
    }
    ::unlinkat(parentFd, name, AT_REMOVEDIR);
}

bool move(const QString &from, const QString &to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

QString textImage(test::TempTree &tree, const QString &name)
{
    QImage image(600, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(40);
    painter.setFont(font);
    painter.drawText(20, 100, QStringLiteral("Quarterly report"));
    painter.end();
    const QString path = tree.path(name);
    image.save(path);
    return path;
}

QString onePagePdf(test::TempTree &tree, const QString &name)
{
    const QString path = tree.path(name);
    QPdfWriter writer(path);
    QPainter painter(&writer);
    painter.drawText(100, 100, QStringLiteral("Kilimanjaro"));
    painter.end();
    return path;
}

int countOf(const QList<EngineEvent> &events, EngineEvent::Kind kind)
{
    return int(std::count_if(
        events.begin(), events.end(), [kind](const EngineEvent &e) { return e.kind() == kind; }));
}

} // namespace

class TestResilience : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { test::SmallDisk::isolateMounts(); }

    // A library SQLite could open only read-only is refused at once, with SQLite's
    // error, rather than accepted and failing on every write.
    void writeProtectedLibraryIsRefused()
    {
        test::TempTree data;
        const QString path = data.path(QStringLiteral("Folby.sqlite"));
        FolbyDatabase(path).addRoot(data.root(), QStringLiteral("local"), QStringLiteral("folder"));
        QVERIFY(test::UnprivilegedFiles::give(data.root()));
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner));

        {
            test::UnprivilegedFiles asUser;
            try {
                FolbyDatabase db(path);
                QFAIL("a write-protected library was opened");
            } catch (const DatabaseError &e) {
                QCOMPARE(e.code(), SQLITE_READONLY);
                QVERIFY2(e.message().contains(QLatin1String("readonly")), qPrintable(e.message()));
            }
            // Writable again, it opens and still holds its root.
            QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
            FolbyDatabase db(path);
            QCOMPARE(db.roots().size(), 1);
        }
    }

    // Every reader gives up at its limits and says which one: a sparse "PDF" far over
    // the page counter's cap is not opened; a reader whose time is spent stops.
    void readersStopAtTheirLimits()
    {
        test::TempTree tree;
        const QString huge = sparseFile(
            tree, QStringLiteral("huge.pdf"), "%PDF-1.4\n", MediaProbe::largestPdf + 1);
        QVERIFY(!huge.isEmpty());
        {
            ReadBudget budget = MediaProbe::pdfBudget();
            QVERIFY(!MediaProbe::pdfPageCount(huge, budget));
            QCOMPARE(budget.exceeded(), ReadBudget::Limit::Size);
        }
        // Broken, under the cap: poppler would scan all of it looking for objects.
        const QString broken
            = sparseFile(tree, QStringLiteral("broken.pdf"), "%PDF-1.4\n", qint64(1) << 30);
        {
            ReadBudget budget(MediaProbe::largestPdf, 50ms);
            QVERIFY(!MediaProbe::pdfPageCount(broken, budget));
            QCOMPARE(budget.exceeded(), ReadBudget::Limit::Time);
        }
        // Readable files, but no time left: each reader stops and says so.
        const QString pdf = onePagePdf(tree, QStringLiteral("one.pdf"));
        const QString png = textImage(tree, QStringLiteral("text.png"));
        {
            ReadBudget budget(MediaProbe::largestPdf, 0ms);
            QVERIFY(!MediaProbe::pdfPageCount(pdf, budget));
            QCOMPARE(budget.exceeded(), ReadBudget::Limit::Time);
        }
        {
            ReadBudget budget(Ocr::largestFile, 0ms);
            QVERIFY(!Ocr::recognize(png, budget));
            QCOMPARE(budget.exceeded(), ReadBudget::Limit::Time);
        }
        {
            const QString wav = tree.write(QStringLiteral("tone.wav"), test::silentWav(8000, 1.0));
            ReadBudget budget(MediaProbe::largestAudioVideo, 0ms);
            QVERIFY(!MediaProbe::audioVideo(wav, false, budget).duration);
            QCOMPARE(budget.exceeded(), ReadBudget::Limit::Time);
            ReadBudget enough = MediaProbe::audioVideoBudget();
            QVERIFY(MediaProbe::audioVideo(wav, false, enough).duration);
            QVERIFY(!enough.passedOver());
        }
        {
            const auto item
                = ItemBuilder::item(pdf, 1, QStringLiteral("local"), std::nullopt, false);
            QVERIFY(item);
            ReadBudget budget(TextExtractor::largestPdf, 0ms);
            QCOMPARE(TextExtractor::text(*item, budget), QString());
            QCOMPARE(budget.exceeded(), ReadBudget::Limit::Time);
            // Within its limits the same file reads.
            ReadBudget enough = TextExtractor::budget();
            QVERIFY(TextExtractor::text(*item, enough).contains(QLatin1String("Kilimanjaro")));
            QVERIFY(!enough.passedOver());
        }
    }

    // A file passed over by the facts pass is marked skipped and not offered again.
    void passedOverFileIsMarkedAndNotRetried()
    {
        test::TempTree data;
        test::TempTree tree;
        const QString huge = sparseFile(
            tree, QStringLiteral("huge.pdf"), "%PDF-1.4\n", MediaProbe::largestPdf + 1);
        FolbyDatabase db(data.path(QStringLiteral("Folby.sqlite")));
        EventHub hub;
        const IndexRoot root
            = db.addRoot(tree.root(), QStringLiteral("local"), QStringLiteral("folder"));
        const auto item
            = ItemBuilder::item(huge, *root.id, QStringLiteral("local"), std::nullopt, false);
        QVERIFY(item);
        db.upsert({ *item });

        std::atomic<int> batches = 0;
        Enricher enricher(db, hub);
        enricher.setGovernor([&](bool paused) {
            ++batches;
            return !paused;
        });
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(QStringLiteral("facts passed over .*huge\\.pdf at the size cap")));
        enricher.poke();
        QTRY_VERIFY_WITH_TIMEOUT(!enricher.isRunning(), 60000);

        const auto stored = db.file(huge);
        QVERIFY(stored);
        QCOMPARE(stored->factsState, EnrichState::skipped);
        QVERIFY(!stored->pageCount);
        QVERIFY(db.pendingFacts(10).isEmpty());
        QVERIFY(!enricher.isRetryPending());
    }

    // The crawl counts every kind of entry it passes over, logs the counts and reports
    // them with its progress.
    void crawlCountsEverySkip()
    {
        test::TempTree tree;
        test::TempTree data;
        tree.write(QStringLiteral("root/ok.txt"), "ok");
        tree.write(QStringLiteral("root/locked/a.txt"), "a");
        tree.write(QStringLiteral("root/listonly/b.txt"), "b");
        tree.write(QStringLiteral("root/listonly/c.txt"), "c");
        const QString root = tree.path(QStringLiteral("root"));
        const QString deep = tree.mkdir(QStringLiteral("root/deep"));
        QVERIFY(test::UnprivilegedFiles::give(tree.root()));
        QVERIFY(test::UnprivilegedFiles::give(data.root()));
        // Planted after the hand-over, which goes by decoded names and short paths.
        {
            const QByteArray badName = QFile::encodeName(root) + "/bad\xff.txt";
            const int fd = ::open(badName.constData(), O_WRONLY | O_CREAT, 0644);
            QVERIFY(fd >= 0);
            ::close(fd);
        }
        makeDeepChain(deep);
        QVERIFY(QFile::setPermissions(tree.path(QStringLiteral("root/locked")), {}));
        QVERIFY(QFile::setPermissions(tree.path(QStringLiteral("root/listonly")),
            QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));

        auto cleanup = qScopeGuard([&] {
            QFile::setPermissions(tree.path(QStringLiteral("root/locked")),
                QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            // By descriptors: neither the long paths nor the undecodable name can be named.
            const int fd = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY);
            removeTree(fd, "deep");
            ::unlinkat(fd, "bad\xff.txt", 0);
            ::close(fd);
        });

        TreeWalker::Skipped expected;
        expected.folders = 1;
        expected.entries = 2;
        expected.longPaths = 1;
        expected.names = 1;
        {
            // On this thread alone, so the ordinary user's rights apply to the walk.
            test::UnprivilegedFiles asUser;
            std::atomic<qint64> soFar = 0;
            QStringList seen;
            const TreeWalker walker(tree.root(), data.root(), 1);
            const TreeWalker::Counts counts = walker.walk(
                root, [&](TreeWalker::Entry &&entry, int) { seen << entry.path; }, nullptr, &soFar);
            QCOMPARE(seen, QStringList { tree.path(QStringLiteral("root/ok.txt")) });
            QCOMPARE(counts.skipped, expected);
            QCOMPARE(soFar.load(), expected.total());
        }

        // The crawl logs the counts and reports them with its progress. Its walk runs on
        // pool threads, where root (as in CI) reads every folder: only the skips that do
        // not depend on rights are certain there.
        if (::geteuid() == 0) {
            expected.folders = 0;
            expected.entries = 0;
        }
        FolbyDatabase db(data.path(QStringLiteral("Folby.sqlite")));
        const IndexRoot indexed
            = db.addRoot(root, QStringLiteral("local"), QStringLiteral("folder"));
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(
                QStringLiteral("Crawl of .*/root passed over .*"
                               "1 path over the system's limit, 1 name that is not UTF-8")));
        Crawler crawler(db, indexed, tree.root());
        const Crawler::Result result = crawler.run();
        QCOMPARE(result.skipped, expected);
        QCOMPARE(crawler.skippedSoFar(), expected.total());

        EventHub hub;
        Indexer::Options options;
        options.dataDir = data.root();
        options.home = tree.root();
        {
            Indexer indexer(
                db, hub, [] {}, options);
            QTest::ignoreMessage(
                QtWarningMsg, QRegularExpression(QStringLiteral("Crawl of .*passed over")));
            indexer.indexAll().waitForFinished();
        }
        const QList<EngineEvent> events = hub.takeAll();
        const auto last = std::find_if(events.rbegin(), events.rend(),
            [](const EngineEvent &e) { return e.kind() == EngineEvent::Kind::Indexing; });
        QVERIFY(last != events.rend());
        QCOMPARE(last->skipped(), int(expected.total()));
    }

    // What a live change passes over is counted and logged as a crawl's skips are: a
    // name that is not UTF-8 made in a watched folder, a folder moved in whose depth
    // runs over the system's path limit.
    void liveChangesCountWhatTheyPassOver_data()
    {
        QTest::addColumn<bool>("longPath");
        QTest::addColumn<QString>("logged");
        QTest::newRow("name that is not UTF-8")
            << false << QStringLiteral("1 name that is not UTF-8");
        QTest::newRow("path over the system's limit")
            << true << QStringLiteral("1 path over the system's limit");
    }

    void liveChangesCountWhatTheyPassOver()
    {
        QFETCH(bool, longPath);
        QFETCH(QString, logged);
        test::TempTree tree;
        test::TempTree data;
        test::TempTree outside;
        tree.write(QStringLiteral("Documents/keep.txt"), "k");
        const QString root = tree.path(QStringLiteral("Documents"));
        FolbyDatabase db(data.path(QStringLiteral("Folby.sqlite")));
        EventHub hub;
        Indexer::Options options;
        options.dataDir = data.root();
        options.home = tree.root();
        options.latency = 50ms;
        options.changeNotice = 50ms;
        Indexer indexer(
            db, hub, [] {}, options);
        indexer.addRoot(root, QStringLiteral("folder")).waitForFinished();
        indexer.indexAll().waitForFinished();
        QCOMPARE(indexer.passedOver(), qint64(0));

        auto cleanup = qScopeGuard([&] {
            const int fd = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY);
            removeTree(fd, "chain");
            ::unlinkat(fd, "bad\xff.txt", 0);
            ::close(fd);
        });
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(QStringLiteral("Changes under .*Documents passed over ")
                + QRegularExpression::escape(logged) + u'$'));
        if (longPath) {
            const QString chain = outside.mkdir(QStringLiteral("chain"));
            makeDeepChain(chain);
            QVERIFY(move(chain, root + QStringLiteral("/chain")));
        } else {
            const QByteArray badName = QFile::encodeName(root) + "/bad\xff.txt";
            const int fd = ::open(badName.constData(), O_WRONLY | O_CREAT, 0644);
            QVERIFY(fd >= 0);
            ::close(fd);
        }
        QTRY_COMPARE(indexer.passedOver(), qint64(1));
        QVERIFY(QTest::qWaitFor(
            [&] { return countOf(hub.takeAll(), EngineEvent::Kind::LibraryChanged) > 0; }));
    }

    // A full disk: a failed enrichment write backs the enricher off (no busy loop) and
    // is logged; once there is room again the files are enriched.
    void fullDiskBacksOffTheEnricher()
    {
        test::SmallDisk disk;
        if (!disk.isValid())
            QSKIP(qPrintable(disk.whyNot()));
        test::TempTree tree;
        for (int i = 0; i < 5; ++i)
            tree.write(QStringLiteral("note%1.txt").arg(i), "note");
        FolbyDatabase db(disk.path(QStringLiteral("Folby.sqlite")));
        EventHub hub;
        const IndexRoot root
            = db.addRoot(tree.root(), QStringLiteral("local"), QStringLiteral("folder"));
        QList<FileItem> items;
        for (int i = 0; i < 5; ++i)
            items << *ItemBuilder::item(tree.path(QStringLiteral("note%1.txt").arg(i)), *root.id,
                QStringLiteral("local"), std::nullopt, false);
        db.upsert(items);
        QVERIFY(disk.fill());

        std::atomic<int> batches = 0;
        Enricher enricher(db, hub);
        enricher.setRetryInterval(1h);
        enricher.setGovernor([&](bool paused) {
            ++batches;
            return !paused;
        });
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(
                QStringLiteral("could not store the facts of .*note.*full.*backs off"),
                QRegularExpression::DotMatchesEverythingOption));
        enricher.poke();
        QTRY_VERIFY_WITH_TIMEOUT(!enricher.isRunning(), 60000);
        QCOMPARE(batches.load(), 1); // one batch begun, then it backed off
        QVERIFY(enricher.isRetryPending());
        QCOMPARE(db.pendingFacts(10).size(), 5);

        disk.release();
        enricher.poke();
        QTRY_VERIFY_WITH_TIMEOUT(!enricher.isRunning() && db.pendingFacts(10).isEmpty(), 60000);
        QVERIFY(!enricher.isRetryPending());
    }

    // A full disk under the index while files keep changing: one failure is reported,
    // the root waits for timed retries that back off (no crawl per batch), and once
    // there is room again a retry brings the changes in.
    void fullDiskBacksOffTheIndexer_data()
    {
        QTest::addColumn<bool>("crawlFirst"); // the disk fills after the first crawl
        QTest::newRow("full after the first crawl") << true;
        QTest::newRow("full before the first crawl") << false;
    }

    void fullDiskBacksOffTheIndexer()
    {
        QFETCH(bool, crawlFirst);
        // Room for the whole index twice over once the filler goes: the retry that
        // brings the changes in may be a crawl that writes every record in one
        // transaction, its log as large as the index.
        test::SmallDisk disk(32 * 1024 * 1024);
        if (!disk.isValid())
            QSKIP(qPrintable(disk.whyNot()));
        test::TempTree tree;
        test::TempTree data;
        tree.write(QStringLiteral("Documents/log.txt"), "start");
        FolbyDatabase db(disk.path(QStringLiteral("Folby.sqlite")));
        EventHub hub;
        Indexer::Options options;
        options.dataDir = data.root();
        options.home = tree.root();
        options.latency = 50ms;
        options.writeRetryInterval = 500ms;
        std::atomic<int> crawls = 0;
        options.beforeCrawl = [&](const IndexRoot &, const std::function<bool()> &) { ++crawls; };
        Indexer indexer(
            db, hub, [] {}, options);
        indexer.addRoot(tree.path(QStringLiteral("Documents")), QStringLiteral("folder"))
            .waitForFinished();
        if (crawlFirst)
            indexer.indexAll().waitForFinished();
        QVERIFY(disk.fill());
        if (!crawlFirst)
            indexer.indexAll().waitForFinished();
        const int crawlsBefore = crawls.load();

        // Two seconds of changes, each needing more room than the index has.
        const QByteArray longName(180, 'n');
        for (int step = 0; step < 20; ++step) {
            QFile log(tree.path(QStringLiteral("Documents/log.txt")));
            QVERIFY(log.open(QIODevice::Append));
            log.write("line\n");
            log.close();
            for (int i = 0; i < 40; ++i)
                tree.write(QStringLiteral("Documents/%1-%2-%3.txt")
                               .arg(QString::fromLatin1(longName))
                               .arg(step)
                               .arg(i),
                    "x");
            // A change a second for a while: the pace of the writes is what is tested.
            QTest::qWait(100);
        }
        QList<EngineEvent> events = hub.takeAll();
        QCOMPARE(countOf(events, EngineEvent::Kind::CrawlFailed), 1);
        QCOMPARE(indexer.writeProblem(), EngineEvent::Problem::DiskFull);
        // Retries after 0.5 s and then 1 s more: not one crawl per batch.
        QVERIFY2(crawls.load() - crawlsBefore <= 3,
            qPrintable(QStringLiteral("%1 crawls").arg(crawls.load() - crawlsBefore)));

        disk.release();
        QTRY_VERIFY_WITH_TIMEOUT(db.totalCount() >= 1 + 20 * 40, 30000);
        QTRY_COMPARE(indexer.writeProblem(), EngineEvent::Problem::None);
        QCOMPARE(countOf(hub.takeAll(), EngineEvent::Kind::CrawlFailed), 0);
    }

    // A full disk stops the crawl; the event stream says why.
    void crawlFailureReachesTheEventStream()
    {
        test::SmallDisk disk;
        if (!disk.isValid())
            QSKIP(qPrintable(disk.whyNot()));
        test::TempTree tree;
        test::TempTree data;
        for (int i = 0; i < 20; ++i)
            tree.write(QStringLiteral("Documents/file%1.txt").arg(i), "text");
        FolbyDatabase db(disk.path(QStringLiteral("Folby.sqlite")));
        EventHub hub;
        Indexer::Options options;
        options.dataDir = data.root();
        options.home = tree.root();
        Indexer indexer(
            db, hub, [] {}, options);
        indexer.addRoot(tree.path(QStringLiteral("Documents")), QStringLiteral("folder"))
            .waitForFinished();
        QVERIFY(disk.fill());

        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(QStringLiteral("Crawl of .*Documents.* failed: SQLite error 13")));
        indexer.indexAll().waitForFinished();
        const QList<EngineEvent> events = hub.takeAll();
        QCOMPARE(countOf(events, EngineEvent::Kind::CrawlFailed), 1);
        const auto failed = *std::find_if(events.begin(), events.end(),
            [](const EngineEvent &e) { return e.kind() == EngineEvent::Kind::CrawlFailed; });
        QCOMPARE(failed.problem(), EngineEvent::Problem::DiskFull);
        QCOMPARE(failed.root(), QStringLiteral("Documents"));
        disk.release();
    }
};

QTEST_MAIN(TestResilience)
#include "tst_resilience.moc"
