/*
 * Checks the search for words inside files: which formats are read, how words are matched, and
 * where each limit stops the reading. initTestCase() writes small files of many formats and lists
 * them in m_files; all() turns that list into candidates for ContentSearch::search(). Larger files
 * with their word at the far end are written on first need by writeReachFixtures(). Most tests
 * call the search directly, while indexedFiles() goes through SearchEngine and a database.
 */
#include "FolbyEngine/SearchEngine.h"
#include "FolbyPlatform/ContentSearch.h"
#include "FolbyPlatform/ThreadPools.h"
#include "FolbyStore/FolbyDatabase.h"
#include "tests/support/TempDatabase.h"
#include "tests/support/TempTree.h"

#include <QPainter>
#include <QPdfWriter>
#include <QtTest>

#include <sys/stat.h>
#include <zip.h>

using namespace folby;
using namespace Qt::StringLiterals;

namespace {

// A zip file of the given members, written with libzip.
bool writeZip(const QString &path, const QList<std::pair<QString, QByteArray>> &members)
{
    int error = 0;
    // An archive already at this path is emptied first, so members of an earlier one cannot
    // remain.
    zip_t *archive
        = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return false;
    QList<QByteArray> keep; // libzip reads the buffers when the archive closes
    for (const auto &[name, data] : members) {
        // The copy shares its bytes with the member, and growing the list moves the QByteArray
        // objects but not those bytes, so pointers handed out earlier stay valid.
        keep << data;
        // The closing 0 tells libzip not to free the buffer, which belongs to the list above.
        zip_source_t *source = zip_source_buffer(
            archive, keep.last().constData(), zip_uint64_t(keep.last().size()), 0);
        if (!source
            || zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            // The archive owns a source only after a successful add; until then it has to be freed
            // here. Discarding the archive then writes nothing.
            zip_source_free(source);
            zip_discard(archive);
            return false;
        }
    }
    // Here the members are packed and the file is written, so errors in writing show up only now.
    return zip_close(archive) == 0;
}

// A PDF of `pages` pages, each with one line; `word` stands alone on the last page.
bool writePdf(const QString &path, int pages, const QString &word)
{
    QPdfWriter writer(path);
    QPainter painter(&writer);
    // The painter is inactive if the writer could not open its file; drawing would then have no
    // effect.
    if (!painter.isActive())
        return false;
    painter.setFont(QFont(u"DejaVu Sans"_s, 12));
    for (int page = 1; page <= pages; ++page) {
        // The first page is there from the start, so 8 pages need 7 breaks.
        if (page > 1)
            writer.newPage();
        painter.drawText(
            QPointF(200, 400), page == pages ? word : u"Page %1 of the report"_s.arg(page));
    }
    return painter.end();
}

// Repeats whole lines until at least the wanted size is reached, so the result can be up to one
// line longer: 3,145,728 bytes of a 20-byte line come to 3,145,740. The line must not be empty, or
// the loop would never end.
QByteArray repeatedLines(const QByteArray &line, qint64 bytes)
{
    QByteArray out;
    out.reserve(bytes + line.size());
    while (out.size() < bytes)
        out += line;
    return out;
}

// Wraps ready-made paragraph XML, which is put in without escaping.
QByteArray docxBody(const QByteArray &paragraphs)
{
    return R"(<?xml version="1.0"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)"
        + paragraphs + "</w:body></w:document>";
}

} // namespace

class ContentSearchTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void words_data();
    void words();
    void finds_data();
    void finds();
    void bounds();
    void cancelled();
    void searchesFillingThePool();
    void accessTimesUntouched();
    void indexedFiles();
    void readsWholeDocuments_data();
    void readsWholeDocuments();
    void perFileBounds();
    void plainTextReadInPieces_data();
    void plainTextReadInPieces();

private:
    void writeReachFixtures();
    // Set by the first call of writeReachFixtures(), since two tests need the same files.
    bool m_reachWritten = false;
    ContentSearch::Candidate candidate(const QString &relative) const;
    QList<ContentSearch::Candidate> all() const;

    test::TempTree m_tree;
    // Paths relative to the tree, in the order of writing. Results follow the order of the
    // candidates, so the expected lists follow this one.
    QStringList m_files;
};

// Describes a file the way the search wants it: full path, lower-case suffix and size on disk.
// Write the file first, since a missing one would get the size 0.
ContentSearch::Candidate ContentSearchTest::candidate(const QString &relative) const
{
    const QString path = m_tree.path(relative);
    return { path, QFileInfo(path).suffix().toLower(), QFileInfo(path).size() };
}

QList<ContentSearch::Candidate> ContentSearchTest::all() const
{
    QList<ContentSearch::Candidate> list;
    for (const QString &relative : m_files)
        list << candidate(relative);
    return list;
}

void ContentSearchTest::initTestCase()
{
    QVERIFY(m_tree.isValid());
    // Writes a file and lists it in one step; files made in another way have to be added to
    // m_files by hand.
    auto add = [&](const QString &relative, const QByteArray &content) {
        m_tree.write(relative, content);
        m_files << relative;
    };
    add(u"notes/plan.md"_s, "# Quarterly plan\n\nThe budget was\napproved on Monday.\n");
    // Holds its accented letters as single characters, while the next file builds them from a
    // letter and a combining mark. Both have to match the same query.
    add(u"notes/cv.txt"_s, u"Résumé of Zoë Ångström, CAFÉ owner"_s.toUtf8());
    add(u"notes/decomposed.txt"_s, u"Cafe\u0301 Noe\u0308l"_s.toUtf8());
    add(u"notes/meeting.rtf"_s,
        R"({\rtf1\ansi{\fonttbl{\f0 Helvetica;}}\f0 Meeting \b agenda\b0\par Zanzibar})");
    // The word lies behind 4000 other bytes, so a test can cut the reading before it or let it
    // through.
    add(u"notes/big.log"_s, QByteArray(4000, 'x') + " zanzibar");
    // Text under a picture's suffix: it holds the word, but must not be read.
    add(u"notes/picture.png"_s, "zanzibar");

    m_tree.mkdir(u"docs"_s);
    // "Invoice" is split over two runs with different formatting and "Total" stands in the next
    // paragraph. The styles member has a word of its own that must stay unfound.
    QVERIFY(writeZip(m_tree.path(u"docs/letter.docx"_s),
        { { u"word/document.xml"_s,
              docxBody("<w:p><w:r><w:t>Inv</w:t></w:r><w:r><w:rPr><w:b/></w:rPr>"
                       "<w:t>oice</w:t></w:r></w:p><w:p><w:r><w:t>Total</w:t></w:r></w:p>") },
            { u"word/styles.xml"_s, "<x>stylesonly</x>" } }));
    m_files << u"docs/letter.docx"_s;
    QVERIFY(writeZip(m_tree.path(u"docs/story.odt"_s),
        { { u"content.xml"_s,
            R"(<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"><office:body><office:text><text:p>Hello <text:span>wor</text:span>ld</text:p><text:p>Fjord</text:p></office:text></office:body></office:document-content>)" } }));
    m_files << u"docs/story.odt"_s;
    // A member that inflates far beyond its packed size: the needle sits after 1.5 MB.
    QVERIFY(writeZip(m_tree.path(u"docs/padded.docx"_s),
        { { u"word/document.xml"_s,
            docxBody("<w:p><w:r><w:t>" + QByteArray(1536 * 1024, ' ')
                + "Kilimanjaro</w:t></w:r></w:p>") } }));
    m_files << u"docs/padded.docx"_s;
    // Begins with the signature of a zip file but is none, so opening it has to fail without
    // spoiling the search.
    m_tree.write(u"docs/broken.xlsx"_s, "PK\x03\x04 not really a zip");
    m_files << u"docs/broken.xlsx"_s;

    {
        // The inner block ends the painter and then the writer, which completes the PDF before a
        // test reads it.
        QPdfWriter writer(m_tree.path(u"docs/scan.pdf"_s));
        QPainter painter(&writer);
        painter.setFont(QFont(u"DejaVu Sans"_s, 12));
        painter.drawText(QPointF(200, 400), u"Invoice number 4711"_s);
        writer.newPage();
        painter.drawText(QPointF(200, 400), u"Payment overdue"_s);
    }
    m_files << u"docs/scan.pdf"_s;
}

// Needles are split into words, lower-cased, and dropped below three characters.
void ContentSearchTest::words_data()
{
    QTest::addColumn<QStringList>("needles");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("short words dropped")
        << QStringList { u"tax invoice"_s, u"ab"_s } << QStringList { u"tax"_s, u"invoice"_s };
    QTest::newRow("repeats kept") << QStringList { u"tax"_s, u"tax"_s }
                                  << QStringList { u"tax"_s, u"tax"_s };
    // A raw string, so the backslash is really in the needle. Backslash and quotes act as
    // separators and give three words.
    QTest::newRow("backslash and quote separate")
        << QStringList { uR"(back\slash "quoted")"_s }
        << QStringList { u"back"_s, u"slash"_s, u"quoted"_s };
    // The hyphen is kept, so "Wi-Fi" stays one word of five characters and is not lost as two of
    // two.
    QTest::newRow("hyphen joins") << QStringList { u"Wi-Fi"_s } << QStringList { u"wi-fi"_s };
    QTest::newRow("nothing long enough") << QStringList { u"x y"_s, u"ab"_s } << QStringList {};
}

void ContentSearchTest::words()
{
    QFETCH(QStringList, needles);
    QFETCH(QStringList, expected);
    QCOMPARE(ContentSearch::words(needles), expected);
}

void ContentSearchTest::finds_data()
{
    QTest::addColumn<QStringList>("needles");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("words on different lines, any case")
        << QStringList { u"QUARTERLY approved"_s } << QStringList { u"notes/plan.md"_s };
    // One of the two words is in plan.md, which is not enough.
    QTest::newRow("every word must be there")
        << QStringList { u"quarterly"_s, u"rejected"_s } << QStringList {};
    QTest::newRow("accents ignored in the text")
        << QStringList { u"resume zoe angstrom"_s } << QStringList { u"notes/cv.txt"_s };
    // Both files are expected, in candidate order, whether the accent in the text is composed or
    // not.
    QTest::newRow("accents ignored in the words, composed or not")
        << QStringList { u"café"_s }
        << QStringList { u"notes/cv.txt"_s, u"notes/decomposed.txt"_s };
    QTest::newRow("part of a word")
        << QStringList { u"roved"_s } << QStringList { u"notes/plan.md"_s };
    QTest::newRow("rtf") << QStringList { u"meeting agenda"_s }
                         << QStringList { u"notes/meeting.rtf"_s };
    QTest::newRow("word runs joined, paragraphs apart")
        << QStringList { u"invoice total"_s } << QStringList { u"docs/letter.docx"_s };
    // Would match if "Invoice" and "Total" were put together without a break between their
    // paragraphs.
    QTest::newRow("no word across paragraphs") << QStringList { u"oicetot"_s } << QStringList {};
    QTest::newRow("only the text members") << QStringList { u"stylesonly"_s } << QStringList {};
    QTest::newRow("opendocument spans")
        << QStringList { u"world fjord"_s } << QStringList { u"docs/story.odt"_s };
    // Two of the words are on the first page and the third is on the second, so pages count
    // together.
    QTest::newRow("pdf, across pages")
        << QStringList { u"invoice 4711 overdue"_s } << QStringList { u"docs/scan.pdf"_s };
    // Three files hold this word. The log is cut before it and the picture is not read, which
    // leaves the RTF.
    QTest::newRow("only the head of a long text; pictures and broken archives skipped")
        << QStringList { u"zanzibar"_s } << QStringList { u"notes/meeting.rtf"_s };
}

void ContentSearchTest::finds()
{
    QFETCH(QStringList, needles);
    QFETCH(QStringList, expected);

    ContentSearch::Options options;
    options.textBytes = 1000; // big.log is cut before its word
    QStringList found;
    // The limit of 50 is above the number of candidates, so it cannot hide a wrong match. The root
    // and its slash are cut off the result for comparison.
    for (const QString &path :
        ContentSearch::search(needles, { m_tree.root() }, 50, all(), options))
        found << path.mid(m_tree.root().size() + 1);
    QCOMPARE(found, expected);
}

// Takes one limit after another and, for most of them, shows the same search failing beyond the
// limit and succeeding within it, so that an empty result is not due to a missing word.
void ContentSearchTest::bounds()
{
    const QStringList root { m_tree.root() };
    const QStringList zanzibar { u"zanzibar"_s };
    ContentSearch::Options options;

    // The file bound: big.log holds the word inside the bytes read but is too large.
    options.largestFile = 1000;
    // The file has 4009 bytes: more than a limit of 1000, less than the 1,048,576 set next.
    QList<ContentSearch::Candidate> big { candidate(u"notes/big.log"_s) };
    QVERIFY(ContentSearch::search(zanzibar, root, 5, big, options).isEmpty());
    options.largestFile = 1 << 20;
    QCOMPARE(ContentSearch::search(zanzibar, root, 5, big, options).size(), 1);

    // The inflated bound of one archive member.
    const QList<ContentSearch::Candidate> padded { candidate(u"docs/padded.docx"_s) };
    QCOMPARE(ContentSearch::search({ u"kilimanjaro"_s }, root, 5, padded, options).size(), 1);
    // The padding alone inflates to 1,572,864 bytes, so a limit of 1,048,576 ends the reading
    // before the word. The packed file is far smaller and passes the limit on file size.
    options.entryBytes = 1 << 20;
    QVERIFY(ContentSearch::search({ u"kilimanjaro"_s }, root, 5, padded, options).isEmpty());

    // Limit: the first matches in candidate order.
    const QStringList both = ContentSearch::search({ u"caf"_s }, root, 5, all());
    QCOMPARE(both.size(), 2);
    // The second match is given up, not the first: the limit must not depend on which file was
    // read sooner.
    QCOMPARE(ContentSearch::search({ u"caf"_s }, root, 1, all()), both.mid(0, 1));
    QVERIFY(ContentSearch::search({ u"caf"_s }, root, 0, all()).isEmpty());

    // Scopes: none, a sibling that shares the prefix, and a scope given with its slash.
    QVERIFY(ContentSearch::search({ u"caf"_s }, {}, 5, all()).isEmpty());
    // "note" is the beginning of "notes" but not a folder above the files, so nothing lies below
    // it.
    QVERIFY(ContentSearch::search({ u"caf"_s }, { m_tree.path(u"note"_s) }, 5, all()).isEmpty());
    QCOMPARE(ContentSearch::search({ u"caf"_s }, { m_tree.path(u"notes/"_s) }, 5, all()), both);
    QVERIFY(ContentSearch::search({ u"caf"_s }, { m_tree.path(u"docs"_s) }, 5, all()).isEmpty());

    // No word of three characters: nothing is read.
    QVERIFY(ContentSearch::search({ u"ab x"_s }, root, 5, all()).isEmpty());
    // A spent budget.
    options = {};
    options.budgetMs = 0;
    QVERIFY(ContentSearch::search({ u"caf"_s }, root, 5, all(), options).isEmpty());
}

// With the flag set before the start, nothing may be found. The same options succeed once it is
// cleared, which shows that the flag was the cause. The options keep just a pointer, so the flag
// has to outlive each search.
void ContentSearchTest::cancelled()
{
    std::atomic_bool stop { true };
    ContentSearch::Options options;
    options.cancelled = &stop;
    QVERIFY(ContentSearch::search({ u"caf"_s }, { m_tree.root() }, 5, all(), options).isEmpty());
    stop = false;
    QCOMPARE(ContentSearch::search({ u"caf"_s }, { m_tree.root() }, 5, all(), options).size(), 2);
}

// Searches that run on every thread of the user-initiated pool, each asking it for
// helpers, all finish with their full results.
void ContentSearchTest::searchesFillingThePool()
{
    const QStringList root { m_tree.root() };
    const QList<ContentSearch::Candidate> candidates = all();
    // Found outside the pool, as the measure for the searches inside it.
    const QStringList expected = ContentSearch::search({ u"caf"_s }, root, 5, candidates);
    QCOMPARE(expected.size(), 2);
    QList<QFuture<QStringList>> searches;
    // Twice as many searches as threads: every thread can be taken by a search while as many more
    // wait. A search that waited for a helper no thread is free to run would hang here.
    for (int i = 0; i < 2 * ThreadPools::userInitiatedThreads(); ++i) {
        searches << ThreadPools::runUserInitiated([&root, &candidates] {
            ContentSearch::Options options;
            options.threads = 4;
            return ContentSearch::search({ u"caf"_s }, root, 5, candidates, options);
        });
    }
    // Each result is waited for, so a deadlock would show as a test that does not end.
    for (QFuture<QStringList> &search : searches)
        QCOMPARE(search.result(), expected);
}

void ContentSearchTest::accessTimesUntouched()
{
    // An access time older than the modification time is refreshed by any plain
    // read, even on file systems mounted with relatime.
    const QDateTime modified = QDateTime::currentDateTimeUtc().addDays(-1);
    const QDateTime accessed = modified.addDays(-30);
    for (const QString &relative : std::as_const(m_files))
        QVERIFY(test::TempTree::setTimes(m_tree.path(relative), modified, accessed));
    // A word no file holds: every readable file is read to its end.
    QVERIFY(ContentSearch::search({ u"nowhere"_s }, { m_tree.root() }, 5, all()).isEmpty());
    for (const QString &relative : std::as_const(m_files)) {
        struct stat st
        {
        };
        // The access times are read with stat(), which does not open the file and so leaves them
        // alone.
        QCOMPARE(::stat(QFile::encodeName(m_tree.path(relative)).constData(), &st), 0);
        // Compared in whole seconds, as only those were asked for; the path is printed to tell
        // which format was read carelessly.
        QVERIFY2(qint64(st.st_atim.tv_sec) == accessed.toSecsSinceEpoch(), qPrintable(relative));
    }
}

// Through the index: only indexed files below the scopes, newest first.
void ContentSearchTest::indexedFiles()
{
    const auto db = test::temporaryDatabase();
    const qint64 root = *db->addRoot(m_tree.root(), u"local"_s, u"folder"_s).id;
    QList<FileItem> items;
    // Gives the files 1, 2 and 3 January 2024 in turn, the reverse of the order in which they
    // should be returned.
    int day = 1;
    for (const QString &relative :
        { u"notes/cv.txt"_s, u"notes/decomposed.txt"_s, u"notes/plan.md"_s }) {
        const QDateTime modified(QDate(2024, 1, day++), QTime(8, 0), Qt::UTC);
        items << FileItem(std::nullopt, root, u"local"_s, m_tree.path(relative), 1,
            QFileInfo(m_tree.path(relative)).size(), std::nullopt, modified, std::nullopt,
            std::nullopt, false, false, false, 0);
    }
    // This is plan.md. Its text is on disk and would match "quarterly", so the empty result below
    // shows that the mark alone kept it from being read.
    items.last().isCloudOnly = true; // never read
    db->upsert(items);
    const SearchEngine engine(*db, m_tree.root());

    // decomposed.txt, of 2 January, comes before cv.txt, of 1 January.
    QCOMPARE(engine.contentSearch({ u"café"_s }, { m_tree.root() }, 300),
        (QStringList { m_tree.path(u"notes/decomposed.txt"_s), m_tree.path(u"notes/cv.txt"_s) }));
    QVERIFY(engine.contentSearch({ u"quarterly"_s }, { m_tree.root() }, 300).isEmpty());
    QVERIFY(engine.contentSearch({ u"café"_s }, { m_tree.path(u"docs"_s) }, 300).isEmpty());
    QVERIFY(engine.contentSearch({ u"café"_s }, {}, 300).isEmpty());
}

// Every format, with its word where only a reader of the whole document finds it.
void ContentSearchTest::writeReachFixtures()
{
    // Called at the start of every row, but these files are large, so they are written once.
    if (m_reachWritten)
        return;
    // Set before the writing, so a fixture that fails is reported once and not tried again by each
    // row.
    m_reachWritten = true;
    m_tree.mkdir(u"reach"_s);
    const QByteArray filler = "The quarterly figures were reviewed and filed again.\n";
    // The filler holds none of the words searched for, so a match proves that the reading reached
    // the end.
    m_tree.write(u"reach/big.txt"_s, repeatedLines(filler, 10 * 1000 * 1000) + "Kilimanjaro\n");
    // A word that begins a few characters before the first megabyte ends, and a text
    // whose words lie megabytes apart, one with its accent decomposed.
    m_tree.write(u"reach/seam.txt"_s, QByteArray((1 << 20) - 5, 'x') + " Kilimanjaro\n");
    m_tree.write(u"reach/apart.txt"_s,
        "Tanganyika\n" + repeatedLines(filler, 3'000'000) + "Se\xcc\x81ne\xcc\x81gal\n");
    m_tree.write(
        u"reach/notes.md"_s, "# Notes\n\n" + repeatedLines(filler, 300'000) + "Serengeti\n");
    m_tree.write(u"reach/table.csv"_s,
        "id,name\n" + repeatedLines("1,quarterly figures\n", 1'000'000) + "2,Zanzibar\n");
    QString utf16 = u"Notes in UTF-16: Timbuktu and Ouagadougou"_s;
    QByteArray little("\xFF\xFE");
    little.append(reinterpret_cast<const char *>(utf16.utf16()), utf16.size() * 2);
    m_tree.write(u"reach/utf16le.txt"_s, little);
    // Written byte by byte, the high byte first, so the order does not depend on the machine.
    QByteArray big("\xFE\xFF");
    for (const QChar c : utf16) {
        big.append(char(c.unicode() >> 8));
        big.append(char(c.unicode() & 0xFF));
    }
    m_tree.write(u"reach/utf16be.txt"_s, big);

    // The page count is part of the word, so a match in one PDF cannot be taken for one in
    // another.
    for (const int pages : { 8, 40, 120, 300 })
        QVERIFY(writePdf(
            m_tree.path(u"reach/pages-%1.pdf"_s.arg(pages)), pages, u"Kilimanjaro%1"_s.arg(pages)));

    // A 300 kB RTF whose word is at its end, and a 2.4 MB one with a picture first.
    m_tree.write(u"reach/long.rtf"_s,
        R"({\rtf1\ansi{\fonttbl{\f0 Helvetica;}}\f0 )"
            + repeatedLines(R"(The quarterly figures were reviewed\par )", 300'000)
            + R"(Serengeti\par})");
    // The picture is 2.4 MB of hexadecimal digits inside the text file. The reader has to get past
    // it to reach the word, which stands after the group closes.
    m_tree.write(u"reach/picture.rtf"_s,
        R"({\rtf1\ansi{\fonttbl{\f0 Helvetica;}}\f0 Intro\par{\pict\pngblip )"
            + repeatedLines("89504e470d0a1a0a0000000d49484452\n", 2'400'000) + R"(}Okavango\par})");

    const QByteArray page
        = repeatedLines("<w:p><w:r><w:t>quarterly figures</w:t></w:r></w:p>", 400'000);
    QVERIFY(writeZip(m_tree.path(u"reach/report.docx"_s),
        { { u"word/document.xml"_s,
            docxBody(page + "<w:p><w:r><w:t>Kalahari</w:t></w:r></w:p>") } }));
    // The text of this workbook is in its shared strings; the sheet itself is empty.
    QVERIFY(writeZip(m_tree.path(u"reach/book.xlsx"_s),
        { { u"xl/sharedStrings.xml"_s,
              R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
                  + repeatedLines("<si><t>quarterly</t></si>", 200'000)
                  + "<si><t>Atacama</t></si></sst>" },
            { u"xl/worksheets/sheet1.xml"_s, "<worksheet/>" } }));
    QList<std::pair<QString, QByteArray>> slides;
    // Thirty members with the word in the last, so stopping after some number of slides would miss
    // it.
    for (int i = 1; i <= 30; ++i)
        slides.append({ u"ppt/slides/slide%1.xml"_s.arg(i),
            R"(<p:sld xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main" xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"><a:t>)"
                + (i == 30 ? QByteArray("Patagonia") : QByteArray("Slide text"))
                + "</a:t></p:sld>" });
    QVERIFY(writeZip(m_tree.path(u"reach/deck.pptx"_s), slides));
    // Wraps a body in what the three OpenDocument formats have in common. A failed QVERIFY in here
    // leaves the lambda alone, so the fixtures after it are still written.
    const auto openDocument = [&](const QString &name, const QByteArray &body) {
        QVERIFY(writeZip(m_tree.path(name),
            { { u"mimetype"_s, "application/vnd.oasis.opendocument" },
                { u"content.xml"_s,
                    R"(<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"><office:body>)"
                        + body + "</office:body></office:document-content>" } }));
    };
    openDocument(u"reach/story.odt"_s,
        "<office:text>" + repeatedLines("<text:p>quarterly figures</text:p>", 500'000)
            + "<text:p>Gobi</text:p></office:text>");
    openDocument(u"reach/sheet.ods"_s,
        "<office:spreadsheet><table:table>"
            + repeatedLines("<table:table-row><table:table-cell><text:p>7</text:p></"
                            "table:table-cell></table:table-row>",
                500'000)
            + "<table:table-row><table:table-cell><text:p>Sahara</text:p></table:table-cell></"
              "table:table-row></table:table></office:spreadsheet>");
    openDocument(u"reach/slides.odp"_s,
        "<office:presentation>" + repeatedLines("<text:p>slide</text:p>", 200'000)
            + "<text:p>Namib</text:p></office:presentation>");
    QList<std::pair<QString, QByteArray>> chapters { { u"mimetype"_s, "application/epub+zip" } };
    for (int i = 1; i <= 12; ++i)
        chapters.append({ u"OEBPS/chapter%1.xhtml"_s.arg(i),
            "<html><body><p>"
                + (i == 12 ? QByteArray("Mojave") : repeatedLines("Once upon a time. ", 50'000))
                + "</p></body></html>" });
    QVERIFY(writeZip(m_tree.path(u"reach/novel.epub"_s), chapters));
}

// One row for each format and way of reaching far into a file; the words are given in lower case,
// while the files hold them capitalized.
void ContentSearchTest::readsWholeDocuments_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("word");
    QTest::newRow("txt, 10 MB") << u"big.txt"_s << u"kilimanjaro"_s;
    QTest::newRow("md") << u"notes.md"_s << u"serengeti"_s;
    QTest::newRow("txt, a word across the first megabyte") << u"seam.txt"_s << u"kilimanjaro"_s;
    // The text has two decomposed accents, the needle a single composed one; ignoring accents on
    // both sides makes them equal. The two words lie about 3 MB apart.
    QTest::newRow("txt, words megabytes apart") << u"apart.txt"_s << u"tanganyika s\u00e9negal"_s;
    QTest::newRow("csv") << u"table.csv"_s << u"zanzibar"_s;
    QTest::newRow("UTF-16 little-endian with its mark") << u"utf16le.txt"_s << u"timbuktu"_s;
    QTest::newRow("UTF-16 big-endian with its mark") << u"utf16be.txt"_s << u"ouagadougou"_s;
    QTest::newRow("pdf, page 8") << u"pages-8.pdf"_s << u"kilimanjaro8"_s;
    QTest::newRow("pdf, page 40") << u"pages-40.pdf"_s << u"kilimanjaro40"_s;
    QTest::newRow("pdf, page 120") << u"pages-120.pdf"_s << u"kilimanjaro120"_s;
    QTest::newRow("pdf, page 300") << u"pages-300.pdf"_s << u"kilimanjaro300"_s;
    QTest::newRow("rtf, 300 kB") << u"long.rtf"_s << u"serengeti"_s;
    QTest::newRow("rtf, 2.4 MB picture first") << u"picture.rtf"_s << u"okavango"_s;
    QTest::newRow("docx") << u"report.docx"_s << u"kalahari"_s;
    QTest::newRow("xlsx") << u"book.xlsx"_s << u"atacama"_s;
    QTest::newRow("pptx, slide 30") << u"deck.pptx"_s << u"patagonia"_s;
    QTest::newRow("odt") << u"story.odt"_s << u"gobi"_s;
    QTest::newRow("ods") << u"sheet.ods"_s << u"sahara"_s;
    QTest::newRow("odp") << u"slides.odp"_s << u"namib"_s;
    QTest::newRow("epub, last chapter") << u"novel.epub"_s << u"mojave"_s;
}

void ContentSearchTest::readsWholeDocuments()
{
    QFETCH(QString, file);
    QFETCH(QString, word);
    writeReachFixtures();
    const QList<ContentSearch::Candidate> only { candidate(u"reach/"_s + file) };
    // No options are passed, so this also shows that the default limits let each document through.
    // With one candidate, the match cannot come from another file.
    QCOMPARE(ContentSearch::search({ word }, { m_tree.root() }, 5, only),
        QStringList { m_tree.path(u"reach/"_s + file) });
}

// The per-file bounds hold: pages, bytes and time.
void ContentSearchTest::perFileBounds()
{
    writeReachFixtures();
    const QStringList root { m_tree.root() };
    ContentSearch::Options options;
    // The word is on page 40: a limit of 39 pages misses it, one of 40 finds it.
    options.pdfPages = 39;
    QVERIFY(ContentSearch::search(
        { u"kilimanjaro40"_s }, root, 5, { candidate(u"reach/pages-40.pdf"_s) }, options)
                .isEmpty());
    options.pdfPages = 40;
    QCOMPARE(ContentSearch::search(
                 { u"kilimanjaro40"_s }, root, 5, { candidate(u"reach/pages-40.pdf"_s) }, options)
                 .size(),
        1);
    // The RTF has over 300,000 bytes with its word at the end, so 200,000 are too few.
    options.textBytes = 200'000;
    QVERIFY(ContentSearch::search(
        { u"serengeti"_s }, root, 5, { candidate(u"reach/long.rtf"_s) }, options)
                .isEmpty());
    // Drops the page and byte limits set above, so that the time alone can be the reason for
    // finding nothing.
    options = {};
    options.fileMs = 0; // no time to read any file
    QVERIFY(ContentSearch::search(
        { u"kilimanjaro8"_s }, root, 5, { candidate(u"reach/pages-8.pdf"_s) }, options)
                .isEmpty());
    // The bounds are generous enough for ordinary documents.
    QVERIFY(ContentSearch::pdfPagesPerFile >= 300);
    QVERIFY(ContentSearch::textBytesPerFile >= 10 * 1000 * 1000);
}

// A plain text is read, decoded and folded a mebibyte at a time: a word or a character
// across the edge of two reads is found all the same, in each decoding.
void ContentSearchTest::plainTextReadInPieces_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("found");
    // The size of one read; the rows place their words relative to its multiples.
    const qsizetype mib = qsizetype(1) << 20;
    const QByteArray filler = repeatedLines("the quick brown fox\n", 3 * mib);
    // The filler and a space end three bytes before the edge, so "kil" is in the first read and
    // the rest in the second.
    QTest::newRow("a word across the edge")
        << filler.left(mib - 4) + " kilimanjaro " + filler.left(100) << u"kilimanjaro"_s << true;
    // The first of this letter's two UTF-8 bytes is the last byte of the first read. Decoding each
    // read on its own would destroy it; whole, it folds to "a".
    QTest::newRow("a character across the edge")
        << filler.left(mib - 1) + "\xC3\x85lesund " + filler.left(100) << u"alesund"_s << true;
    // The word begins at offset 2,097,163, eleven bytes into the third read.
    QTest::newRow("a word in the third read")
        << filler.left(2 * mib + 10) + " zanzibar" << u"zanzibar"_s << true;
    // The word starts at offset 5001, just past the 5000 bytes the test allows for this row.
    QTest::newRow("a word past the bytes read")
        << filler.left(5000) + " zanzibar" << u"zanzibar"_s << false;
    // Two bytes for each character and two for the mark: the K is the last character before the
    // edge and "ilimanjaro" follows in the next read.
    QString wide = QString::fromLatin1(filler.left(mib / 2 - 3)) + u" Kilimanjaro caf\u00E9"_s;
    QByteArray utf16("\xFF\xFE");
    utf16.append(reinterpret_cast<const char *>(wide.utf16()), wide.size() * 2);
    QTest::newRow("UTF-16 across the edge") << utf16 << u"kilimanjaro cafe"_s << true;
    QTest::newRow("UTF-8 with its mark")
        << QByteArray("\xEF\xBB\xBFzanzibar and more") << u"zanzibar"_s << true;
}

void ContentSearchTest::plainTextReadInPieces()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, word);
    QFETCH(bool, found);
    // Each row overwrites the same file, so nothing of an earlier row is left to match.
    const QString path = m_tree.write(u"pieces/text.txt"_s, content);
    ContentSearch::Options options;
    // Comes to 2,101,252 bytes: enough for the row that reaches into the third read, and not a
    // multiple of the read size, so the last read is a short one.
    options.textBytes = 4000 + (qint64(1) << 21) + 100;
    if (!found)
        options.textBytes = 5000;
    const ContentSearch::Candidate file { path, u"txt"_s, content.size() };
    QCOMPARE(ContentSearch::search({ word }, { m_tree.root() }, 5, { file }, options).size(),
        found ? 1 : 0);
}

// Drawing the PDFs needs fonts, hence the application object with a GUI, unlike tests that only
// use the database.
QTEST_MAIN(ContentSearchTest)
#include "tst_contentsearch.moc"
