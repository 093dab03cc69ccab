/*
 * Checks how text is got out of images, PDFs, RTF and plain files, and that reading them leaves no
 * trace in their access times. Two helpers draw known words into an image or a PDF, and the tests
 * then look for those words in what Ocr or TextExtractor returns. Ocr and RtfReader answer with an
 * optional that is empty when there is nothing to give, while TextExtractor answers with a plain
 * string that is empty in that case. Fixtures that need ImageMagick or a HEIC encoder are skipped
 * where these can't write them.
 */
#include "FolbyPlatform/MediaProbe.h"
#include "FolbyPlatform/Ocr.h"
#include "FolbyPlatform/RtfReader.h"
#include "FolbyPlatform/TextExtractor.h"
#include "FolbyPlatform/UtilityPriority.h"

#include "tests/support/HeicFixture.h"
#include "tests/support/TempTree.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <sys/stat.h>

using namespace folby;

namespace {

// Draws each line with its baseline two font heights below the one before. At 32 pixels the
// baselines are 64, 128 and 192, so an empty string leaves a visible gap. The caller must choose a
// size that holds all the lines, as nothing is wrapped or checked.
QString drawText(test::TempTree &tree, const QString &name, const QStringList &lines, QSize size,
    QColor background, QColor ink, int pixelSize)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(background);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    painter.setFont(font);
    painter.setPen(ink);
    int y = pixelSize * 2;
    for (const QString &line : lines) {
        painter.drawText(pixelSize, y, line);
        y += pixelSize * 2;
    }
    // Painting has to be finished before the image is saved.
    painter.end();
    const QString path = tree.path(name);
    image.save(path);
    return path;
}

// Makes one page for each entry. An empty entry still gets its page but nothing is drawn on it,
// which is how a PDF without any text is made.
QString writePdf(test::TempTree &tree, const QString &name, const QStringList &pageTexts)
{
    const QString path = tree.path(name);
    QPdfWriter writer(path);
    QPainter painter(&writer);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(14);
    painter.setFont(font);
    for (int i = 0; i < pageTexts.size(); ++i) {
        if (i)
            writer.newPage();
        if (!pageTexts[i].isEmpty())
            painter.drawText(200, 400, pageTexts[i]);
    }
    painter.end();
    return path;
}

} // namespace

class TestTextReaders : public QObject
{
    Q_OBJECT
private slots:
    void recognisesLinesInOrder_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("ink");
        QTest::addColumn<int>("pixelSize");
        QTest::newRow("light") << QSize(1200, 400) << QColor(Qt::white) << QColor(Qt::black) << 32;
        QTest::newRow("dark mode")
            << QSize(1200, 400) << QColor(30, 30, 30) << QColor(230, 230, 230) << 32;
        QTest::newRow("small image, small text")
            << QSize(420, 130) << QColor(Qt::white) << QColor(Qt::black) << 13;
    }

    void recognisesLinesInOrder()
    {
        QFETCH(QSize, size);
        QFETCH(QColor, background);
        QFETCH(QColor, ink);
        QFETCH(int, pixelSize);
        test::TempTree tree;
        const QString path = drawText(tree, u"shot.png"_qs,
            { u"Quarterly Revenue Report"_qs, QString(), u"Prepared by Finance"_qs }, size,
            background, ink, pixelSize);
        const auto text = Ocr::recognize(path);
        QVERIFY(text);
        const QStringList lines = text->split(u'\n');
        QCOMPARE(lines.size(), 2); // the empty line between is dropped
        // Only part of each line is looked for, so a misread word elsewhere in the line doesn't
        // fail the test. The index still pins the order of the lines.
        QVERIFY2(lines[0].contains(u"Revenue Report"_qs), qPrintable(lines[0]));
        QVERIFY2(lines[1].contains(u"Finance"_qs), qPrintable(lines[1]));
    }

    void formatsQtCannotRead_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("tiff") << u"scan.tiff"_qs;
        QTest::newRow("webp") << u"shot.webp"_qs;
    }

    void formatsQtCannotRead()
    {
        QFETCH(QString, name);
        test::TempTree tree;
        const QString png = drawText(tree, u"source.png"_qs, { u"Passport renewal form"_qs },
            { 900, 200 }, Qt::white, Qt::black, 36);
        if (QStandardPaths::findExecutable(u"convert"_qs).isEmpty())
            QSKIP("ImageMagick is needed to write the fixture");
        QProcess convert;
        convert.start(u"convert"_qs, { png, tree.path(name) });
        QVERIFY(convert.waitForFinished(60000));
        // ImageMagick may be installed without support for this format, so both the exit code and
        // the file itself are checked before going on.
        if (convert.exitCode() != 0 || !QFileInfo::exists(tree.path(name)))
            QSKIP("ImageMagick cannot write this format here");
        const auto text = Ocr::recognize(tree.path(name));
        QVERIFY(text);
        QVERIFY2(text->contains(u"Passport renewal"_qs), qPrintable(*text));
    }

    void heicPhotoOfText()
    {
        test::TempTree tree;
        const QString png = drawText(tree, u"source.png"_qs, { u"Parking ticket Zone B"_qs },
            { 900, 200 }, Qt::white, Qt::black, 36);
        const QString path = tree.path(u"IMG_0002.heic"_qs);
        // The PNG is only a step on the way: it is loaded again and encoded as HEIC, and
        // recognition sees only that file.
        if (!test::writeHeic(QImage(png), path))
            QSKIP("this libheif cannot encode HEIC");
        const auto text = Ocr::recognize(path);
        QVERIFY(text);
        QVERIFY2(text->contains(u"Parking ticket"_qs), qPrintable(*text));
    }

    void nothingToRecognise_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("blankImage");
        // The content column is unused in this row, as the image is painted in the test. An empty
        // byte array means an empty file only where blankImage is false.
        QTest::newRow("blank image") << QByteArray() << true;
        QTest::newRow("not an image") << QByteArray("plain words, not pixels") << false;
        QTest::newRow("empty file") << QByteArray() << false;
    }

    void nothingToRecognise()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, blankImage);
        test::TempTree tree;
        QString path = tree.path(u"x.png"_qs);
        if (blankImage) {
            QImage image(800, 600, QImage::Format_RGB32);
            image.fill(QColor(200, 220, 240));
            image.save(path);
        } else {
            tree.write(u"x.png"_qs, content);
        }
        // An image without words gives an empty optional, the same as a file that is no image or
        // doesn't exist, and not an empty string.
        QCOMPARE(Ocr::recognize(path), std::optional<QString>());
        QCOMPARE(Ocr::recognize(tree.path(u"missing.png"_qs)), std::optional<QString>());
    }

    void enginesPerThreadAgree()
    {
        test::TempTree tree;
        const QString path = drawText(tree, u"a.png"_qs, { u"Boarding pass Lisbon"_qs },
            { 900, 200 }, Qt::white, Qt::black, 36);
        // Both runs are started before the call on this thread, so the three recognitions may
        // overlap. They must all give exactly the same text.
        auto first = UtilityPriority::run([path] { return Ocr::recognize(path); });
        auto second = UtilityPriority::run([path] { return Ocr::recognize(path); });
        const auto here = Ocr::recognize(path);
        QVERIFY(here && here->contains(u"Lisbon"_qs));
        QCOMPARE(first.result(), here);
        QCOMPARE(second.result(), here);
    }

    void pdfFirstSixPages()
    {
        test::TempTree tree;
        const QStringList words = { u"Alpha"_qs, u"Bravo"_qs, u"Charlie"_qs, u"Delta"_qs,
            u"Echo"_qs, u"Foxtrot"_qs, u"Golf"_qs, u"Hotel"_qs, u"India"_qs, u"Juliett"_qs };
        const QString path = writePdf(tree, u"ten.pdf"_qs, words);
        const QString text = TextExtractor::text(path, u"pdf"_qs, QFileInfo(path).size());
        QVERIFY(text.endsWith(u'\n'));
        // Each page ends with a newline, so six pages split into seven parts, the last of them
        // empty. That one is removed before the pages are counted.
        QStringList pages = text.split(u'\n');
        pages.removeLast();
        QCOMPARE(pages.size(), 6);
        for (int i = 0; i < 6; ++i)
            QCOMPARE(pages[i].trimmed(), words[i]);
        // "Golf" is the seventh word and stands on the seventh page, the first one past the limit.
        QVERIFY(!text.contains(u"Golf"_qs));
    }

    void pdfWithoutTextLayer()
    {
        test::TempTree tree;
        const QString path = writePdf(tree, u"blank.pdf"_qs, QStringList(6, QString()));
        // A page without text still adds its newline, so six blank pages give six newlines and not
        // an empty string.
        QCOMPARE(TextExtractor::text(path, u"pdf"_qs, QFileInfo(path).size()), u"\n\n\n\n\n\n"_qs);
    }

    void sizeBounds_data()
    {
        QTest::addColumn<QString>("ext");
        QTest::addColumn<qint64>("recordedSize");
        QTest::addColumn<bool>("read");
        // The limits are exclusive: a file is read up to one byte below 30,000,000 for a PDF and
        // 2,000,000 for a log, and refused from that size on.
        QTest::newRow("pdf at 29,999,999") << u"pdf"_qs << qint64(29'999'999) << true;
        QTest::newRow("pdf at 30,000,000") << u"pdf"_qs << qint64(30'000'000) << false;
        QTest::newRow("log at 1,999,999") << u"log"_qs << qint64(1'999'999) << true;
        QTest::newRow("log at 2,000,000") << u"log"_qs << qint64(2'000'000) << false;
    }

    void sizeBounds()
    {
        QFETCH(QString, ext);
        QFETCH(qint64, recordedSize);
        QFETCH(bool, read);
        test::TempTree tree;
        const QString path = ext == u"pdf"_qs ? writePdf(tree, u"a.pdf"_qs, { u"Kilo"_qs })
                                              : tree.write(u"a.log"_qs, "Kilo lines\n");
        // The files are tiny and only the size passed in differs between rows, so it is this
        // recorded size that decides and not the one on disk.
        const QString text = TextExtractor::text(path, ext, recordedSize);
        QCOMPARE(text.contains(u"Kilo"_qs), read);
        if (!read)
            QCOMPARE(text, QString());
    }

    void plainTextFiles_data()
    {
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expected");
        QTest::newRow("txt") << u"txt"_qs << QByteArray("hello\nworld") << u"hello\nworld"_qs;
        QTest::newRow("env") << u"env"_qs << QByteArray("API_KEY=abc") << u"API_KEY=abc"_qs;
        QTest::newRow("plist") << u"plist"_qs << QByteArray("<plist/>") << u"<plist/>"_qs;
        QTest::newRow("not a text extension") << u"geojson"_qs << QByteArray("{}") << QString();
        // The literal is split because a hex escape takes in all hex digits that follow: "\xFFb"
        // in one piece would be a single, too large character.
        QTest::newRow("invalid UTF-8 becomes U+FFFD") << u"csv"_qs
                                                      << QByteArray("a\xFF"
                                                                    "b")
                                                      << u"a\uFFFDb"_qs;
        // The content doesn't start with an RTF header, so it falls back to plain UTF-8 text and
        // keeps its braces and the backslash.
        QTest::newRow("malformed rtf is read as text")
            << u"rtf"_qs << QByteArray("Caf\xC3\xA9 {\\b not rtf}") << u"Café {\\b not rtf}"_qs;
        // The font and colour tables add nothing to the text. \'e9 and \'e8 are é and è in code
        // page 1252. \par gives the line break, and the raw newline after it is dropped, or there
        // would be two.
        QTest::newRow("rtf")
            << u"rtf"_qs
            << QByteArray(
                   "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl\\f0\\fswiss Helvetica;}"
                   "{\\colortbl;\\red255\\green255\\blue255;}\\f0\\fs24 Caf\\'e9 cr\\'e8me\\par\n"
                   "Second line}")
            << u"Café crème\nSecond line"_qs;
    }

    void plainTextFiles()
    {
        QFETCH(QString, ext);
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        test::TempTree tree;
        const QString path = tree.write(u"file."_qs + ext, content);
        QCOMPARE(TextExtractor::text(path, ext, content.size()), expected);
        // The same file gives no text at all when the last argument is true, whatever its
        // extension.
        QCOMPARE(TextExtractor::text(path, ext, content.size(), true), QString());
    }

    void multiByteCharacterCutAtTheLimit()
    {
        test::TempTree tree;
        // The limit is 200,000 bytes: all 199,999 letters and the first of the three bytes of "€".
        // That lone byte decodes to one replacement character, so the text has 200,000 characters
        // and its last one is U+FFFD.
        QByteArray content(199'999, 'a');
        content += "\xE2\x82\xAC"; // "€" spans bytes 199,999 to 200,001
        content += "tail";
        const QString path = tree.write(u"cut.TXT"_qs, content);
        const QString text = TextExtractor::text(path, u"txt"_qs, content.size());
        QCOMPARE(text.size(), 200'000);
        QCOMPARE(text.back(), QChar(0xFFFD));
        QVERIFY(!text.contains(u"tail"_qs));
    }

    void pdfTextIsCutInCharactersNotCodeUnits()
    {
        const QString flag = QStringLiteral("\U0001F1F5\U0001F1F9"); // one character, 4 units
        // Three flags are 12 code units, and the first two characters are 8 of them. Counting code
        // units instead would cut a flag apart after its first half pair.
        QCOMPARE(TextExtractor::leftGraphemes(flag + flag + flag, 2), flag + flag);
        // A letter and its combining accent count as one character, so they stay together.
        QCOMPARE(TextExtractor::leftGraphemes(u"e\u0301x"_qs, 1), u"e\u0301"_qs);
        // A limit beyond the end gives the whole string.
        QCOMPARE(TextExtractor::leftGraphemes(u"abc"_qs, 5), u"abc"_qs);
    }

    void rtfReader_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("text");
        QTest::newRow("escaped braces and backslash")
            << QByteArray("{\\rtf1 a\\{b\\}c\\\\d}") << u"a{b}c\\d"_qs;
        QTest::newRow("unicode with fallback skipped")
            << QByteArray("{\\rtf1\\uc1 price \\u8364? 5\\u-10179?\\u-8694?}")
            << u"price € 5\U0001F60A"_qs;
        // A pair split by a group or a formatting word is still one character; a
        // surrogate without its partner is a replacement character.
        QTest::newRow("pair split by a group")
            << QByteArray("{\\rtf1\\uc1 a\\u-10179?{\\b\\u-8694?} b}") << u"a\U0001F60A b"_qs;
        QTest::newRow("pair split by a control word")
            << QByteArray("{\\rtf1\\uc1 a\\u-10179?\\f1 \\u-8694?b}") << u"a\U0001F60Ab"_qs;
        // The letter after the fallback shows that no second half is coming, so the waiting half
        // becomes U+FFFD and the letter is kept.
        QTest::newRow("high surrogate before text")
            << QByteArray("{\\rtf1\\uc1 a\\u-10179?b}") << u"a\uFFFDb"_qs;
        QTest::newRow("low surrogate alone")
            << QByteArray("{\\rtf1\\uc1 a\\u-8694?b}") << u"a\uFFFDb"_qs;
        // The end of the document must also settle a half that is still waiting, or it would
        // vanish without a sign.
        QTest::newRow("high surrogate at the end")
            << QByteArray("{\\rtf1\\uc1 a\\u-10179?}") << u"a\uFFFD"_qs;
        QTest::newRow("zero fallback count") << QByteArray("{\\rtf1\\uc0 x\\u233 y}") << u"xéy"_qs;
        QTest::newRow("Windows-1252 quotes")
            << QByteArray("{\\rtf1\\ansi \\'93quoted\\'94 \\'96 dash}") << u"“quoted” – dash"_qs;
        // \* marks a group that a reader may skip if it doesn't know its keyword. The info group
        // has no such mark and has to be left out by name.
        QTest::newRow("ignorable destinations and info") << QByteArray(
            "{\\rtf1{\\*\\generator Writer 1.0;}{\\info{\\title Secret}}"
            "{\\*\\unknown skip me}Body}") << u"Body"_qs;
        QTest::newRow("tabs, lines and cells")
            << QByteArray("{\\rtf1 a\\tab b\\line c\\cell d\\row}") << u"a\tb\nc\td\n"_qs;
        // The instruction sits in a group marked \*, while the result is ordinary text inside the
        // field and is what a reader of the document would see.
        QTest::newRow("field result kept, instruction dropped")
            << QByteArray("{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\fldrslt Link}}}")
            << u"Link"_qs;
        // After the space that ends \bin3, three raw bytes are skipped. Here they are closing
        // braces: taken as syntax they would end the document before "b".
        QTest::newRow("binary data skipped") << QByteArray("{\\rtf1 a\\bin3 }}}b}") << u"ab"_qs;
        QTest::newRow("text after the document ignored")
            << QByteArray("{\\rtf1 in}out") << u"in"_qs;
        // Two groups are still open when the input ends. The text so far is returned, not thrown
        // away as an error.
        QTest::newRow("cut off document keeps its text")
            << QByteArray("{\\rtf1 {\\b bold") << u"bold"_qs;
    }

    void rtfReader()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, text);
        // The expected text is wrapped in an optional, so a refusal by the reader can't pass for
        // an empty text.
        QCOMPARE(RtfReader::plainText(rtf), std::optional<QString>(text));
    }

    void readersLeaveAccessTimesAlone_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::newRow("text recognition") << u"ocr"_qs;
        QTest::newRow("image facts") << u"image"_qs;
        QTest::newRow("pdf text") << u"pdf"_qs;
        QTest::newRow("pdf pages") << u"pages"_qs;
        QTest::newRow("plain text") << u"txt"_qs;
        QTest::newRow("audio and video") << u"av"_qs;
    }

    void readersLeaveAccessTimesAlone()
    {
        QFETCH(QString, reader);
        test::TempTree tree;
        QString path;
        if (reader == u"ocr"_qs || reader == u"image"_qs)
            path = drawText(
                tree, u"a.png"_qs, { u"Hello there"_qs }, { 400, 100 }, Qt::white, Qt::black, 30);
        else if (reader == u"pdf"_qs || reader == u"pages"_qs)
            path = writePdf(tree, u"a.pdf"_qs, { u"Hello"_qs });
        else
            path = tree.write(u"a.txt"_qs, "hello");
        // An access time older than the modification time is refreshed by any plain
        // read, even on file systems mounted with relatime.
        const QDateTime modified = QDateTime::currentDateTimeUtc().addDays(-1);
        const QDateTime accessed = modified.addDays(-30);
        // The times are set after the fixture is written, since writing it would change them
        // again. The file is now modified one day ago and last read 31 days ago.
        QVERIFY(test::TempTree::setTimes(path, modified, accessed));
        // Where a result is checked, it shows that the file really was read. The other branches
        // ignore it, as only the access time matters here; the audio and video branch is even
        // given a text file.
        if (reader == u"ocr"_qs)
            Ocr::recognize(path);
        else if (reader == u"image"_qs)
            MediaProbe::image(path);
        else if (reader == u"pdf"_qs)
            QVERIFY(!TextExtractor::text(path, u"pdf"_qs, QFileInfo(path).size()).isEmpty());
        else if (reader == u"pages"_qs)
            QCOMPARE(MediaProbe::pdfPageCount(path), std::optional<int>(1));
        else if (reader == u"txt"_qs)
            QCOMPARE(TextExtractor::text(path, u"txt"_qs, 5), u"hello"_qs);
        else
            MediaProbe::audioVideo(path, true);
        struct stat st
        {
        };
        // stat() doesn't read the content and so leaves the access time as the reader left it.
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        // Compared in whole seconds; a normal read would have moved the time forward by about a
        // month.
        QCOMPARE(qint64(st.st_atim.tv_sec), accessed.toSecsSinceEpoch());
    }

    void notRtf()
    {
        // Anything that doesn't open with the RTF header is refused with an empty optional, even
        // if just one letter of the keyword is wrong. An empty input is refused as well.
        QCOMPARE(RtfReader::plainText("plain"), std::optional<QString>());
        QCOMPARE(RtfReader::plainText("{\\rtx1 x}"), std::optional<QString>());
        QCOMPARE(RtfReader::plainText(""), std::optional<QString>());
    }
};

// The fixtures draw text with QPainter, which needs the GUI application object created here.
QTEST_MAIN(TestTextReaders)
#include "tst_textreaders.moc"
