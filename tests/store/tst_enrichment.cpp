/*
 * Checks how the store queues files for text recognition, fact gathering, sensitive scanning and
 * name suggestion, and how it saves what those steps find. The tests add rows to an empty
 * temporary database, save a result or set a column directly, then read back the rows, the pending
 * lists and the counts. Recognition state gates the later steps: sensitive scanning and naming
 * pass over a file while its state is 0. Since the database is rebuilt between test functions and
 * data rows, expected list sizes can be exact.
 */
#include "FolbyStore/FolbyDatabase.h"
#include "tests/support/FileFixture.h"
#include "tests/support/TempDatabase.h"

#include <QtTest>

using namespace folby;
using namespace Qt::StringLiterals;

namespace {

// A fixed UTC base keeps the ordering tests independent of the clock and time zone; rows differ
// only by the minutes added to it.
const QDateTime T0(QDate(2024, 3, 5), QTime(12, 0), Qt::UTC);

// Keeps the order of the list, so comparing the result checks both which files came back and their
// sequence.
QStringList paths(const QList<FileItem> &files)
{
    QStringList result;
    for (const FileItem &file : files)
        result.append(file.path);
    return result;
}

} // namespace

class TestEnrichment : public QObject
{
    Q_OBJECT

    test::TempDatabase m_db;
    // Id of the root that added files belong to; init() sets it again along with the new database.
    qint64 m_root = 0;

    // Adds one file; returns its id.
    qint64 add(const QString &path, qint64 size = 100, bool screenshot = false, bool cloud = false,
        qint64 ocrState = 0, int minutes = 0)
    {
        // Minutes become seconds on top of T0, so 3 gives 12:03 and a larger number means a more
        // recent file.
        FileItem item = test::makeFile(m_root, path, size, T0.addSecs(minutes * 60));
        item.isScreenshot = screenshot;
        item.isCloudOnly = cloud;
        item.ocrState = ocrState;
        m_db->upsert({ item });
        // The id is read back by path after the insert, so the row must exist and a test should
        // use a different path for every file it adds.
        return *m_db->file(path)->id;
    }

    void exec(const QString &sql)
    {
        // Sets columns directly, which lets a test reach states that the saving methods would not
        // produce by themselves.
        m_db->writer().write([&](SqlConnection &c) { c.execute(sql); });
    }

private slots:
    // QtTest calls this before every test function and again for every data row, so no row sees
    // files left by another.
    void init()
    {
        m_db = test::temporaryDatabase();
        // Some tests add paths outside /r under this same root id; the pending lists are then
        // judged on the path text alone.
        m_root = *m_db->addRoot(u"/r"_s, u"vol"_s, u"folder"_s).id;
    }

    void cleanup() { m_db.reset(); }

    void pendingOCROffers_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("cloud");
        QTest::addColumn<qint64>("ocrState");
        QTest::addColumn<bool>("offered");
        QTest::newRow("png") << u"/r/a.png"_s << qint64(10) << false << qint64(0) << true;
        QTest::newRow("upper-case extension")
            << u"/r/a.JPEG"_s << qint64(10) << false << qint64(0) << true;
        // The size limit is exclusive: 39999999 bytes is offered, while 40000000 in the next row
        // is not.
        QTest::newRow("just under the bound")
            << u"/r/a.heic"_s << qint64(39999999) << false << qint64(0) << true;
        QTest::newRow("at the bound")
            << u"/r/a.tiff"_s << qint64(40000000) << false << qint64(0) << false;
        QTest::newRow("not an image of the eight")
            << u"/r/a.svg"_s << qint64(10) << false << qint64(0) << false;
        QTest::newRow("pdf") << u"/r/a.pdf"_s << qint64(10) << false << qint64(0) << false;
        // Size, type and state would all qualify here, so the cloud flag alone must keep the file
        // out.
        QTest::newRow("cloud only") << u"/r/a.webp"_s << qint64(10) << true << qint64(0) << false;
        QTest::newRow("already done") << u"/r/a.gif"_s << qint64(10) << false << qint64(2) << false;
    }

    void pendingOCROffers()
    {
        QFETCH(QString, path);
        QFETCH(qint64, size);
        QFETCH(bool, cloud);
        QFETCH(qint64, ocrState);
        QFETCH(bool, offered);
        add(path, size, false, cloud, ocrState);
        // The limit of 16 is far above the one file present, so the size is 1 or 0 purely by
        // whether that file qualifies.
        QCOMPARE(m_db->pendingOCR(16).size(), offered ? 1 : 0);
    }

    void pendingListsOrder()
    {
        add(u"/r/old.png"_s, 1, false, false, 0, 1);
        add(u"/r/new.png"_s, 1, false, false, 0, 3);
        add(u"/r/shot-old.png"_s, 1, true, false, 0, 0);
        add(u"/r/shot-new.png"_s, 1, true, false, 0, 2);
        add(u"/r/cloud.png"_s, 1, false, true, 0, 5);
        // added_at takes precedence over the modification time.
        exec(u"UPDATE files SET added_at = '2030-01-01 00:00:00.000' WHERE path = '/r/old.png'"_s);
        // Screenshots lead, newest first: 12:02, then 12:00. Among the rest, old.png from 12:01
        // beats new.png from 12:03 because of its 2030 added_at. The cloud-only file is absent.
        QCOMPARE(paths(m_db->pendingOCR(16)),
            QStringList(
                { u"/r/shot-new.png"_s, u"/r/shot-old.png"_s, u"/r/old.png"_s, u"/r/new.png"_s }));
        // The limit must cut after sorting, otherwise the two screenshots could be missed.
        QCOMPARE(paths(m_db->pendingOCR(2)),
            QStringList({ u"/r/shot-new.png"_s, u"/r/shot-old.png"_s }));
        // Screenshots get no priority for facts: 2030, 12:03, 12:02, and the limit of 3 drops
        // shot-old.png. cloud.png at 12:05 would come second if cloud-only files were listed.
        QCOMPARE(paths(m_db->pendingFacts(3)),
            QStringList({ u"/r/old.png"_s, u"/r/new.png"_s, u"/r/shot-new.png"_s }));
        // The sensitive scan waits for text recognition.
        QVERIFY(m_db->pendingSensitive(100).isEmpty());
        // Finding no text also ends the wait, so the file moves on to the sensitive scan.
        m_db->saveOCR(*m_db->file(u"/r/new.png"_s)->id, std::nullopt);
        QCOMPARE(paths(m_db->pendingSensitive(100)), QStringList({ u"/r/new.png"_s }));
    }

    // Two kinds of file qualify: an image flagged as a screenshot, wherever it lies, and a PDF at
    // any depth below the given folder.
    void pendingNamesOffers_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("screenshot");
        QTest::addColumn<bool>("offered");
        QTest::newRow("screenshot image anywhere")
            << u"/elsewhere/Screenshot 1.png"_s << true << true;
        QTest::newRow("plain image") << u"/home/u/Downloads/photo.png"_s << false << false;
        QTest::newRow("screenshot that is no image")
            << u"/elsewhere/Screenshot.mov"_s << true << false;
        QTest::newRow("pdf in Downloads") << u"/home/u/Downloads/scan.pdf"_s << false << true;
        QTest::newRow("pdf deeper in Downloads") << u"/home/u/Downloads/a/b.pdf"_s << false << true;
        // The emoji is one code point but two UTF-16 units, so matching must hold up where those
        // counts differ.
        QTest::newRow("pdf named with an emoji")
            << u"/home/u/Downloads/📄 bill.pdf"_s << false << true;
        QTest::newRow("pdf outside") << u"/home/u/Documents/scan.pdf"_s << false << false;
        // The trailing slash of the folder argument matters here: "/home/u/Downloads" without it
        // would also be a prefix of this path.
        QTest::newRow("pdf in a sibling folder")
            << u"/home/u/Downloads2/scan.pdf"_s << false << false;
        QTest::newRow("other type in Downloads")
            << u"/home/u/Downloads/notes.txt"_s << false << false;
    }

    void pendingNamesOffers()
    {
        QFETCH(QString, path);
        QFETCH(bool, screenshot);
        QFETCH(bool, offered);
        // Recognition state 1 is needed, since with 0 no row would be offered at all.
        const qint64 id = add(path, 10, screenshot, false, 1);
        QCOMPARE(m_db->pendingNames(40, u"/home/u/Downloads/"_s).size(), offered ? 1 : 0);
        // Only once text recognition has had its turn, and only while pending.
        exec(u"UPDATE files SET ocr_state = 0"_s);
        QVERIFY(m_db->pendingNames(40, u"/home/u/Downloads/"_s).isEmpty());
        // Recognition counts as finished again, so only the saved empty suggestion can explain why
        // the list is empty below.
        exec(u"UPDATE files SET ocr_state = 2"_s);
        m_db->saveNameSuggestion(id, std::nullopt);
        QVERIFY(m_db->pendingNames(40, u"/home/u/Downloads/"_s).isEmpty());
    }

    void recognisedText()
    {
        const qint64 id = add(u"/r/a.png"_s);
        m_db->saveOCR(id, u"Total due 42"_s);
        QCOMPARE(m_db->file(id)->ocrState, 1);
        QCOMPARE(m_db->ocrText(id), u"Total due 42"_s);
        // No text, or empty text: state 2, the stored text stays.
        m_db->saveOCR(id, u""_s);
        QCOMPARE(m_db->file(id)->ocrState, 2);
        QCOMPARE(m_db->ocrText(id), u"Total due 42"_s);
        m_db->saveOCR(id, std::nullopt);
        QCOMPARE(m_db->file(id)->ocrState, 2);
        // Blank text is text; new text replaces the old.
        m_db->saveOCR(id, u"   "_s);
        QCOMPARE(m_db->file(id)->ocrState, 1);
        QCOMPARE(m_db->ocrText(id), u"   "_s);
        // A lone surrogate is stored as U+FFFD; pairs are kept.
        m_db->saveOCR(id, u"Card "_s + QChar(0xDC00) + u" \U0001F600"_s);
        // 0xDC00 is a low surrogate with no high one before it, so it is replaced, whereas the
        // emoji's proper pair survives.
        QCOMPARE(m_db->ocrText(id), u"Card \uFFFD \U0001F600"_s);
        m_db->saveOCR(id, u"Café Überweisung"_s);
        QCOMPARE(m_db->ocrText(id), u"Café Überweisung"_s);
        // Diacritics are folded for matching.
        const QList<FileItem> hits
            = m_db->files(u"id IN (SELECT rowid FROM ocr_fts WHERE ocr_fts MATCH ?)"_s,
                { u"ueberweisung OR cafe"_s }, u"id"_s);
        // Either term may produce the hit, and "cafe" does so by matching "Café". The search also
        // relies on the index row id being the file id and on saveOCR() keeping the index current.
        QCOMPARE(hits.size(), 1);
        const qint64 other = add(u"/r/b.png"_s);
        m_db->saveOCR(other, std::nullopt);
        // A file that never had text reads back as null, unlike the first file, which kept its
        // earlier text.
        QVERIFY(!m_db->ocrText(other));
    }

    void sensitiveKinds_data()
    {
        QTest::addColumn<QList<SensitiveKind>>("kinds");
        QTest::addColumn<QString>("stored");
        QTest::newRow("two") << QList<SensitiveKind> { SensitiveKind::password,
            SensitiveKind::card }
                             << u"card,password"_s;
        // Same kinds as the row above in reverse, with the same stored string: names are kept
        // sorted and joined by commas.
        QTest::newRow("two, other order") << QList<SensitiveKind> { SensitiveKind::card,
            SensitiveKind::password } << u"card,password"_s;
        QTest::newRow("all nine")
            << SensitiveKind::allCases()
            << u"aadhaar,apiKey,bank,card,otp,pan,passport,password,privateKey"_s;
        QTest::newRow("none") << QList<SensitiveKind> {} << QString();
    }

    void sensitiveKinds()
    {
        QFETCH(QList<SensitiveKind>, kinds);
        QFETCH(QString, stored);
        const qint64 id = add(u"/r/a.txt"_s, 10, false, false, 1);
        QCOMPARE(m_db->pendingSensitive(100).size(), 1);
        // Turning the list into a set discards its order, so the sorted string must come from the
        // save itself.
        m_db->saveSensitive(id, QSet<SensitiveKind>(kinds.cbegin(), kinds.cend()));
        const FileItem row = *m_db->file(id);
        QCOMPARE(row.sensitiveKinds.value_or(QString()), stored);
        // Tells null from an empty string, which the comparison above treats alike: finding
        // nothing must leave the column null.
        QCOMPARE(row.sensitiveKinds.has_value(), !stored.isEmpty());
        // The state becomes 1 even when nothing was found, which stops the file from being scanned
        // again.
        QCOMPARE(row.sensitiveState, 1);
        QVERIFY(m_db->pendingSensitive(100).isEmpty());
        QCOMPARE(m_db->sensitiveCount(), kinds.isEmpty() ? 0 : 1);
        const QSet<SensitiveKind> all(
            SensitiveKind::allCases().cbegin(), SensitiveKind::allCases().cend());
        // A file holding all nine kinds must still be listed once, not once per kind.
        QCOMPARE(m_db->sensitiveFiles(all).size(), kinds.isEmpty() ? 0 : 1);
    }

    void sensitiveReview()
    {
        const qint64 card = add(u"/r/card.txt"_s, 1, false, false, 1, 1);
        const qint64 both = add(u"/r/both.txt"_s, 1, false, false, 1, 2);
        const qint64 key = add(u"/r/key.txt"_s, 1, false, false, 1, 3);
        m_db->saveSensitive(card, { SensitiveKind::card });
        m_db->saveSensitive(both, { SensitiveKind::card, SensitiveKind::apiKey });
        m_db->saveSensitive(key, { SensitiveKind::privateKey });

        QCOMPARE(paths(m_db->sensitiveFiles({ SensitiveKind::card })),
            QStringList({ u"/r/both.txt"_s, u"/r/card.txt"_s }));
        // One matching kind is enough, and newer files come first: key.txt at 12:03, both.txt at
        // 12:02.
        QCOMPARE(paths(m_db->sensitiveFiles({ SensitiveKind::apiKey, SensitiveKind::privateKey })),
            QStringList({ u"/r/key.txt"_s, u"/r/both.txt"_s }));
        QCOMPARE(paths(m_db->sensitiveFiles({ SensitiveKind::password })), QStringList());
        // An empty selection matches nothing rather than everything.
        QVERIFY(m_db->sensitiveFiles({}).isEmpty());
        QCOMPARE(m_db->sensitiveCount(), 3);

        // 424242 belongs to no row; an unknown id must not hinder the dismissal of the others.
        m_db->dismissSensitive({ both, 424242 });
        QCOMPARE(paths(m_db->sensitiveFiles({ SensitiveKind::card })),
            QStringList({ u"/r/card.txt"_s }));
        QCOMPARE(m_db->sensitiveCount(), 2);
        // Dismissal takes the file out of the list and the count but keeps the kinds that were
        // found.
        QCOMPARE(m_db->file(both)->sensitiveKinds, u"apiKey,card"_s);
    }

    void nameSuggestions()
    {
        const qint64 a = add(u"/r/a.png"_s, 1, true, false, 1, 1);
        const qint64 b = add(u"/r/b.png"_s, 1, true, false, 1, 2);
        const qint64 c = add(u"/r/c.png"_s, 1, true, false, 1, 3);
        exec(u"UPDATE files SET created_at = modified_at"_s); // the order of this list
        m_db->saveNameSuggestion(a, u"Receipt.png"_s);
        m_db->saveNameSuggestion(b, u""_s);
        m_db->saveNameSuggestion(c, std::nullopt);
        QCOMPARE(m_db->file(a)->nameState, 1);
        QCOMPARE(m_db->file(b)->suggestedName, u""_s);
        QCOMPARE(m_db->file(c)->nameState, 2);
        QVERIFY(!m_db->file(c)->suggestedName);
        // An empty suggestion still counts as one, so b.png is listed, ahead of a.png as the newer
        // file. c.png, saved with null, is not.
        QCOMPARE(paths(m_db->nameSuggestions()), QStringList({ u"/r/b.png"_s, u"/r/a.png"_s }));
        QCOMPARE(m_db->nameSuggestionCount(), 2);
        // Settling also moves c.png from state 2 to 3, though it had no suggestion. The count
        // falls from 2 to 1, leaving b.png.
        m_db->settleName({ a, c });
        QCOMPARE(m_db->file(a)->nameState, 3);
        QCOMPARE(m_db->file(c)->nameState, 3);
        QCOMPARE(m_db->nameSuggestionCount(), 1);
    }

    void factsSizesAndHashes()
    {
        const qint64 id = add(u"/r/movie.mov"_s, 500);
        m_db->saveFacts(id, 1920, 1080, 12.5, std::nullopt, u"Canon"_s, 4096);
        FileItem row = *m_db->file(id);
        QCOMPARE(row.factsState, 1);
        QCOMPARE(row.width, 1920);
        QCOMPARE(row.duration, 12.5);
        QCOMPARE(row.privateSize, 4096);
        // Facts not given again are cleared; the private size is kept.
        m_db->saveFacts(
            id, std::nullopt, std::nullopt, std::nullopt, 3, std::nullopt, std::nullopt);
        row = *m_db->file(id);
        QVERIFY(!row.width && !row.height && !row.duration && !row.cameraMake);
        QCOMPARE(row.pageCount, 3);
        QCOMPARE(row.privateSize, 4096);

        m_db->updateSize(id, 9000);
        QCOMPARE(m_db->file(id)->size, 9000);
        // A new size alone does not send the file back for its facts.
        QCOMPARE(m_db->file(id)->factsState, 1);

        m_db->saveHashes({ { id, u"p1"_s, std::nullopt } });
        m_db->saveHashes({ { id, std::nullopt, u"f1"_s }, { 424242, u"x"_s, u"y"_s } });
        row = *m_db->file(id);
        // The second save passed null for the partial hash, which leaves "p1" in place; the entry
        // with the unknown id does not disturb this one.
        QCOMPARE(row.hashPartial, u"p1"_s);
        QCOMPARE(row.hashFull, u"f1"_s);
    }

    void progress()
    {
        add(u"/r/a.png"_s, 1, false, false, 0);
        add(u"/r/b.jpg"_s, 1, false, false, 1);
        const qint64 cloud = add(u"/r/c.gif"_s, 1, false, false, 2);
        add(u"/r/d.pdf"_s, 1, false, false, 1);
        // The first figure covers b.jpg and c.gif, in states 1 and 2. d.pdf is also in state 1 but
        // is no image, so it adds nothing there.
        QCOMPARE(m_db->enrichmentProgress(), EnrichmentProgress({ 2, 3, 4 }));
        // Recognised images that became cloud-only still count as done.
        exec(u"UPDATE files SET is_cloud_only = 1 WHERE id = "_s + QString::number(cloud));
        m_db->saveFacts(cloud, {}, {}, {}, {}, {}, {});
        // With c.gif cloud-only and its facts saved, the first figure stays at 2 while the others
        // each drop by one.
        QCOMPARE(m_db->enrichmentProgress(), EnrichmentProgress({ 2, 2, 3 }));
    }
};

// Runs with a core application only, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestEnrichment)
#include "tst_enrichment.moc"
