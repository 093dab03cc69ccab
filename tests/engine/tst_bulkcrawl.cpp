#include "FolbyCore/Error.h"
#include "FolbyCore/QueryParser.h"
#include "FolbyEngine/Crawler.h"
#include "FolbyEngine/SearchEngine.h"
#include "FolbyStore/FolbyDatabase.h"
#include "FolbyStore/Sql/SqlInterruption.h"
#include "FolbyStore/Sql/SqlPool.h"
#include "tests/support/CrawlFixture.h"
#include "tests/support/TempDatabase.h"

#include <QDir>
#include <QDirIterator>
#include <QtTest>

using namespace folby;
using namespace folby::test;
using namespace Qt::StringLiterals;

namespace {

// Every row of files, every column, in path order.
QStringList rows(FolbyDatabase &db)
{
    return db.writer().read([](SqlConnection &c) {
        QStringList result;
        SqlStatement &s = c.cached(u"SELECT * FROM files ORDER BY path"_s);
        while (s.step()) {
            QStringList values;
            for (int i = 0; i < s.columnCount(); ++i)
                values << (s.isNull(i) ? u"∅"_s : s.text(i));
            result << values.join(u'|');
        }
        return result;
    });
}

QStringList schemaOfFiles(FolbyDatabase &db)
{
    return db.writer().read([](SqlConnection &c) {
        QStringList schema;
        SqlStatement &s = c.cached(u"SELECT sql FROM sqlite_master WHERE tbl_name = 'files' "
                                   "AND sql IS NOT NULL ORDER BY name"_s);
        while (s.step())
            schema << s.text(0);
        return schema;
    });
}

QString nameIndexCheck(FolbyDatabase &db)
{
    try {
        db.writer().write([](SqlConnection &c) {
            c.execute(u"INSERT INTO files_fts(files_fts, rank) VALUES ('integrity-check', 1)"_s);
        });
        return u"ok"_s;
    } catch (const Error &error) {
        return error.message();
    }
}

const QStringList queries = { u"report"_s, u"photo"_s, u"notes 2023"_s, u"pdf"_s, u"large files"_s,
    u"images"_s, u"music"_s, u"holiday"_s };

// The first page of each query, as paths, and each query's count.
QStringList searches(const FolbyDatabase &db, const QString &home)
{
    const SearchEngine engine(db, home);
    const QueryParser parser = QueryParser::current();
    QStringList result;
    for (const QString &query : queries) {
        const QuerySpec spec = parser.parse(query);
        QStringList paths;
        for (const FileItem &item : engine.page(spec, {}, 50))
            paths << item.path;
        result << query + u" ("_s + QString::number(engine.matchCount(spec)) + u"): "_s
                + paths.join(u", "_s);
    }
    return result;
}

// A small tree with names and dates for the searches above, beside the crawl fixture.
bool buildTree(TempTree &tree)
{
    if (!CrawlFixture::build(tree))
        return false;
    const QDateTime base(QDate(2023, 1, 10), QTime(9, 0), Qt::UTC);
    for (int i = 0; i < 600; ++i) {
        const QString folder = u"Docs/year-%1/"_s.arg(2020 + i % 4);
        const QString names[] = { u"Report %1.pdf"_s, u"holiday photo %1.jpg"_s, u"notes-%1.txt"_s,
            u"song %1.mp3"_s, u"scan %1.png"_s };
        const QString path
            = tree.write(folder + names[i % 5].arg(i), QByteArray(100 * (i % 40), 'x'));
        if (!TempTree::setTimes(path, base.addDays(-3 * i)))
            return false;
    }
    return true;
}

} // namespace

class TestBulkCrawl : public QObject
{
    Q_OBJECT

private slots:
    // A crawl in the bulk load gives the rows, the schema and the search results of a
    // crawl that keeps the indexes up to date row by row: a first crawl, the rest of an
    // interrupted one, and a re-crawl that finds every file changed.
    void bulkCrawlGivesTheSameIndex_data()
    {
        QTest::addColumn<qint64>("bulkAfter");
        QTest::addColumn<QString>("before"); // what the library holds before the crawl
        QTest::addColumn<bool>("loaded"); // whether the crawl goes into the bulk load
        QTest::newRow("bulk from the first write") << qint64(0) << u"nothing"_s << true;
        // The first 500 written with the indexes, the rest without.
        QTest::newRow("bulk from the second write") << qint64(540) << u"nothing"_s << true;
        QTest::newRow("rest of an interrupted first crawl")
            << qint64(0) << u"interrupted"_s << true;
        QTest::newRow("re-crawl of a root all changed") << qint64(0) << u"changed"_s << true;
        // The indexer's threshold: a first crawl into an empty library is loaded from its
        // first write, one beside another root's rows only past the threshold.
        QTest::newRow("first crawl, empty library") << qint64(20000) << u"nothing"_s << true;
        QTest::newRow("first crawl beside another root")
            << qint64(20000) << u"other root"_s << false;
    }
    void bulkCrawlGivesTheSameIndex()
    {
        QFETCH(qint64, bulkAfter);
        QFETCH(QString, before);
        QFETCH(bool, loaded);
        TempTree tree;
        QVERIFY(buildTree(tree));
        TempTree otherTree;
        for (int i = 0; i < 3; ++i)
            otherTree.write(u"kept/report %1.txt"_s.arg(i), "x");

        // The same history in both databases, with the indexes kept row by row.
        auto prepare = [&](FolbyDatabase &db) {
            if (before == u"other root"_s) {
                Crawler other(
                    db, db.addRoot(otherTree.root(), u"vol-1"_s, u"folder"_s), QDir::homePath());
                other.setThreads(1);
                other.setBulkAfter(-1);
                other.run();
            }
            const IndexRoot root = db.addRoot(tree.root(), u"vol-1"_s, u"folder"_s);
            Crawler crawler(db, root, QDir::homePath());
            crawler.setThreads(1);
            if (before == u"interrupted"_s) {
                int asked = 0;
                crawler.run({}, [&] { return ++asked > 60; });
            } else if (before == u"changed"_s) {
                crawler.run();
            }
            return root;
        };
        auto normal = temporaryDatabase();
        auto bulk = temporaryDatabase();
        const IndexRoot normalRoot = prepare(*normal);
        const IndexRoot bulkRoot = prepare(*bulk);
        if (before == u"changed"_s) {
            const QDateTime later(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC);
            QDirIterator it(tree.root(), QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext())
                QVERIFY(TempTree::setTimes(it.next(), later));
        }
        const qint64 storedBefore = bulk->totalCount();

        int searchable = 0;
        auto crawlInto = [&](FolbyDatabase &db, const IndexRoot &root, qint64 after) {
            Crawler crawler(db, root, QDir::homePath());
            crawler.setThreads(1); // one walk order, so the ids match too
            crawler.setBulkAfter(after);
            crawler.setOnSearchable([&] { ++searchable; });
            return crawler.run();
        };
        const Crawler::Result expected = crawlInto(*normal, normalRoot, -1);
        QCOMPARE(searchable, 0);
        QVERIFY2(
            expected.written + storedBefore > 600, qPrintable(QString::number(expected.written)));
        QCOMPARE(crawlInto(*bulk, bulkRoot, bulkAfter), expected);
        QCOMPARE(searchable, loaded ? 1 : 0); // whether the load was used

        QCOMPARE(rows(*bulk), rows(*normal));
        QCOMPARE(schemaOfFiles(*bulk), schemaOfFiles(*normal));
        QCOMPARE(bulk->bulkLoadRoot(), std::nullopt);
        QCOMPARE(nameIndexCheck(*bulk), u"ok"_s);
        const QStringList found = searches(*bulk, tree.root());
        QCOMPARE(found, searches(*normal, tree.root()));
        QVERIFY2(!found.first().startsWith(u"report (0)"_s), qPrintable(found.first()));
        const qint64 analysed = bulk->writer().read([](SqlConnection &c) {
            return c.cached(u"SELECT COUNT(*) FROM sqlite_stat1"_s).firstInt64().value_or(0);
        });
        QVERIFY(analysed > 0); // the planner's statistics were taken after the load
    }

    // Quitting during a bulk load leaves it to the next open: the crawl returns without
    // rebuilding the indexes, whether it stops while the rows stream in or while the
    // indexes are being built, and the next open of the library completes the load.
    void quittingLeavesTheLoadToTheNextOpen_data()
    {
        QTest::addColumn<bool>("whileBuilding");
        QTest::newRow("while the rows stream in") << false;
        QTest::newRow("while the indexes are built") << true;
    }

    void quittingLeavesTheLoadToTheNextOpen()
    {
        QFETCH(bool, whileBuilding);
        TempTree tree;
        QVERIFY(buildTree(tree));
        auto db = temporaryDatabase();
        const QStringList schema = schemaOfFiles(*db);
        const IndexRoot root = db->addRoot(tree.root(), u"vol-1"_s, u"folder"_s);
        Crawler crawler(*db, root, QDir::homePath());
        crawler.setBulkAfter(0);
        std::atomic<bool> quitting = false;
        crawler.setQuitting([&] { return quitting.load(); });
        SqlInterruption quit;
        int asked = 0;
        if (whileBuilding) {
            // The quit comes once the rows are in, as the name index is rebuilt.
            crawler.setOnSearchable([&] {
                quitting = true;
                quit.interrupt();
            });
            const SqlInterruption::Scope scope(quit);
            QVERIFY_THROWS_EXCEPTION(Error, crawler.run());
        } else {
            const Crawler::Result result = crawler.run({}, [&] {
                quitting = ++asked > 550; // after the first write began the load
                return quitting.load();
            });
            QVERIFY(result.written > 0);
        }
        QCOMPARE(db->bulkLoadRoot(), root.id); // left recorded, the indexes not rebuilt
        QVERIFY(schemaOfFiles(*db) != schema);

        // The next open finishes the load: the indexes and the name index are whole.
        const QString path = db->path();
        const TempDatabaseDeleter deleter = db.get_deleter();
        delete db.release(); // closed; its folder stays
        const TempDatabase again(new FolbyDatabase(path), deleter);
        FolbyDatabase &reopened = *again;
        QCOMPARE(reopened.bulkLoadRoot(), std::nullopt);
        QCOMPARE(schemaOfFiles(reopened), schema);
        QCOMPARE(nameIndexCheck(reopened), u"ok"_s);
        const QString integrity = reopened.writer().read([](SqlConnection &c) {
            SqlStatement &check = c.cached(u"PRAGMA integrity_check"_s);
            return check.step() ? check.text(0) : QString();
        });
        QCOMPARE(integrity, u"ok"_s);
        // And a crawl completes the rows: in a load of its own from its first write, at
        // the application's threshold, rather than after thousands of rows kept up to
        // date one by one.
        Crawler rest(reopened, root, QDir::homePath());
        rest.setBulkAfter(20000);
        bool loaded = false;
        rest.setOnSearchable([&] { loaded = true; });
        const Crawler::Result completed = rest.run();
        QCOMPARE(completed.written > 0, !whileBuilding);
        QCOMPARE(loaded, !whileBuilding);
        QCOMPARE(schemaOfFiles(reopened), schema);
        QCOMPARE(nameIndexCheck(reopened), u"ok"_s);
        QCOMPARE(searches(reopened, tree.root()).size(), queries.size());
    }

    // A crawl that ends early, or a root that already has rows, leaves the indexes whole.
    void cancelledBulkCrawlLeavesTheIndexesWhole()
    {
        TempTree tree;
        QVERIFY(buildTree(tree));
        auto db = temporaryDatabase();
        const QStringList schema = schemaOfFiles(*db);
        const IndexRoot root = db->addRoot(tree.root(), u"vol-1"_s, u"folder"_s);
        Crawler crawler(*db, root, QDir::homePath());
        crawler.setBulkAfter(0);
        int asked = 0;
        const Crawler::Result cancelled = crawler.run({}, [&] { return ++asked > 60; });
        QVERIFY(cancelled.written > 0);
        QCOMPARE(schemaOfFiles(*db), schema);
        QCOMPARE(db->bulkLoadRoot(), std::nullopt);
        QCOMPARE(nameIndexCheck(*db), u"ok"_s);
        QCOMPARE(db->totalCount(), cancelled.written);

        // The rest of the crawl leaves the indexes whole too.
        const Crawler::Result rest = crawler.run();
        QCOMPARE(rest.seen, rest.written + cancelled.written);
        QCOMPARE(schemaOfFiles(*db), schema);
        QCOMPARE(nameIndexCheck(*db), u"ok"_s);
    }
};

QTEST_GUILESS_MAIN(TestBulkCrawl)
#include "tst_bulkcrawl.moc"
