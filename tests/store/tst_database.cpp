/*
 * Opens real SQLite files through the store and checks what it makes of them: the schema of a new
 * file, the upgrade of old ones, the wording of errors, and how texts and dates come back. The
 * tests drive FolbyDatabase for ordinary work and go below it, to SqlPool, SqlMigrator or plain
 * sqlite3 calls, when they need a state the store itself wouldn't produce, such as a half-migrated
 * file or a bad value. Tests that need an old file build it in an inner scope, close it, then open
 * it with FolbyDatabase, whose constructor applies the remaining migrations. The helpers at the
 * top turn query results, integrity checks and file permissions into plain values to compare.
 * Query plans are read as text, so those tests hold no matter how many rows there are.
 */
#include "FolbyStore/EffectiveDate.h"
#include "FolbyStore/FolbyDatabase.h"
#include "FolbyStore/IndexSchema.h"
#include "FolbyStore/Sql/DatabaseError.h"
#include "FolbyStore/Sql/SqlMigrator.h"
#include "FolbyStore/Sql/SqlPool.h"
#include "tests/support/FileFixture.h"
#include "tests/support/TempDatabase.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

#include <future>
#include <sys/stat.h>
#include <thread>

using namespace folby;
using namespace Qt::StringLiterals;

namespace {

// Gives the first column of each row as text, so numbers are compared as strings: a count of none
// is "0". A query over several columns has to join them in SQL to be seen whole.
QStringList column(SqlPool &pool, const QString &sql)
{
    return pool.read([&](SqlConnection &db) {
        SqlStatement &statement = db.cached(sql);
        // The values are copied out inside the callback, while the connection and its cached
        // statement are still held.
        QStringList values;
        while (statement.step())
            values.append(statement.text(0));
        return values;
    });
}

// Asks FTS5 to check its own index. The INSERT names the table as a column, which FTS5 takes as a
// command, so no row is added; the rank of 1 makes it compare the index with the rows of the
// content table too, not just with itself. A mismatch comes as an error, returned as text so that
// a failed comparison shows the reason.
QString integrityCheck(SqlPool &pool, const QString &table)
{
    try {
        pool.write([&](SqlConnection &db) {
            db.execute(u"INSERT INTO "_s + table + u"("_s + table
                + u", rank) VALUES ('integrity-check', 1)"_s);
        });
        return u"ok"_s;
    } catch (const Error &error) {
        return error.message();
    }
}

// Permission bits of a file or folder, or -1 if it can't be examined. As -1 equals no real mode,
// comparing with 0600 also proves that the file exists.
int mode(const QString &path)
{
    // The word struct is needed: stat is also the name of the function called below, and without
    // it the name would mean that function.
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    // The mask drops the file type: a regular file's 0100600 becomes 0600.
    return int(info.st_mode & 0777);
}

// Runs raw SQL on a file without going through the store.
void rawExecute(const QString &path, const QString &sql)
{
    // Going straight to sqlite3 makes a file with none of the store's settings or tables. Several
    // statements may stand in one string, as sqlite3_exec runs them in turn.
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    char *error = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    // Copied before the next line frees SQLite's buffer.
    const QString message = error ? QString::fromUtf8(error) : QString();
    sqlite3_free(error);
    sqlite3_close(db);
    // Checked last because a failed check returns at once: by now the message is freed and the
    // connection closed. Closing the file's only connection also moves its write-ahead log into
    // the main file.
    QVERIFY2(rc == SQLITE_OK, qPrintable(message));
}

// Sorted by name, as the query that is compared with it sorts its rows. A migration that adds an
// index needs its name put here in alphabetical place, not at the end.
const QStringList kIndexes = {
    u"action_items_batch"_s,
    u"action_items_pending"_s,
    u"files_category_effective"_s,
    u"files_category_size"_s,
    u"files_dir"_s,
    u"files_effective"_s,
    u"files_ext_effective"_s,
    u"files_facts_pending"_s,
    u"files_hash"_s,
    u"files_inode"_s,
    u"files_name_pending"_s,
    u"files_name_suggested"_s,
    u"files_ocr_pending"_s,
    u"files_opened"_s,
    u"files_root_gen"_s,
    u"files_screenshot_size"_s,
    u"files_sensitive"_s,
    u"files_sensitive_pending"_s,
    u"files_size"_s,
    u"files_source_size"_s,
    u"files_sourced"_s,
};

} // namespace

// The tests share no database: each one that needs a file makes its own in a temporary folder, so
// a slot can be run alone or moved without upsetting another.
class TestDatabase : public QObject
{
    Q_OBJECT
private slots:
    void newFileHasTheWholeSchema()
    {
        auto db = test::temporaryDatabase();
        SqlPool &pool = db->writer();

        // Ordered by rowid, the list shows the order in which the migrations were recorded, not
        // just which ones. A new migration has to be added here, in the same list of the upgrade
        // test below, and in the count that reopeningChangesNothing expects.
        QCOMPARE(column(pool, u"SELECT identifier FROM schema_migrations ORDER BY rowid"_s),
            QStringList({ u"v1"_s, u"v2-sensitive"_s, u"v3-autoname"_s, u"v4-effective-date"_s,
                u"v5-journal-stages"_s, u"v6-statistics-indexes"_s, u"v7-bulk-load"_s,
                u"v8-innermost-roots"_s, u"v9-file-changes"_s, u"v10-kind-changes"_s,
                u"v11-sourced-and-opened"_s, u"v12-change-log-statistics"_s,
                u"v13-name-index-without-sizes"_s }));
        // Indexes SQLite makes by itself for UNIQUE and PRIMARY KEY have no SQL text, so the NULL
        // test leaves them out and only those created by name remain.
        QStringList indexes = column(pool,
            u"SELECT name FROM sqlite_master WHERE type = 'index' "
            "AND sql IS NOT NULL ORDER BY name"_s);
        QCOMPARE(indexes, kIndexes);
        QCOMPARE(column(pool,
                     u"SELECT name FROM sqlite_master WHERE type = 'trigger' AND name "
                     "= 'files_ocr_cleanup'"_s)
                     .size(),
            1);

        // The columns of files, in the order stored files have them.
        QCOMPARE(column(pool, u"SELECT name FROM pragma_table_info('files')"_s),
            QStringList({ u"id"_s, u"root_id"_s, u"volume_id"_s, u"path"_s, u"dir_path"_s,
                u"inode"_s, u"name"_s, u"ext"_s, u"category"_s, u"size"_s, u"private_size"_s,
                u"created_at"_s, u"modified_at"_s, u"added_at"_s, u"last_opened_at"_s,
                u"source_kind"_s, u"source_name"_s, u"source_domain"_s, u"source_url"_s,
                u"is_screenshot"_s, u"is_cloud_only"_s, u"width"_s, u"height"_s, u"duration"_s,
                u"page_count"_s, u"camera_make"_s, u"hash_partial"_s, u"hash_full"_s,
                u"ocr_state"_s, u"facts_state"_s, u"seen_generation"_s, u"sensitive_kinds"_s,
                u"sensitive_state"_s, u"sensitive_dismissed"_s, u"suggested_name"_s,
                u"name_state"_s }));

        // Reading the count proves two things: the table exists, since the query would throw
        // otherwise, and the migrations left no rows in it.
        for (const QString &table :
            { u"roots"_s, u"files"_s, u"action_batches"_s, u"action_items"_s, u"size_snapshots"_s,
                u"saved_searches"_s, u"bulk_load"_s, u"bulk_load_dropped"_s, u"ocr_fts"_s })
            QCOMPARE(column(pool, u"SELECT COUNT(*) FROM "_s + table), QStringList({ u"0"_s }));
        QCOMPARE(column(pool, u"PRAGMA journal_mode"_s), QStringList({ u"wal"_s }));
        // A file the store creates gets this page size. SQLite fixes the size once a database has
        // content, which is why the upgrade test below expects another one for a file made without
        // the store.
        QCOMPARE(column(pool, u"PRAGMA page_size"_s), QStringList({ u"16384"_s }));
    }

    void filesArePrivate()
    {
        auto db = test::temporaryDatabase();
        const QString path = db->path();
        // The folder is closed to others as well, so files that SQLite adds next to the database
        // are out of reach whatever their own mode.
        QCOMPARE(mode(QFileInfo(path).absolutePath()), 0700);
        // Hold a read open so the log and shared memory exist.
        db->writer().read([&](SqlConnection &reader) {
            reader.cached(u"SELECT COUNT(*) FROM files"_s).firstInt64();
            // Written from inside the open read, which write-ahead logging permits: the writer
            // doesn't wait for readers. The checks have to stay inside this callback, as SQLite
            // may remove both side files when the last connection closes.
            db->addRoot(u"/r"_s, u"local"_s, u"folder"_s);
            QCOMPARE(mode(path), 0600);
            QCOMPARE(mode(path + u"-wal"_s), 0600);
            QCOMPARE(mode(path + u"-shm"_s), 0600);
        });
    }

    void migratesAFileThatHasOnlyTheFirstMigration()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"old.sqlite"_s);
        {
            // The pool is used without FolbyDatabase, which would bring the file up to the newest
            // schema on opening. The enclosing scope closes it before the store opens the same
            // path.
            SqlPool pool(path, {});
            SqlMigrator migrator;
            // The second argument names the last migration to register, so the file stops at v1
            // and has none of the later columns.
            IndexSchema::registerMigrations(migrator, u"v1"_s);
            pool.withWriter([&](SqlConnection &c) { migrator.migrate(c); });
            // The row names only columns that v1 has, and its root_id of 1 is the id the first
            // root gets in an empty table. The two states are set to 1 so that a value kept by the
            // upgrade can be told from a fresh 0.
            pool.write([](SqlConnection &c) {
                c.execute(u"INSERT INTO roots(path, volume_id, kind, added_at) VALUES "
                          "('/r', 'local', 'folder', '2024-03-05 14:07:09.120');"
                          "INSERT INTO files(root_id, volume_id, path, dir_path, inode, name, ext, "
                          "category, size, ocr_state, facts_state) VALUES (1, 'local', '/r/a.png', "
                          "'/r', 7, 'a.png', 'png', 'images', 10, 1, 1)"_s);
            });
        }
        // The upgrade happens in this constructor; all that follows reads its result.
        FolbyDatabase db(path);
        // A file made with another page size keeps it.
        QCOMPARE(column(db.writer(), u"PRAGMA page_size"_s), QStringList({ u"4096"_s }));
        QCOMPARE(column(db.writer(), u"SELECT identifier FROM schema_migrations ORDER BY rowid"_s),
            QStringList({ u"v1"_s, u"v2-sensitive"_s, u"v3-autoname"_s, u"v4-effective-date"_s,
                u"v5-journal-stages"_s, u"v6-statistics-indexes"_s, u"v7-bulk-load"_s,
                u"v8-innermost-roots"_s, u"v9-file-changes"_s, u"v10-kind-changes"_s,
                u"v11-sourced-and-opened"_s, u"v12-change-log-statistics"_s,
                u"v13-name-index-without-sizes"_s }));
        const auto file = db.file(u"/r/a.png"_s);
        QVERIFY(file);
        // These fields come from later migrations, so the old row must read as not yet looked at:
        // 0 for the states, false for the flag, nothing for the two optional values.
        QCOMPARE(file->sensitiveState, 0);
        QCOMPARE(file->sensitiveDismissed, false);
        QCOMPARE(file->nameState, 0);
        QVERIFY(!file->sensitiveKinds);
        QVERIFY(!file->suggestedName);
        QCOMPARE(file->ocrState, 1);
        QCOMPARE(db.roots().value(0).addedAt,
            QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 120), Qt::UTC));
        // The name index, made again without the names' sizes, holds the names written
        // before, and its triggers keep it in step with what is written after.
        const auto ids = [&db](const QString &piece) {
            // The inner double quotes make the piece a phrase for FTS5; without them the dot in
            // "a.p" would be a syntax error in the search.
            return column(db.writer(),
                u"SELECT rowid FROM files_fts WHERE files_fts MATCH '\"%1\"' ORDER BY rowid"_s.arg(
                    piece));
        };
        // Three characters is the shortest piece a trigram index can find, and "a.p" is the first
        // trigram of a.png, whose row has id 1.
        QCOMPARE(ids(u"a.p"_s), QStringList({ u"1"_s }));
        // FTS5 keeps the token counts of each row in a companion table ending in _docsize, unless
        // it is told not to. Its absence shows that the index was really made again in the leaner
        // form.
        QCOMPARE(column(db.writer(),
                     u"SELECT COUNT(*) FROM sqlite_master WHERE name = 'files_fts_docsize'"_s),
            QStringList({ u"0"_s }));
        db.upsert({ test::makeFile(1, u"/r/invoice.pdf"_s) });
        // The new file is the second row, hence id 2. It is found only if the insert trigger
        // exists after the upgrade and writes to the new index.
        QCOMPARE(ids(u"voic"_s), QStringList({ u"2"_s }));
        QCOMPARE(integrityCheck(db.writer(), u"files_fts"_s), u"ok"_s);
    }

    // Rows written before roots could nest (each crawl gave its own root's id) go to
    // the innermost root holding them; rows outside any inner root stay.
    void migrationGivesRowsToTheInnermostRoot()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"nested.sqlite"_s);
        {
            SqlPool pool(path, {});
            SqlMigrator migrator;
            // Stops at the last migration before v8-innermost-roots, so rows can still be written
            // with the outer root's id and v8 has something to move.
            IndexSchema::registerMigrations(migrator, u"v7-bulk-load"_s);
            pool.withWriter([&](SqlConnection &c) { migrator.migrate(c); });
            pool.write([](SqlConnection &c) {
                c.execute(u"INSERT INTO roots(path, volume_id, kind, added_at) VALUES "
                          "('/h', 'local', 'folder', '2024-03-05 14:07:09.120'),"
                          "('/h/Docs/Invoices', 'local', 'folder', '2024-03-05 14:07:10.120');"_s);
                // The first file lies in /h alone and stays with root 1. i1.pdf lies in both roots
                // but carries the outer id, so it must go to 2; i2.pdf is there already.
                // InvoicesOld begins with the inner root's text yet is a different folder, so a
                // plain prefix comparison without the slash would wrongly move o.pdf.
                for (const auto &[root, file] :
                    { std::pair { 1, "/h/a.txt" }, { 1, "/h/Docs/Invoices/i1.pdf" },
                        { 2, "/h/Docs/Invoices/i2.pdf" }, { 1, "/h/Docs/InvoicesOld/o.pdf" } }) {
                    // The same SQL text gets the same prepared statement on each turn, with new
                    // values bound. All rows have '/d' as dir_path, so nothing but path can decide
                    // where a row belongs.
                    SqlStatement &insert
                        = c.cached(u"INSERT INTO files(root_id, volume_id, path, dir_path, "
                                   "inode, name, ext, category, size) VALUES (?, 'local', ?, "
                                   "'/d', 1, 'n', 'pdf', 'documents', 1)"_s);
                    insert.bindInt64(1, root);
                    insert.bindText(2, QString::fromUtf8(file));
                    insert.run();
                }
            });
        }
        FolbyDatabase db(path);
        // Path and root are joined because the helper returns a single column. The order is by
        // bytes: "Docs" comes before "a.txt" as capitals sort first, and "Invoices/" before
        // "InvoicesOld" as the slash sorts before letters.
        QCOMPARE(column(db.writer(), u"SELECT path || ' ' || root_id FROM files ORDER BY path"_s),
            QStringList({ u"/h/Docs/Invoices/i1.pdf 2"_s, u"/h/Docs/Invoices/i2.pdf 2"_s,
                u"/h/Docs/InvoicesOld/o.pdf 1"_s, u"/h/a.txt 1"_s }));
    }

    void reopeningChangesNothing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"index.sqlite"_s);
        // Declared outside the scope so that the rows read by the first database outlive it. The
        // scope closes that database, making the second opening a true one from disk.
        QList<FileItem> before;
        {
            FolbyDatabase db(path);
            const IndexRoot root = db.addRoot(u"/r"_s, u"local"_s, u"folder"_s);
            db.upsert({ test::makeFile(*root.id, u"/r/a.txt"_s) });
            before = db.files(u"1"_s, {}, u"id"_s);
        }
        FolbyDatabase db(path);
        QCOMPARE(db.files(u"1"_s, {}, u"id"_s), before);
        // Still one record for each migration: none was applied or recorded a second time.
        QCOMPARE(column(db.writer(), u"SELECT COUNT(*) FROM schema_migrations"_s),
            QStringList({ u"13"_s }));
    }

    void conflictingTableFailsAndLeavesTheFileAlone()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"foreign.sqlite"_s);
        // Switching a file to write-ahead logging changes its header. Doing so here, before the
        // bytes are taken, keeps that change out of the comparison at the end. The roots table has
        // the name the first migration wants to use but other columns.
        rawExecute(path,
            u"PRAGMA journal_mode = WAL; CREATE TABLE roots (x TEXT); "
            "INSERT INTO roots VALUES ('keep me')"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Taken after rawExecute has closed its connection, so the table and its row are in the
        // main file and not still in the log.
        const QByteArray bytes = file.readAll();
        file.close();

        try {
            // The first migration's CREATE TABLE meets the existing table and the constructor
            // throws, so no store object exists to work with a file of unknown make.
            FolbyDatabase db(path);
            QFAIL("opening must fail");
        } catch (const DatabaseError &error) {
            QCOMPARE(error.code(), SQLITE_ERROR);
            QVERIFY2(error.message().startsWith(
                         u"SQLite error 1: table roots already exists - while executing `CREATE "
                         "TABLE roots ("_s),
                qPrintable(error.message()));
            // The statement's first line names it; its body stays out of the message.
            QVERIFY2(error.message().endsWith(u"CREATE TABLE roots ( …`"_s),
                qPrintable(error.message()));
            // An error has to fit on one line of a log even when the statement that failed runs
            // over many.
            QVERIFY(!error.message().contains(u'\n'));
        }
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Equal bytes mean more than a surviving row: the failed opening left no trace in the main
        // file, neither a table of migrations nor a changed setting.
        QCOMPARE(file.readAll(), bytes);
    }

    void errorText_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("expected");
        QTest::newRow("full") << 19 << u"UNIQUE constraint failed: files.path"_s
                              << u"INSERT INTO files(path) VALUES (?)"_s
                              << u"SQLite error 19: UNIQUE constraint failed: files.path - while "
                                 "executing `INSERT INTO files(path) VALUES (?)`"_s;
        // SQLite's extended codes hold the basic code in their low byte: 2067 is 8 * 256 + 19, so
        // the text says 19.
        QTest::newRow("extended code keeps its low byte")
            << 2067 << u"m"_s << u"x"_s << u"SQLite error 19: m - while executing `x`"_s;
        // White space and semicolons go from both ends before the statement is quoted, including a
        // semicolon that follows a line break.
        QTest::newRow("trimmed statement") << 1 << u"m"_s << u" \n\tSELECT 1;\n ;"_s
                                           << u"SQLite error 1: m - while executing `SELECT 1`"_s;
        // The blank first line is trimmed away before the first line is picked, so the INSERT line
        // is quoted; the ellipsis tells that more followed.
        QTest::newRow("multi-line statement, first line")
            << 13 << u"database or disk is full"_s
            << u"\n  INSERT INTO files(root_id, path)\n  VALUES (?, ?)\n  ON CONFLICT(path) DO UPDATE"_s
            << u"SQLite error 13: database or disk is full - while executing "
               "`INSERT INTO files(root_id, path) …`"_s;
        // With no message the colon goes as well, and in the next row a missing statement takes
        // the whole "while executing" part with it.
        QTest::newRow("no message") << 5 << QString() << u"BEGIN IMMEDIATE"_s
                                    << u"SQLite error 5 - while executing `BEGIN IMMEDIATE`"_s;
        QTest::newRow("no statement") << 14 << u"unable to open database file"_s << QString()
                                      << u"SQLite error 14: unable to open database file"_s;
    }

    void errorText()
    {
        QFETCH(int, code);
        QFETCH(QString, message);
        QFETCH(QString, statement);
        QFETCH(QString, expected);
        QCOMPARE(DatabaseError(code, message, statement).message(), expected);
    }

    void errorsFromStatements()
    {
        auto db = test::temporaryDatabase();
        // A foreign-key failure names the statement, never the bound values.
        try {
            // No root has the id 42. SQLite checks foreign keys only on connections where that is
            // turned on, so this also shows that the store's writing connection does so.
            db->upsert({ test::makeFile(42, u"/nowhere/secret-value.txt"_s) });
            QFAIL("no root 42");
        } catch (const DatabaseError &error) {
            QCOMPARE(error.code(), SQLITE_CONSTRAINT);
            QVERIFY2(error.message().startsWith(u"SQLite error 19: FOREIGN KEY constraint failed - "
                                                "while executing `INSERT INTO files(root_id"_s),
                qPrintable(error.message()));
            // Paths are personal and error texts may end up in logs. The statement is quoted with
            // its placeholders, so the path bound to it can't appear.
            QVERIFY(!error.message().contains(u"secret-value"_s));
        }
        QCOMPARE(db->totalCount(), 0);

        try {
            // The condition is placed in the SQL as written. It ends where a value should follow,
            // so the parser stumbles over the next word, ORDER. The expected text quotes the whole
            // query, so a change to how files() builds it shows here too.
            db->files(u"size >"_s, {}, u"size"_s);
            QFAIL("bad condition");
        } catch (const DatabaseError &error) {
            QCOMPARE(error.message(),
                u"SQLite error 1: near \"ORDER\": syntax error - while "
                "executing `SELECT files.* FROM files WHERE size > ORDER BY size`"_s);
        }
    }

    void deletesCascadeToTheFullTextTables()
    {
        auto db = test::temporaryDatabase();
        const qint64 root = *db->addRoot(u"/r"_s, u"local"_s, u"folder"_s).id;
        const qint64 other = *db->addRoot(u"/o"_s, u"local"_s, u"folder"_s).id;
        // Two files go with the root and one stays. Both PDF names contain "invoice", so a name
        // index entry left behind by the removed one would show up as a second hit.
        db->upsert({ test::makeFile(root, u"/r/Invoice.pdf"_s), test::makeFile(root, u"/r/b.png"_s),
            test::makeFile(other, u"/o/Invoice copy.pdf"_s) });
        const qint64 png = db->file(u"/r/b.png"_s)->id.value();
        db->saveOCR(png, u"total due"_s);
        // Only the last step uses this batch: it gives the batch one item that must vanish with
        // it.
        const BegunBatch batch
            = db->beginBatch(u"trash"_s, u"t"_s, u"you"_s, { { u"trash"_s, u"/r/b.png"_s, 5 } });

        db->removeRoot(root);
        QCOMPARE(db->totalCount(), 1);
        QVERIFY(!db->ocrText(png));
        QCOMPARE(
            column(db->writer(), u"SELECT rowid FROM files_fts WHERE files_fts MATCH 'invoice'"_s),
            QStringList({ QString::number(db->file(u"/o/Invoice copy.pdf"_s)->id.value()) }));
        // A search shows only the entries it happens to hit; this check covers the whole index
        // after the removal.
        QCOMPARE(integrityCheck(db->writer(), u"files_fts"_s), u"ok"_s);

        // Deleted with bare SQL rather than through the store, so the items can only go if the
        // schema itself removes them along with their batch.
        db->writer().write([&](SqlConnection &c) {
            SqlStatement &s = c.cached(u"DELETE FROM action_batches WHERE id = ?"_s);
            s.bindInt64(1, batch.batch);
            s.run();
        });
        QVERIFY(db->items(batch.batch).isEmpty());
    }

    void trigramSearch_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("found");
        QTest::newRow("inner part") << u"voic"_s << true;
        QTest::newRow("other case") << u"VOICE"_s << true;
        QTest::newRow("extension") << u".pdf"_s << true;
        // A piece of two characters makes no trigram, so the index finds nothing even though "vo"
        // is in the name. Callers must search for shorter pieces in some other way.
        QTest::newRow("two characters") << u"vo"_s << false;
        QTest::newRow("absent") << u"xyz"_s << false;
    }

    void trigramSearch()
    {
        QFETCH(QString, search);
        QFETCH(bool, found);
        auto db = test::temporaryDatabase();
        const qint64 root = *db->addRoot(u"/r"_s, u"local"_s, u"folder"_s).id;
        db->upsert({ test::makeFile(root, u"/r/Invoice.pdf"_s) });
        const QList<FileItem> hits
            = db->files(u"id IN (SELECT rowid FROM files_fts WHERE files_fts MATCH ?)"_s,
                { u"\""_s + search + u"\""_s }, u"id"_s);
        // The quotes put around the bound text keep FTS5 from reading it as search syntax, which
        // the dot of ".pdf" would break.
        QCOMPARE(hits.size(), found ? 1 : 0);
    }

    void readDuringAWriteSeesTheCommittedState()
    {
        auto db = test::temporaryDatabase();
        const qint64 root = *db->addRoot(u"/r"_s, u"local"_s, u"folder"_s).id;
        // The two promises fix the order: `written` tells that the row is inserted but not yet
        // committed, and `release` lets the writer go on to commit. Without them the reads below
        // might run before the insert or after the commit and prove nothing.
        std::promise<void> written;
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        std::thread holder([&] {
            db->writer().write([&](SqlConnection &c) {
                c.execute(u"INSERT INTO files(root_id, volume_id, path, dir_path, inode, name, "
                          "ext, category, size) VALUES (1, 'local', '/r/a', '/r', 1, 'a', '', "
                          "'other', 1)"_s);
                written.set_value();
                // Waiting inside the callback keeps the transaction open, as the commit comes only
                // after the callback returns.
                released.wait();
            });
        });
        written.get_future().wait();
        // A second writer queues behind the first instead of failing as busy.
        std::exception_ptr secondError;
        std::thread second([&] {
            try {
                db->upsert({ test::makeFile(root, u"/r/b"_s) });
            } catch (...) {
                // An exception leaving a thread's function ends the whole process, so it is kept
                // here and looked at after the join.
                secondError = std::current_exception();
            }
        });
        // The inserted row is still uncommitted, so the count is 0, and the read returns without
        // waiting for the writer.
        QCOMPARE(db->totalCount(), 0);
        QVERIFY(db->files(u"1"_s, {}, u"id"_s).isEmpty());
        // This has to come before the joins: the first writer waits for it, and the second waits
        // for the first.
        release.set_value();
        holder.join();
        second.join();
        QVERIFY(!secondError);
        QCOMPARE(db->totalCount(), 2);
    }

    void concurrentReadersAndWriters()
    {
        auto db = test::temporaryDatabase();
        const qint64 root = *db->addRoot(u"/r"_s, u"local"_s, u"folder"_s).id;
        // Threads count their failures here, and the test's own thread does the comparing once all
        // have ended; it is atomic because several threads may add to it at once.
        std::atomic<int> failures = 0;
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            // The thread's number is captured by value since the loop changes `t` while the thread
            // runs. It becomes part of each path, so no two threads write the same file and the
            // final count is exact.
            threads.emplace_back([&, t] {
                try {
                    for (int i = 0; i < 25; ++i) {
                        QList<FileItem> batch;
                        for (int j = 0; j < 20; ++j)
                            batch.append(
                                test::makeFile(root, u"/r/%1-%2-%3"_s.arg(t).arg(i).arg(j)));
                        db->upsert(batch);
                    }
                } catch (...) {
                    ++failures;
                }
            });
        }
        // More readers than the pool holds: they wait for a free connection.
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back([&] {
                try {
                    for (int i = 0; i < 50; ++i) {
                        const qint64 n = db->totalCount();
                        // Each batch of 20 is one transaction, so a reader may see 0, 20 or 40
                        // rows, but 47 would mean that it looked into a batch half written.
                        if (n % 20 != 0) // whole batches only
                            ++failures;
                    }
                } catch (...) {
                    ++failures;
                }
            });
        }
        for (auto &thread : threads)
            thread.join();
        QCOMPARE(failures.load(), 0);
        // 4 writers with 25 batches of 20 files each: 2000 rows, none lost and none merged with
        // another.
        QCOMPARE(db->totalCount(), 4 * 25 * 20);
    }

    void datesReadFromTextOrNumbers_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QDateTime>("expected");
        // Used for all rows: 14:07:09.120 UTC. Where the stored form has no fraction, 120 ms are
        // taken off the expected time.
        const QDateTime instant(QDate(2024, 3, 5), QTime(14, 7, 9, 120), Qt::UTC);
        QTest::newRow("text") << u"'2024-03-05 14:07:09.120'"_s << instant;
        QTest::newRow("text without milliseconds")
            << u"'2024-03-05 14:07:09'"_s << instant.addMSecs(-120);
        QTest::newRow("integer seconds")
            << QString::number(instant.toSecsSinceEpoch()) << instant.addMSecs(-120);
        // 1709647629 is 14:07:09 of that day in seconds since 1970, and the .12 must come back as
        // exactly 120 ms despite the rounding of a floating-point number.
        QTest::newRow("real seconds") << u"1709647629.12"_s << instant;
    }

    void datesReadFromTextOrNumbers()
    {
        QFETCH(QString, stored);
        QFETCH(QDateTime, expected);
        auto db = test::temporaryDatabase();
        const qint64 root = *db->addRoot(u"/r"_s, u"local"_s, u"folder"_s).id;
        db->upsert({ test::makeFile(root, u"/r/a"_s) });
        // The stored form is put into the SQL as a literal instead of being bound, so the data row
        // decides whether SQLite gets a quoted text, an integer or a real number.
        db->writer().write(
            [&](SqlConnection &c) { c.execute(u"UPDATE files SET modified_at = "_s + stored); });
        const std::optional<QDateTime> read = db->file(u"/r/a"_s)->modifiedAt;
        QCOMPARE(read.value_or(QDateTime()), expected);
    }

    // Text is stored as valid UTF-8: a lone surrogate, wherever it stands, becomes
    // U+FFFD; pairs and everything else are kept as they are.
    void textsAreStoredValid_data()
    {
        QTest::addColumn<QString>("bound");
        QTest::addColumn<QString>("stored");
        // Together these two units make U+1F600; either one alone is no valid character and has no
        // UTF-8 form.
        const QChar high(0xD83D);
        const QChar low(0xDE00);
        QTest::newRow("plain") << u"report.pdf"_s << u"report.pdf"_s;
        QTest::newRow("accents and a pair") << u"Café \U0001F600"_s << u"Café \U0001F600"_s;
        QTest::newRow("null") << QString() << u""_s;
        QTest::newRow("lone low inside") << u"a"_s + low + u"b"_s << u"a\uFFFDb"_s;
        QTest::newRow("lone high at the end") << u"ab"_s + high << u"ab\uFFFD"_s;
        QTest::newRow("high before a plain unit") << u"a"_s + high + u"b"_s << u"a\uFFFDb"_s;
        QTest::newRow("low before high") << QString(low) + high << u"\uFFFD\uFFFD"_s;
        // The first high unit is followed by another high one, so it stands alone and is replaced.
        // The second pairs with the low unit after it and is kept. The last low unit follows a
        // space and is replaced.
        QTest::newRow("lone and paired")
            << QString(high) + high + low + u" "_s + low << u"\uFFFD\U0001F600 \uFFFD"_s;
        // The bad unit comes after 3000 plain ones, so looking at just the beginning of a text
        // isn't enough.
        QTest::newRow("long, lone at the far end")
            << QString(3000, u'x') + low << QString(3000, u'x') + u"\uFFFD"_s;
    }

    void textsAreStoredValid()
    {
        QFETCH(QString, bound);
        QFETCH(QString, stored);
        auto db = test::temporaryDatabase();
        const auto [text, valid] = db->writer().read([&](SqlConnection &c) {
            SqlStatement &s = c.cached(u"SELECT ?1, length(CAST(?1 AS BLOB))"_s);
            s.bindText(1, bound);
            const bool row = s.step();
            return std::pair(row ? s.text(0) : u"no row"_s, row ? s.int64(1) : -1);
        });
        QCOMPARE(text, stored);
        QCOMPARE(valid, stored.toUtf8().size());
        // Encoded ahead into a buffer after other text, as a row's texts are, and bound
        // from there: the same.
        QByteArray buffer("before");
        SqlStatement::appendText(buffer, bound);
        const QString appended = db->writer().read([&](SqlConnection &c) {
            SqlStatement &s = c.cached(u"SELECT ?1"_s);
            // The slice skips the 6 bytes of "before", leaving just what appendText added.
            s.bindUtf8(1, QByteArrayView(buffer).sliced(6));
            return s.step() ? s.text(0) : u"no row"_s;
        });
        QCOMPARE(appended, stored);
        QVERIFY(buffer.startsWith("before"));
        // Bound in place, as a crawl's rows are: the same, and once reset the statement
        // holds nothing of the buffer, which may then be freed or written over.
        const auto [inPlace, afterReset] = db->writer().read([&](SqlConnection &c) {
            SqlStatement &s = c.cached(u"SELECT ?1"_s);
            // Here the statement reads from the buffer itself, so the buffer must stay alive and
            // unchanged until the statement is reset.
            s.bindUtf8InPlace(1, QByteArrayView(buffer).sliced(6));
            const QString first = s.step() ? s.text(0) : u"no row"_s;
            s.reset();
            buffer.fill('z');
            const bool row = s.step();
            // The query has no table and gives a row each time, so a null in it means the
            // parameter is unbound. SQLite's own reset keeps bound values; the statement's reset
            // has to clear this one, or the step would read the overwritten buffer.
            return std::pair(first, row && s.isNull(0));
        });
        QCOMPARE(inPlace, stored);
        QVERIFY(afterReset);
    }

    void aRowWithAnUnreadableValueFailsTheRead()
    {
        auto db = test::temporaryDatabase();
        const qint64 root = *db->addRoot(u"/r"_s, u"local"_s, u"folder"_s).id;
        db->upsert({ test::makeFile(root, u"/r/a"_s) });
        // A value that is no date must fail the read instead of passing for a missing date, which
        // would hide the damage.
        db->writer().write(
            [&](SqlConnection &c) { c.execute(u"UPDATE files SET modified_at = 'soon'"_s); });
        QVERIFY_THROWS_EXCEPTION(Error, db->file(u"/r/a"_s));
        db->writer().write([&](SqlConnection &c) {
            // The date is set to NULL, which is readable, so the unknown category alone is to
            // blame for the second failure.
            c.execute(u"UPDATE files SET modified_at = NULL, category = 'bogus'"_s);
        });
        QVERIFY_THROWS_EXCEPTION(Error, db->files(u"1"_s, {}, u"id"_s));
        // Counting reads no values, so a damaged row still counts and the rest of the store stays
        // usable.
        QCOMPARE(db->totalCount(), 1);
    }

    // Newest-first lists and date ranges read the effective-date index rather than
    // sorting every row; the index only serves queries that spell the expression the
    // same way.
    void effectiveDateOrdersAndRangesUseItsIndex_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("order");
        // Taken from the same function the store's queries can use, so the test compares the real
        // spelling with the one in the index.
        const QString date = EffectiveDate::sql();
        QTest::newRow("newest first") << u"1"_s << date + u" DESC"_s;
        QTest::newRow("oldest first") << u"1"_s << date + u" ASC"_s;
        // Sorted by size on purpose: only the range can then bring in the date index, not the
        // order.
        QTest::newRow("date range")
            << date + u" >= '2024-01-01' AND "_s + date + u" < '2024-02-01'"_s << u"size"_s;
    }

    void effectiveDateOrdersAndRangesUseItsIndex()
    {
        QFETCH(QString, where);
        QFETCH(QString, order);
        auto db = test::temporaryDatabase();
        const QStringList details = db->writer().read([&](SqlConnection &c) {
            // EXPLAIN QUERY PLAN describes how the query would run without running it, so an empty
            // table will do. Its fourth column, number 3, holds the readable description with the
            // names of the indexes used.
            SqlStatement &statement = c.cached(u"EXPLAIN QUERY PLAN SELECT * FROM files WHERE "_s
                + where + u" ORDER BY "_s + order + u" LIMIT 50"_s);
            QStringList rows;
            while (statement.step())
                rows.append(statement.text(3));
            return rows;
        });
        QVERIFY2(details.join(u' ').contains(EffectiveDate::indexName()),
            qPrintable(details.join(u"; "_s)));
    }

    // The names in memory ask the change log for what came after the last change they
    // saw, on every search while the library changes: that read finds its place by the
    // change's number rather than walking the log, in a library analysed after a crawl's
    // load ended (the log then nearly empty) and in one analysed so before this version.
    void theChangeLogIsReadFromItsPlace_data()
    {
        QTest::addColumn<bool>("analysedBefore");
        QTest::newRow("analysed after a crawl's load") << false;
        QTest::newRow("analysed with the log, before") << true;
    }

    void theChangeLogIsReadFromItsPlace()
    {
        QFETCH(bool, analysedBefore);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"analysed.sqlite"_s);
        {
            FolbyDatabase db(path);
            const qint64 root = *db.addRoot(u"/r"_s, u"local"_s, u"folder"_s).id;
            QVERIFY(db.beginBulkLoad(root));
            // One file only: the statistics taken after this load describe a library whose change
            // log is nearly empty.
            db.upsert({ test::makeFile(root, u"/r/a.txt"_s) });
            db.finishBulkLoad();
            db.analyze();
            // A bare ANALYZE gathers statistics on all tables, the change log included. Those
            // would tell the planner that the log is tiny, which makes walking it look as cheap as
            // a lookup.
            if (analysedBefore)
                db.writer().withWriter([](SqlConnection &c) { c.execute(u"ANALYZE"_s); });
            // Added after the analysis, so the statistics know nothing of these 300 files, as in a
            // library that goes on changing after its first crawl.
            QList<FileItem> many;
            for (int i = 0; i < 300; ++i)
                many << test::makeFile(root, u"/r/f%1.txt"_s.arg(i));
            db.upsert(many);
        }
        if (analysedBefore) {
            // As a library analysed so is found: its migrations recorded up to this one.
            SqlPool pool(path, {});
            pool.write([](SqlConnection &c) {
                // Makes sure that the case is real: without recorded figures for the log, the
                // second data row would test the same as the first.
                QVERIFY(c.cached(u"SELECT COUNT(*) FROM sqlite_stat1 WHERE tbl = 'files_changes'"_s)
                            .firstInt64()
                            .value_or(0)
                    > 0);
                // With its record gone, v12 counts as not yet applied, and the opening below runs
                // it on a file that holds the misleading figures.
                c.execute(u"DELETE FROM schema_migrations WHERE identifier = "
                          "'v12-change-log-statistics'"_s);
            });
        }
        FolbyDatabase db(path);
        const QStringList plan = db.writer().read([&](SqlConnection &c) {
            SqlStatement &statement = c.cached(
                u"EXPLAIN QUERY PLAN SELECT DISTINCT file_id FROM files_changes WHERE seq > ?"_s);
            QStringList rows;
            while (statement.step())
                rows.append(statement.text(3));
            return rows;
        });
        // SQLite's plan says SCAN for walking a table or index from end to end and SEARCH for
        // going straight to a place. Other steps, such as the one for DISTINCT, are allowed.
        QVERIFY2(std::none_of(plan.cbegin(), plan.cend(),
                     [](const QString &step) { return step.startsWith(u"SCAN"_s); }),
            qPrintable(plan.join(u"; "_s)));
    }

    void temporaryDatabasesAreIndependent()
    {
        auto a = test::temporaryDatabase();
        auto b = test::temporaryDatabase();
        // The file has the same name in each database, so the folder is what keeps two of them
        // apart.
        QVERIFY(QFileInfo(a->path()).absolutePath() != QFileInfo(b->path()).absolutePath());
        QVERIFY(QFileInfo(a->path()).absolutePath().contains(u"/folby-test-"_s));
        QCOMPARE(QFileInfo(a->path()).fileName(), u"test.sqlite"_s);
        a->addRoot(u"/r"_s, u"local"_s, u"folder"_s);
        QCOMPARE(a->roots().size(), 1);
        // A root added to the first must not appear in the second, which shows that they share no
        // state in memory either.
        QCOMPARE(b->roots().size(), 0);
    }
};

// Runs the tests under a QCoreApplication, so they need no display.
QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
