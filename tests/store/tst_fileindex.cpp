/*
 * Checks how a FolbyDatabase stores, changes, finds and counts indexed files. Before a test, init
 * opens a temporary database and adds the root /r, whose id in m_root goes into the rows the test
 * builds. A test then writes rows with upsert, alters them through the saving, moving and deleting
 * calls, and reads them back by path, by id or with an SQL clause. Raw SQL is used where a test
 * needs a value planted directly or wants the full-text index checked against the rows.
 */
#include "FolbyStore/FolbyDatabase.h"
#include "FolbyStore/Sql/SqlPool.h"
#include "tests/support/FileFixture.h"
#include "tests/support/TempDatabase.h"

#include <QtTest>

#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <vector>

using namespace folby;
using namespace Qt::StringLiterals;

namespace {

// The 900 ms are there on purpose: a file row must give them back, while a fingerprint holds whole
// seconds only.
const QDateTime M1(QDate(2024, 3, 5), QTime(14, 7, 9, 900), Qt::UTC);
const QDateTime M2(QDate(2024, 4, 1), QTime(8, 0, 0, 0), Qt::UTC);

using OptionalDate = std::optional<QDateTime>;

// Runs SQL straight through the writer, past the database's own methods, so a test can plant a
// value such as an unknown category.
void exec(FolbyDatabase &db, const QString &sql)
{
    db.writer().write([&](SqlConnection &c) { c.execute(sql); });
}

// Gives "ok" or the text of the error, so that a failing QCOMPARE prints what SQLite reported
// instead of a bare false.
QString ftsCheck(FolbyDatabase &db)
{
    try {
        // FTS5 takes this insert as a command, not as a row, and fails it if the index is
        // inconsistent. The rank of 1 makes it also compare the index with an external content
        // table, which catches a delete or rename that left old words behind.
        exec(db, u"INSERT INTO files_fts(files_fts, rank) VALUES ('integrity-check', 1)"_s);
        return u"ok"_s;
    } catch (const Error &error) {
        return error.message();
    }
}

// Keeps the order and any repeats of its input, which the tests on ordered lookups rely on.
QStringList paths(const QList<FileItem> &files)
{
    QStringList result;
    for (const FileItem &file : files)
        result.append(file.path);
    return result;
}

// The clause "1" is true for any row, so this lists the whole index in path order.
QStringList allPaths(FolbyDatabase &db) { return paths(db.files(u"1"_s, {}, u"path"_s)); }

} // namespace

// Lets QtTest carry the optional types as columns of a data table, to be read again with QFETCH.
Q_DECLARE_METATYPE(OptionalDate)
Q_DECLARE_METATYPE(std::optional<QString>)

class TestFileIndex : public QObject
{
    Q_OBJECT

    test::TempDatabase m_db;
    // Id of the root /r, set anew by init. A file row must name an existing root, or its upsert
    // throws.
    qint64 m_root = 0;

private slots:
    // QtTest calls this before each test function and again before each row of its data table, so
    // no case sees rows left by another.
    void init()
    {
        m_db = test::temporaryDatabase();
        m_root = *m_db->addRoot(u"/r"_s, u"vol"_s, u"folder"_s).id;
    }

    void cleanup() { m_db.reset(); }

    void newRowHoldsTheItemsValues()
    {
        FileItem item(std::nullopt, m_root, u"vol"_s, u"/r/Photos/IMG_1.JPG"_s, 77, 1234, M1, M2,
            M1.addDays(1), M2.addDays(2), false, true, false, 5);
        item.sourceKind = u"web"_s;
        item.sourceName = u"example.com"_s;
        item.sourceDomain = u"example.com"_s;
        item.sourceURL = u"https://example.com/a"_s;
        item.ocrState = 2;
        item.factsState = 1;
        // Fields the upsert never writes.
        FileItem expected = item;
        // These are set after expected was copied, so the comparison below fails if upsert starts
        // writing one of them.
        item.width = 5;
        item.hashFull = u"h"_s;
        item.nameState = 3;
        m_db->upsert({ item });
        const auto stored = m_db->file(item.path);
        QVERIFY(stored);
        QVERIFY(stored->id);
        // The database chooses the id, so it is the one value taken over from the stored row
        // before comparing.
        expected.id = stored->id;
        QCOMPARE(*stored, expected);
        QCOMPARE(m_db->file(*stored->id), stored);
    }

    // Each text of a row kept apart from its neighbours: an empty source is text, a
    // missing one NULL, a missing date NULL, and a name beyond ASCII comes back whole.
    void rowsKeepEmptyAndMissingValuesApart_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<std::optional<QString>>("sourceKind");
        QTest::addColumn<std::optional<QString>>("sourceName");
        QTest::addColumn<OptionalDate>("modified");
        QTest::newRow("nothing but the path")
            << u"/r/a"_s << std::optional<QString>() << std::optional<QString>() << OptionalDate();
        // The emoji lies beyond the 16-bit range and takes two QChars, so this path also checks
        // that surrogate pairs survive the way to the database and back.
        QTest::newRow("empty source, dated")
            << u"/r/Café/日本 \U0001F600.tar.gz"_s << std::optional<QString>(u""_s)
            << std::optional<QString>(u"x"_s) << OptionalDate(M2);
        // Each é takes two bytes in UTF-8, so the path is 903 characters long but 1803 bytes.
        QTest::newRow("long path, no extension")
            << u"/r/"_s + QString(900, u'é') << std::optional<QString>(u"web"_s)
            << std::optional<QString>() << OptionalDate(M1);
    }

    void rowsKeepEmptyAndMissingValuesApart()
    {
        QFETCH(QString, path);
        QFETCH(std::optional<QString>, sourceKind);
        QFETCH(std::optional<QString>, sourceName);
        QFETCH(OptionalDate, modified);
        FileItem item(std::nullopt, m_root, u"vol"_s, path, 3, 10, std::nullopt, modified,
            std::nullopt, std::nullopt, false, false, false, 1);
        item.sourceKind = sourceKind;
        item.sourceName = sourceName;
        m_db->upsert({ item });
        const auto stored = m_db->file(path);
        QVERIFY(stored);
        item.id = stored->id;
        QCOMPARE(*stored, item);
        // Qt treats a null QString and an empty one as equal, so only the state of the optional
        // tells a stored NULL from empty text.
        QCOMPARE(stored->sourceKind.has_value(), sourceKind.has_value());
    }

    // A row counts as changed when its size or its modification date differs. The private size
    // depends on the size alone, hence the separate privateKept column.
    void upsertChangeMatrix_data()
    {
        QTest::addColumn<qint64>("newSize");
        QTest::addColumn<OptionalDate>("oldModified");
        QTest::addColumn<OptionalDate>("newModified");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<bool>("privateKept");
        QTest::newRow("same") << qint64(100) << OptionalDate(M1) << OptionalDate(M1) << false
                              << true;
        QTest::newRow("size") << qint64(200) << OptionalDate(M1) << OptionalDate(M1) << true
                              << false;
        // The one dated case where the two answers part: a new date resets the states and hashes,
        // yet the private size of 50 stays because the size is still 100.
        QTest::newRow("mtime") << qint64(100) << OptionalDate(M1) << OptionalDate(M2) << true
                               << true;
        QTest::newRow("size and mtime")
            << qint64(1) << OptionalDate(M1) << OptionalDate(M2) << true << false;
        // In SQL, comparing with NULL by = or <> gives NULL, not true or false. These last three
        // rows therefore need a comparison that treats two NULLs as equal and a NULL and a date as
        // different.
        QTest::newRow("null to null")
            << qint64(100) << OptionalDate() << OptionalDate() << false << true;
        QTest::newRow("null to date")
            << qint64(100) << OptionalDate() << OptionalDate(M1) << true << true;
        QTest::newRow("date to null")
            << qint64(100) << OptionalDate(M1) << OptionalDate() << true << true;
    }

    void upsertChangeMatrix()
    {
        QFETCH(qint64, newSize);
        QFETCH(OptionalDate, oldModified);
        QFETCH(OptionalDate, newModified);
        QFETCH(bool, changed);
        QFETCH(bool, privateKept);

        FileItem first = test::makeFile(m_root, u"/r/a.png"_s, 100, oldModified);
        m_db->upsert({ first });
        const qint64 id = *m_db->file(first.path)->id;
        // Results of the background passes and of the user.
        m_db->saveFacts(id, 10, 20, std::nullopt, std::nullopt, u"Canon"_s, 50);
        m_db->saveOCR(id, u"text"_s);
        m_db->saveSensitive(id, { SensitiveKind::card });
        m_db->dismissSensitive({ id });
        m_db->saveNameSuggestion(id, u"Receipt.png"_s);
        m_db->saveHashes({ { id, u"p"_s, u"f"_s } });

        // Same path, so this updates the row and keeps its id. The new inode and generation must
        // be stored even when nothing counts as changed.
        FileItem second = test::makeFile(m_root, u"/r/a.png"_s, newSize, newModified);
        second.ocrState = 2;
        second.inode = 9;
        second.seenGeneration = 4;
        m_db->upsert({ second });

        const FileItem row = *m_db->file(id);
        QCOMPARE(row.size, newSize);
        QCOMPARE(row.modifiedAt, newModified);
        QCOMPARE(row.inode, 9);
        QCOMPARE(row.seenGeneration, 4);
        // saveOCR left the state at 1 and the incoming item says 2. The incoming state wins only
        // for a changed file, so a plain rescan does not undo finished work.
        QCOMPARE(row.ocrState, changed ? 2 : 1);
        QCOMPARE(row.factsState, changed ? 0 : 1);
        QCOMPARE(row.sensitiveState, changed ? 0 : 1);
        // Both hashes describe the old contents, so a new size or a new date alone is enough to
        // drop them.
        QCOMPARE(row.hashPartial, changed ? std::nullopt : std::optional(u"p"_s));
        QCOMPARE(row.hashFull, changed ? std::nullopt : std::optional(u"f"_s));
        QCOMPARE(row.privateSize, privateKept ? std::optional<qint64>(50) : std::nullopt);
        // Never touched by the upsert.
        QCOMPARE(row.width, 10);
        QCOMPARE(row.cameraMake, u"Canon"_s);
        QCOMPARE(row.sensitiveKinds, u"card"_s);
        QCOMPARE(row.sensitiveDismissed, true);
        QCOMPARE(row.suggestedName, u"Receipt.png"_s);
        QCOMPARE(row.nameState, 1);
        // The recognised text stays even when ocrState was replaced, so the presence of text does
        // not show that it belongs to the current contents.
        QCOMPARE(m_db->ocrText(id), u"text"_s);
    }

    void upsertKeepsOpenedAndSourceButNotOtherDates()
    {
        FileItem first = test::makeFile(m_root, u"/r/a.pdf"_s);
        first.createdAt = M1;
        first.addedAt = M1;
        first.lastOpenedAt = M2;
        first.sourceKind = u"web"_s;
        first.sourceName = u"site"_s;
        first.sourceDomain = u"site.org"_s;
        first.sourceURL = u"https://site.org/a.pdf"_s;
        m_db->upsert({ first });

        // This item has no dates and no source. Missing opened and source values leave the stored
        // ones in place, while missing created and added dates overwrite them with nothing.
        m_db->upsert({ test::makeFile(m_root, u"/r/a.pdf"_s) });
        FileItem row = *m_db->file(first.path);
        QCOMPARE(row.lastOpenedAt, M2);
        QCOMPARE(row.sourceKind, u"web"_s);
        QCOMPARE(row.sourceName, u"site"_s);
        QCOMPARE(row.sourceDomain, u"site.org"_s);
        QCOMPARE(row.sourceURL, u"https://site.org/a.pdf"_s);
        QVERIFY(!row.createdAt);
        QVERIFY(!row.addedAt);

        FileItem third = test::makeFile(m_root, u"/r/a.pdf"_s);
        // M1 is earlier than M2 and still replaces it: the stored date is the last one given, not
        // the latest.
        third.lastOpenedAt = M1;
        // Only the kind is given. Source fields are merged one by one, so the row ends with the
        // kind "mail" beside the older name "site".
        third.sourceKind = u"mail"_s;
        m_db->upsert({ third });
        row = *m_db->file(first.path);
        QCOMPARE(row.lastOpenedAt, M1);
        QCOMPARE(row.sourceKind, u"mail"_s);
        QCOMPARE(row.sourceName, u"site"_s);
    }

    void upsertIsAllOrNothing()
    {
        QList<FileItem> items
            = { test::makeFile(m_root, u"/r/1"_s), test::makeFile(m_root, u"/r/2"_s),
                  test::makeFile(m_root + 100, u"/elsewhere/3"_s) }; // no root holds it
        QVERIFY_THROWS_EXCEPTION(Error, m_db->upsert(items));
        // A count of zero shows that the two valid rows were rolled back with the third.
        QCOMPARE(m_db->totalCount(), 0);
    }

    void emptyListsOpenNoTransaction()
    {
        // With the writer held elsewhere, an empty write must still return at once: each
        // call runs on a thread of its own, and one that has not returned by the deadline
        // waited for the writer (it returns once the writer is let go, below).
        std::promise<void> held;
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        // Occupies the writer from inside a write until release is set, so any other write has to
        // wait meanwhile.
        std::thread holder([&] {
            m_db->writer().write([&](SqlConnection &) {
                held.set_value();
                released.wait();
            });
        });
        // The calls may start only once the writer is really held. Otherwise one could take it
        // first, return quickly and pass without proving anything.
        held.get_future().wait();
        const std::pair<const char *, std::function<void()>> calls[] = {
            { "upsert", [&] { m_db->upsert({}); } },
            { "deleteFiles(ids)", [&] { m_db->deleteFiles(QList<qint64>()); } },
            { "deleteFiles(paths)", [&] { m_db->deleteFiles(QStringList()); } },
            { "dismissSensitive", [&] { m_db->dismissSensitive({}); } },
            { "settleName", [&] { m_db->settleName({}); } },
            { "saveHashes", [&] { m_db->saveHashes({}); } },
        };
        std::vector<std::future<void>> running;
        // launch::async is needed: a deferred call would not start by itself, and wait_until would
        // report it as deferred, which the loop below counts as waiting.
        for (const auto &[name, call] : calls)
            running.push_back(std::async(std::launch::async, call));
        // One deadline shared by all the calls, so the loop waits about 20 seconds at worst and
        // not 20 for each.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        QStringList waited;
        for (std::size_t i = 0; i < running.size(); ++i) {
            if (running[i].wait_until(deadline) != std::future_status::ready)
                waited << QString::fromLatin1(calls[i].first);
        }
        // Must come before the join, because the holder ends only after this. It must also precede
        // the QVERIFY2, which returns from the function on failure; destroying a thread that is
        // still joinable ends the program.
        release.set_value();
        holder.join();
        // Collects each call after the writer is free, so late ones can finish too, and rethrows
        // an exception one of them may have thrown.
        for (std::future<void> &call : running)
            call.get();
        QVERIFY2(waited.isEmpty(),
            qPrintable(u"waited for the writer on an empty list: "_s + waited.join(u", ")));
    }

    void deletesByIdAndPathInChunks()
    {
        QList<FileItem> items;
        // The numbers are padded to four digits, f0000 to f1199, so that path order is also number
        // order.
        for (int i = 0; i < 1200; ++i)
            items.append(test::makeFile(m_root, u"/r/f%1"_s.arg(i, 4, 10, QLatin1Char('0'))));
        m_db->upsert(items);
        QList<qint64> ids;
        // Takes f0000 to f1000, which is 1001 rows. With the unknown id added below, 1002 ids are
        // passed and 1200 - 1001 = 199 rows remain, starting at f1001.
        for (const FileItem &file : m_db->files(u"1"_s, {}, u"path"_s).mid(0, 1001))
            ids.append(*file.id);
        ids.append(999999); // no such row
        m_db->deleteFiles(ids);
        QCOMPARE(m_db->totalCount(), 199);
        QCOMPARE(m_db->files(u"1"_s, {}, u"path"_s, 1).value(0).path, u"/r/f1001"_s);

        QStringList doomed;
        // The odd numbers from 1001 to 1199 are 100 paths, so 199 - 100 = 99 rows remain. The
        // missing path is passed over without an error.
        for (int i = 1001; i < 1200; i += 2)
            doomed.append(u"/r/f%1"_s.arg(i, 4, 10, QLatin1Char('0')));
        doomed.append(u"/r/missing"_s);
        m_db->deleteFiles(doomed);
        QCOMPARE(m_db->totalCount(), 99);
        QCOMPARE(ftsCheck(*m_db), u"ok"_s);
    }

    void deleteUnderAFolder_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("without slash") << u"/Users/a/Docs"_s;
        QTest::newRow("with slash") << u"/Users/a/Docs/"_s;
    }

    void deleteUnderAFolder()
    {
        QFETCH(QString, folder);
        // The names starting with an emoji, U+FFFF or ~ sit at the far end of the sort order. In
        // UTF-8 the emoji even sorts after U+FFFF, so a range that ended there would leave it
        // behind.
        const QStringList inside = { u"/Users/a/Docs/x.pdf"_s, u"/Users/a/Docs/sub/y.pdf"_s,
            u"/Users/a/Docs/😀 smile.png"_s, u"/Users/a/Docs/\uFFFF"_s, u"/Users/a/Docs/~"_s };
        // Near misses that must stay: the folder's own path, and names that merely begin with it.
        // "0" is the character right after "/" and "-" comes shortly before it, so both ends of a
        // path range are tested.
        const QStringList outside
            = { u"/Users/a/Docs"_s, u"/Users/a/Docs2/z.pdf"_s, u"/Users/a/Docs-old/x"_s,
                  u"/Users/a/Docs0"_s, u"/Users/a/Doc"_s, u"/Users/a/Docs😀/x"_s };
        QList<FileItem> items;
        for (const QString &path : inside + outside)
            items.append(test::makeFile(m_root, path));
        m_db->upsert(items);
        m_db->deleteFilesUnder(folder);
        QStringList expected = outside;
        // Both lists are sorted by QString, because the order SQL gives may differ from it for
        // characters such as emoji.
        expected.sort();
        QStringList remaining = allPaths(*m_db);
        remaining.sort();
        QCOMPARE(remaining, expected);
    }

    void movePathOntoAnOccupiedPath()
    {
        m_db->upsert({ test::makeFile(m_root, u"/r/old name.txt"_s),
            test::makeFile(m_root, u"/r/sub/taken.md"_s) });
        const qint64 moved = *m_db->file(u"/r/old name.txt"_s)->id;
        // Both ids are read before the move, since afterwards the displaced row can no longer be
        // found by its path.
        const qint64 displaced = *m_db->file(u"/r/sub/taken.md"_s)->id;
        m_db->saveOCR(displaced, u"displaced text"_s);

        m_db->movePath(u"/r/old name.txt"_s, u"/r/sub/taken.md"_s);

        QCOMPARE(m_db->totalCount(), 1);
        const FileItem row = *m_db->file(u"/r/sub/taken.md"_s);
        // The moved row keeps its id and takes over the path. The row that stood there is deleted,
        // and its recognised text goes with it.
        QCOMPARE(*row.id, moved);
        QCOMPARE(row.dirPath, u"/r/sub"_s);
        QCOMPARE(row.name, u"taken.md"_s);
        // Directory and name follow the new path, but the extension stays that of the old name:
        // the file is now called taken.md and still has the extension txt.
        QCOMPARE(row.ext, u"txt"_s);
        QCOMPARE(row.category, FileCategory(FileCategory::documents));
        QCOMPARE(row.nameState, 3);
        QCOMPARE(ftsCheck(*m_db), u"ok"_s);
        QVERIFY(!m_db->ocrText(displaced));
        // Searches by word: the new name must be found and the old one must not, so the move has
        // to update the full-text index as well.
        const QList<FileItem> hits
            = m_db->files(u"id IN (SELECT rowid FROM files_fts WHERE files_fts MATCH ?)"_s,
                { u"taken"_s }, u"id"_s);
        QCOMPARE(paths(hits), QStringList({ u"/r/sub/taken.md"_s }));
        QVERIFY(m_db->files(u"id IN (SELECT rowid FROM files_fts WHERE files_fts MATCH ?)"_s,
                        { u"old"_s }, u"id"_s)
                    .isEmpty());
    }

    void movePathWithoutASourceChangesNothing()
    {
        m_db->upsert({ test::makeFile(m_root, u"/r/b"_s) });
        // With no row to move, the one at the target must not be cleared away as if it were being
        // displaced, and its nameState stays 0.
        m_db->movePath(u"/r/missing"_s, u"/r/b"_s);
        QCOMPARE(allPaths(*m_db), QStringList({ u"/r/b"_s }));
        QCOMPARE(m_db->file(u"/r/b"_s)->nameState, 0);
        // Source and target are the same row here, so clearing the target first would lose the
        // file. The row survives, and the move still sets nameState to 3.
        m_db->movePath(u"/r/b"_s, u"/r/b"_s);
        QCOMPARE(allPaths(*m_db), QStringList({ u"/r/b"_s }));
        QCOMPARE(m_db->file(u"/r/b"_s)->nameState, 3);
    }

    void roots()
    {
        const IndexRoot first = m_db->roots().value(0);
        // Adding a known path returns the stored root as it is. The new volume and the last
        // argument are ignored.
        const IndexRoot again = m_db->addRoot(u"/r"_s, u"other-volume"_s, u"apps"_s);
        QCOMPARE(again, first);
        QCOMPARE(again.volumeID, u"vol"_s);
        // Root paths are compared with regard to case, so /R is a second root beside /r.
        const IndexRoot second = m_db->addRoot(u"/R"_s, u"v2"_s, u"apps"_s);
        QVERIFY(*second.id != *first.id);
        QCOMPARE(second.generation, 0);
        QCOMPARE(second.lastEventID, 0);
        m_db->updateRootEventID(*second.id, 4242);
        const QList<IndexRoot> roots = m_db->roots();
        QCOMPARE(roots.size(), 2);
        QCOMPARE(roots.at(0), first);
        QCOMPARE(roots.at(1).lastEventID, 4242);
        QCOMPARE(roots.at(1).addedAt, second.addedAt);
        m_db->removeRoot(*second.id);
        // Removing an id that no root has does nothing and throws no error.
        m_db->removeRoot(12345);
        QCOMPARE(m_db->roots(), QList<IndexRoot>({ first }));
    }

    void fingerprints()
    {
        QVERIFY(m_db->fingerprints(m_root).isEmpty());
        FileItem opened = test::makeFile(m_root, u"/r/a"_s, 10, M1);
        opened.lastOpenedAt = M2;
        m_db->upsert({ opened, test::makeFile(m_root, u"/r/b"_s, 20, std::nullopt) });
        const auto prints = m_db->fingerprints(m_root);
        QCOMPARE(prints.size(), 2);
        const FileFingerprint a = prints.value(u"/r/a"_s);
        QCOMPARE(a.id, *m_db->file(u"/r/a"_s)->id);
        QCOMPARE(a.size, 10);
        QCOMPARE(a.modifiedAt, double(M1.toSecsSinceEpoch())); // 0.9 s dropped
        QCOMPARE(a.lastOpenedAt, double(M2.toSecsSinceEpoch()));
        // A missing date becomes 0.0 in a fingerprint, so it looks the same as a date at the
        // epoch.
        QCOMPARE(prints.value(u"/r/b"_s).modifiedAt, 0.0);
        QCOMPARE(prints.value(u"/r/b"_s).lastOpenedAt, 0.0);
        QVERIFY(m_db->fingerprints(m_root + 1).isEmpty());
    }

    void filesByIdsKeepTheirOrder()
    {
        QList<FileItem> items;
        for (int i = 1; i <= 8; ++i)
            items.append(test::makeFile(m_root, u"/r/%1"_s.arg(i)));
        m_db->upsert(items);
        // The answer follows the list asked for: 7 appears twice because it was asked for twice,
        // and the unknown 99 is left out without a gap.
        QCOMPARE(paths(m_db->files(QList<qint64> { 7, 3, 99, 7 })),
            QStringList({ u"/r/7"_s, u"/r/3"_s, u"/r/7"_s }));
        QVERIFY(m_db->files(QList<qint64> {}).isEmpty());

        // Longer than one statement's worth of values.
        QList<FileItem> many;
        for (int i = 0; i < 1300; ++i)
            many.append(test::makeFile(m_root, u"/r/m/%1"_s.arg(i)));
        m_db->upsert(many);
        QList<qint64> ids;
        // The ids are read in descending order, so rows that came back simply in id order would
        // fail the comparison below.
        for (const FileItem &file : m_db->files(u"dir_path = '/r/m'"_s, {}, u"id DESC"_s))
            ids.append(*file.id);
        QCOMPARE(ids.size(), 1300);
        QList<qint64> got;
        for (const FileItem &file : m_db->files(ids))
            got.append(*file.id);
        QCOMPARE(got, ids);
    }

    void presentIDsAreTheIndexedOnes()
    {
        QList<FileItem> many;
        for (int i = 0; i < 1300; ++i)
            many.append(test::makeFile(m_root, u"/r/p/%1"_s.arg(i)));
        m_db->upsert(many);
        QList<qint64> ids;
        for (const FileItem &file : m_db->files(u"dir_path = '/r/p'"_s, {}, u"id"_s))
            ids.append(*file.id);
        QCOMPARE(ids.size(), 1300);
        // Some leave the index; the ids asked about span several statements, repeat
        // one and name one never indexed.
        const QList<qint64> gone { ids.at(0), ids.at(700), ids.last() };
        m_db->deleteFiles(gone);
        // The ids are in ascending order, so one that lies 1000 past the last has not been given
        // to a row here.
        const qint64 never = ids.last() + 1000;
        QList<qint64> asked = ids;
        asked << ids.at(5) << never;
        // The answer is a set, so the repeated id counts once. Of the 1300 ids, 1297 are left
        // after the three deletions.
        QSet<qint64> expected(ids.cbegin(), ids.cend());
        for (qint64 id : gone)
            expected.remove(id);
        QCOMPARE(m_db->presentIDs(asked), expected);
        QVERIFY(m_db->presentIDs({}).isEmpty());
        QVERIFY(m_db->presentIDs({ never }).isEmpty());
    }

    void genericQueryAndCount()
    {
        QList<FileItem> items;
        for (int i = 0; i < 40; ++i)
            items.append(test::makeFile(m_root, u"/r/%1.png"_s.arg(i), i));
        items.append(test::makeFile(m_root, u"/r/doc.pdf"_s, 1000));
        m_db->upsert(items);
        // The sizes run from 0 to 39. Sorted downwards, skipping 20 leaves 19 as the first, and
        // ten rows end at 10. The larger PDF is kept out by its category.
        const QList<FileItem> page
            = m_db->files(u"category = ?"_s, { u"images"_s }, u"size DESC"_s, 10, 20);
        QCOMPARE(page.size(), 10);
        QCOMPARE(page.first().size, 19);
        QCOMPARE(page.last().size, 10);
        // An offset without a limit has no effect: all 40 images come back, not 20.
        QCOMPARE(m_db->files(u"category = ?"_s, { u"images"_s }, u"size DESC"_s, std::nullopt, 20)
                     .size(),
            40);
        // The second figure is the sum of the sizes, 0 + 1 + ... + 39 = 780. With no matching row
        // it is 0.
        QCOMPARE(m_db->count(u"category = ?"_s, { u"images"_s }), FileTotals({ 40, 780 }));
        QCOMPARE(m_db->count(u"size > ?"_s, { qint64(5000) }), FileTotals({ 0, 0 }));
    }

    void statistics()
    {
        QList<FileItem> items;
        auto add = [&](const QString &path, qint64 size, std::optional<QString> kind,
                       std::optional<QString> name) {
            FileItem item = test::makeFile(m_root, path, size);
            item.sourceKind = kind;
            item.sourceName = name;
            items.append(item);
        };
        add(u"/r/1.png"_s, 10, u"web"_s, u"a.com"_s);
        add(u"/r/2.png"_s, 20, u"web"_s, u"a.com"_s);
        add(u"/r/3.png"_s, 30, u"web"_s, u"a.com"_s);
        add(u"/r/4.pdf"_s, 40, u"web"_s, u"b.org"_s);
        add(u"/r/5.pdf"_s, 50, u"mail"_s, u"Mail"_s);
        add(u"/r/6.pdf"_s, 60, u"mail"_s, u"Mail"_s);
        add(u"/r/7.zip"_s, 70, u"web"_s, std::nullopt);
        add(u"/r/8.zip"_s, 80, std::nullopt, std::nullopt);
        m_db->upsert(items);
        // Plants a category that FileCategory does not know. categoryStats must leave the row out,
        // while totalCount and count still include it and give 8.
        exec(*m_db, u"UPDATE files SET category = 'bogus' WHERE path = '/r/8.zip'"_s);

        // Ordered by the number of files, most first. The file with no source kind is in none of
        // the four groups.
        QList<SourceStat> sources = m_db->sourceStats();
        QCOMPARE(sources.size(), 4);
        QCOMPARE(sources.at(0), SourceStat({ u"web"_s, u"a.com"_s, 3, 60 }));
        QCOMPARE(sources.at(0).id(), u"web:a.com"_s);
        QCOMPARE(sources.at(1), SourceStat({ u"mail"_s, u"Mail"_s, 2, 110 }));
        QCOMPARE(sources.at(1).id(), u"mail"_s);
        // Both groups have one file each, so their order is left open and they are compared as a
        // set. A web source without a name uses its kind instead, which gives "web:web".
        QSet<QString> singles = { sources.at(2).id(), sources.at(3).id() };
        QCOMPARE(singles, QSet<QString>({ u"web:b.org"_s, u"web:web"_s }));

        const QList<CategoryStat> stats = m_db->categoryStats();
        const QSet<CategoryStat> categories(stats.cbegin(), stats.cend());
        QCOMPARE(categories,
            QSet<CategoryStat>({ { FileCategory::images, 3, 60 },
                { FileCategory::documents, 3, 150 }, { FileCategory::archives, 1, 70 } }));
        QCOMPARE(m_db->totalCount(), 8);
        QCOMPARE(m_db->count(u"1"_s).count, 8);
    }

    void foldersByName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("exact and ASCII case")
            << u"Tax Papers"_s << QStringList({ u"/a/Tax Papers"_s, u"/a/b/tax papers"_s });
        // As an SQL LIKE wildcard, the underscore would also find /a/Tax-2024.
        QTest::newRow("underscore is literal")
            << u"Tax_2024"_s << QStringList({ u"/a/Tax_2024"_s });
        // As a wildcard, the percent sign would find /a/1000, so the list must be empty.
        QTest::newRow("percent is literal") << u"100%"_s << QStringList();
        QTest::newRow("backslash is literal") << u"a\\b"_s << QStringList({ u"/a/a\\b"_s });
        QTest::newRow("none") << u"Nothing"_s << QStringList();
    }

    void foldersByName()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, expected);
        QList<FileItem> items;
        // A folder is known only through the files in it, so each gets one. "Tax Papers Old"
        // checks that the whole name has to match, not just its beginning.
        for (const QString &dir :
            { u"/a/Tax Papers"_s, u"/a/b/tax papers"_s, u"/a/Tax Papers Old"_s, u"/a/Tax-2024"_s,
                u"/a/Tax_2024"_s, u"/a/1000"_s, u"/a/a\\b"_s, u"/a/axb"_s })
            items.append(test::makeFile(m_root, dir + u"/f"_s));
        m_db->upsert(items);
        QCOMPARE(m_db->folders(name), expected);
    }

    void sizeSnapshots()
    {
        m_db->upsert({ test::makeFile(m_root, u"/r/a.png"_s, 10),
            test::makeFile(m_root, u"/r/b.pdf"_s, 5) });
        m_db->recordSnapshot(u"2024-02-28"_s);
        m_db->recordSnapshot(u"2024-03-01"_s);
        m_db->upsert({ test::makeFile(m_root, u"/r/c.pdf"_s, 7) });
        // The result is the number of files in the index, 3 here and 2 after the deletion, not the
        // number of snapshot rows.
        QCOMPARE(m_db->recordSnapshot(u"2024-03-02"_s), qint64(3));
        // The last image goes; the same day's second recording drops its row.
        m_db->deleteFiles(QStringList { u"/r/a.png"_s });
        // Recording a day again replaces all its rows. If it only updated the categories still
        // present, the images row of 10 bytes would stay.
        QCOMPARE(m_db->recordSnapshot(u"2024-03-02"_s), qint64(2));

        // The given day is included, so 2024-02-28 drops out. The documents of the last day add up
        // to 5 + 7 = 12.
        QList<SizeSnapshot> rows = m_db->snapshots(u"2024-03-01"_s);
        std::stable_sort(
            rows.begin(), rows.end(), [](const SizeSnapshot &a, const SizeSnapshot &b) {
                return a.day != b.day ? a.day < b.day
                                      : a.category.rawValue() < b.category.rawValue();
            });
        const QList<SizeSnapshot> expected = {
            { u"2024-03-01"_s, FileCategory::documents, 5 },
            { u"2024-03-01"_s, FileCategory::images, 10 },
            { u"2024-03-02"_s, FileCategory::documents, 12 },
        };
        QCOMPARE(rows, expected);
    }
};

QTEST_GUILESS_MAIN(TestFileIndex)
#include "tst_fileindex.moc"
