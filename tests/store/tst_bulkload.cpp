#include "FolbyCore/Error.h"
#include "FolbyStore/FolbyDatabase.h"
#include "FolbyStore/Sql/SqlPool.h"
#include "tests/support/Environment.h"
#include "tests/support/FileFixture.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <sqlite3.h>

using namespace folby;
using namespace Qt::StringLiterals;

namespace {

void exec(FolbyDatabase &db, const QString &sql)
{
    db.writer().write([&](SqlConnection &c) { c.execute(sql); });
}

qint64 number(FolbyDatabase &db, const QString &sql)
{
    return db.writer().read(
        [&](SqlConnection &c) { return c.cached(sql).firstInt64().value_or(-1); });
}

// The definitions of every index and trigger on `files`, by name.
QMap<QString, QString> schemaOfFiles(FolbyDatabase &db)
{
    return db.writer().read([](SqlConnection &c) {
        QMap<QString, QString> schema;
        SqlStatement &s = c.cached(u"SELECT name, sql FROM sqlite_master WHERE tbl_name = 'files' "
                                   "AND type IN ('index', 'trigger') AND sql IS NOT NULL"_s);
        while (s.step())
            schema.insert(s.text(0), s.text(1));
        return schema;
    });
}

// The name index agrees with the rows (the check reads every row's name).
QString nameIndexCheck(FolbyDatabase &db)
{
    try {
        exec(db, u"INSERT INTO files_fts(files_fts, rank) VALUES ('integrity-check', 1)"_s);
        return u"ok"_s;
    } catch (const Error &error) {
        return error.message();
    }
}

QList<FileItem> files(qint64 root, const QString &folder, int from, int count)
{
    QList<FileItem> items;
    for (int i = from; i < from + count; ++i)
        items << test::makeFile(root, u"%1/photo-%2.jpg"_s.arg(folder).arg(i));
    return items;
}

// How a crash left the database, each state reached by the real steps up to that point.
enum class CrashPoint { afterMarker, afterDrop, midInsert, afterNameIndex, afterIndexes };

} // namespace

Q_DECLARE_METATYPE(CrashPoint)

class TestBulkLoad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Every copy SQLite keeps of a page to take one statement back goes to a file
        // at once, where the bytes it writes show them: set before the store's own
        // settings, which are then refused.
        QCOMPARE(sqlite3_config(SQLITE_CONFIG_STMTJRNL_SPILL, 0), SQLITE_OK);
        QCOMPARE(sqlite3_initialize(), SQLITE_OK);
    }

    // A crawl's new files are added without SQLite keeping a copy of every page each
    // insert touches (with a million files, tens of gigabytes written for a database of
    // one): what a load writes stays within a few times what it stores.
    void newFilesWriteAboutWhatTheyStore()
    {
        QTemporaryDir dir;
        FolbyDatabase db(dir.filePath(u"Folby.sqlite"_s));
        const qint64 root = *db.addRoot(u"/r"_s, u"local"_s, u"folder"_s).id;
        const auto storedBytes = [&] {
            return number(
                db, u"SELECT page_count * page_size FROM pragma_page_count, pragma_page_size"_s);
        };
        QVERIFY(db.beginBulkLoad(root));
        const qint64 storedBefore = storedBytes();
        const qint64 before = test::bytesWrittenByProcess();
        QVERIFY(before >= 0);
        constexpr int rows = 4000;
        for (int from = 0; from < rows; from += 1000)
            db.upsert(
                files(root, u"/r/some/deeper/folder/of/photos/%1"_s.arg(from % 7), from, 1000));
        const qint64 written = test::bytesWrittenByProcess() - before;
        const qint64 stored = storedBytes() - storedBefore;
        db.finishBulkLoad();
        QCOMPARE(db.totalCount(), rows);
        QVERIFY(stored > 0);
        QVERIFY2(written < 6 * stored,
            qPrintable(u"%1 bytes written to store %2"_s.arg(written).arg(stored)));
    }

    void interruptedLoadIsFinishedAtOpen_data()
    {
        QTest::addColumn<CrashPoint>("point");
        QTest::addColumn<int>("rows"); // rows of the loading root when it stopped
        QTest::newRow("after the marker") << CrashPoint::afterMarker << 0;
        QTest::newRow("after the drop") << CrashPoint::afterDrop << 0;
        QTest::newRow("mid insert") << CrashPoint::midInsert << 300;
        QTest::newRow("after the name index, before the indexes")
            << CrashPoint::afterNameIndex << 300;
        QTest::newRow("after the indexes, before the name index")
            << CrashPoint::afterIndexes << 300;
    }
    void interruptedLoadIsFinishedAtOpen()
    {
        QFETCH(CrashPoint, point);
        QFETCH(int, rows);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"Folby.sqlite"_s);
        auto db = std::make_unique<FolbyDatabase>(path);
        const qint64 home = *db->addRoot(u"/home/u"_s, u"local"_s, u"folder"_s).id;
        const qint64 big = *db->addRoot(u"/data"_s, u"local"_s, u"folder"_s).id;
        db->upsert(files(home, u"/home/u"_s, 0, 20));
        const QMap<QString, QString> schema = schemaOfFiles(*db);
        QVERIFY(schema.size() >= 15);

        if (point == CrashPoint::afterMarker) {
            exec(*db,
                u"INSERT INTO bulk_load(root_id, begun_at) VALUES (%1, '2026-01-01 00:00:00.000')"_s
                    .arg(big));
        } else {
            QVERIFY(db->beginBulkLoad(big));
            QVERIFY(!db->beginBulkLoad(big)); // one load at a time
            QCOMPARE(db->bulkLoadRoot(), std::optional<qint64>(big));
            // Only the trigger that is no part of the name index stays.
            QCOMPARE(
                QStringList(schemaOfFiles(*db).keys()), QStringList { u"files_ocr_cleanup"_s });
            db->upsert(files(big, u"/data"_s, 0, rows));
            // A change of another root while the triggers are gone.
            db->movePath(u"/home/u/photo-3.jpg"_s, u"/home/u/renamed-3.png"_s);
            db->deleteFiles(QStringList { u"/home/u/photo-4.jpg"_s });
        }
        // Part of the finish, done by hand the way finishBulkLoad does it.
        if (point == CrashPoint::afterNameIndex || point == CrashPoint::afterIndexes) {
            db->writer().write([&](SqlConnection &c) {
                const QString type
                    = point == CrashPoint::afterNameIndex ? u"trigger"_s : u"index"_s;
                if (point == CrashPoint::afterNameIndex)
                    c.execute(u"INSERT INTO files_fts(files_fts) VALUES ('rebuild')"_s);
                SqlStatement &s = c.cached(u"SELECT sql FROM bulk_load_dropped WHERE type = ?"_s);
                s.bindText(1, type);
                QStringList sql;
                while (s.step())
                    sql << s.text(0);
                for (const QString &statement : std::as_const(sql))
                    c.execute(statement);
                SqlStatement &done = c.cached(u"DELETE FROM bulk_load_dropped WHERE type = ?"_s);
                done.bindText(1, type);
                done.run();
            });
        }
        db.reset(); // the crash: nothing more happens

        db = std::make_unique<FolbyDatabase>(path);
        QCOMPARE(schemaOfFiles(*db), schema);
        QCOMPARE(db->bulkLoadRoot(), std::nullopt);
        QCOMPARE(number(*db, u"SELECT COUNT(*) FROM bulk_load_dropped"_s), 0);
        QCOMPARE(nameIndexCheck(*db), u"ok"_s);
        const int homeRows = point == CrashPoint::afterMarker ? 20 : 19;
        QCOMPARE(db->totalCount(), qint64(homeRows + rows));
        QCOMPARE(
            db->nameMatchCount(u"\"photo\""_s), qint64(homeRows + rows - (homeRows < 20 ? 1 : 0)));
        if (rows > 0)
            QCOMPARE(db->nameMatchCount(u"\"photo-299\""_s), 1);
        if (homeRows == 19)
            QCOMPARE(db->nameMatchCount(u"\"renamed\""_s), 1);

        // The restored triggers keep the name index in step again.
        db->upsert(files(big, u"/data"_s, 1000, 1));
        QCOMPARE(db->nameMatchCount(u"\"photo-1000\""_s), 1);
        db->removeRoot(big);
        QCOMPARE(db->nameMatchCount(u"\"photo\""_s), qint64(homeRows - (homeRows < 20 ? 1 : 0)));
        QCOMPARE(nameIndexCheck(*db), u"ok"_s);
    }

    // Every index and name-index trigger on files, whichever migration made it, is
    // dropped and comes back with the same definition; other triggers stay throughout.
    void loadCoversEveryIndexAndKeepsOtherTriggers()
    {
        QTemporaryDir dir;
        FolbyDatabase db(dir.filePath(u"Folby.sqlite"_s));
        const qint64 root = *db.addRoot(u"/r"_s, u"local"_s, u"folder"_s).id;
        exec(db, u"CREATE INDEX files_later ON files(camera_make) WHERE camera_make IS NOT NULL"_s);
        exec(db,
            u"CREATE TABLE removed_log(id INTEGER); CREATE TRIGGER files_removed_log AFTER "
            "DELETE ON files BEGIN INSERT INTO removed_log VALUES (old.id); END"_s);
        const QMap<QString, QString> schema = schemaOfFiles(db);
        QVERIFY(schema.contains(u"files_later"_s));

        QVERIFY(db.beginBulkLoad(root));
        const QMap<QString, QString> during = schemaOfFiles(db);
        QCOMPARE(QStringList(during.keys()),
            QStringList({ u"files_ocr_cleanup"_s, u"files_removed_log"_s }));
        db.upsert(files(root, u"/r"_s, 0, 50));
        db.deleteFiles(QStringList { u"/r/photo-1.jpg"_s });
        QCOMPARE(number(db, u"SELECT COUNT(*) FROM removed_log"_s), 1);
        // Told once, when names and effective dates are indexed again and before the
        // other indexes come back.
        int told = 0;
        db.finishBulkLoad([&] {
            ++told;
            const QMap<QString, QString> now = schemaOfFiles(db);
            QVERIFY(now.contains(u"files_effective"_s));
            QVERIFY(now.contains(u"files_fts_insert"_s));
            QVERIFY(!now.contains(u"files_hash"_s));
            QVERIFY(!now.contains(u"files_later"_s));
            QCOMPARE(db.nameMatchCount(u"\"photo\""_s), 49);
        });
        QCOMPARE(told, 1);

        QCOMPARE(schemaOfFiles(db), schema);
        QCOMPARE(db.nameMatchCount(u"\"photo\""_s), 49);
        QCOMPARE(nameIndexCheck(db), u"ok"_s);
        // The rebuild's larger memory for the name index is not kept for later writes.
        QCOMPARE(number(db, u"SELECT v FROM files_fts_config WHERE k = 'hashsize'"_s), 1024 * 1024);
        QVERIFY(db.beginBulkLoad(root)); // the record is clear: a new load may begin
        db.finishBulkLoad();
        QCOMPARE(schemaOfFiles(db), schema);
    }
};

QTEST_GUILESS_MAIN(TestBulkLoad)
#include "tst_bulkload.moc"
