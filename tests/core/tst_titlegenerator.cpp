#include "FolbyCore/AutoNameMode.h"
#include "FolbyCore/SensitiveDetector.h"
#include "FolbyCore/Settings.h"
#include "FolbyCore/TitleGenerator.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

using namespace folby;
using namespace Qt::StringLiterals;

namespace {

const QString kNone = u"<none>"_s;

QString orNone(const std::optional<QString> &value) { return value.value_or(kNone); }

QDateTime utc(int y, int m, int d, int h = 12)
{
    return QDateTime(QDate(y, m, d), QTime(h, 0), QTimeZone::utc());
}

} // namespace

class TestTitleGenerator : public QObject
{
    Q_OBJECT
private slots:
    void isGeneric_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("generic");
        QTest::newRow("camera") << u"IMG_1234.HEIC"_s << true;
        QTest::newRow("screenshot") << u"Screenshot 2024-03-01 at 10.22.11.png"_s << true;
        QTest::newRow("GNOME screenshot") << u"Screenshot from 2024-03-01 10-22-11.png"_s << true;
        QTest::newRow("date and time digits") << u"20240301_101500.jpg"_s << true;
        QTest::newRow("letters and digits mixed") << u"abcde12345.png"_s << true;
        QTest::newRow("plain prefix test") << u"Scandinavia trip.pdf"_s << true;
        QTest::newRow("plain prefix test 2") << u"Documentary.mov"_s << true;
        QTest::newRow("uuid") << u"deadbeef-cafe-babe-face-feedfacecafe.png"_s << true;
        QTest::newRow("uuid in upper case")
            << u"DEADBEEF-CAFE-BABE-FACE-FEEDFACECAFE.png"_s << false;
        QTest::newRow("digits with a space") << u"Invoice 2024.pdf"_s << false;
        QTest::newRow("few digits") << u"Report_final_v2.docx"_s << false;
        QTest::newRow("digits after a space") << u"Trip 20240301.png"_s << false;
        QTest::newRow("photo needs its hyphen") << u"photo.jpg"_s << false;
        QTest::newRow("too many letters") << u"quarterlyreport2024.pdf"_s << false;
        QTest::newRow("the extension is not counted") << u"a1b2c3.1234"_s << false;
        QTest::newRow("non-ASCII digits count") << u"رسالة٢٠٢٤٠٣"_s << true;
        QTest::newRow("numeric ideographs count") << u"一二三四.png"_s << true;
        QTest::newRow("roman numerals count") << u"ⅠⅡⅢⅣ.png"_s << true;
        // Prefixes match whole characters, by canonical equivalence.
        QTest::newRow("accent as a mark ends no prefix") << u"imagé.png"_s << false;
        QTest::newRow("accent precomposed ends no prefix") << u"imagé.png"_s << false;
        QTest::newRow("a new character after the prefix") << u"imageé.png"_s << true;
    }

    void isGeneric()
    {
        QFETCH(QString, name);
        QFETCH(bool, generic);
        QCOMPARE(TitleGenerator::isGeneric(name), generic);
    }

    void fileName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("screenshot");
        QTest::addColumn<QString>("expected");
        const auto lines
            = [](std::initializer_list<QString> parts) { return QStringList(parts).join(u'\n'); };

        QTest::newRow("document, first line is the title")
            << u"Scan 12.pdf"_s
            << lines({ u"Quarterly Revenue Report"_s, u"Prepared by Finance"_s, u"Total: 1,234"_s })
            << false << u"Quarterly Revenue Report Mar 2024.pdf"_s;
        QTest::newRow("screenshot led by its window title")
            << u"Screenshot 2024-03-01 at 10.22.11.png"_s
            << lines({ u"Browser File Edit View"_s, u"Quarterly revenue report"_s,
                   u"Total: 1,234"_s })
            << true << u"Browser Quarterly revenue report 2024-03-01.png"_s;
        QTest::newRow("screenshot, chrome and links drop out")
            << u"Screenshot.png"_s
            << lines({ u"Edit"_s, u"Inbox"_s, u"Weekly team sync notes"_s,
                   u"https://example.com/a/b?c=d"_s })
            << true << u"Weekly team sync notes 2024-03-01.png"_s;
        QTest::newRow("first line with a colon; month from the text")
            << u"Scan.pdf"_s
            << lines({ u"Invoice No: 4471"_s, u"ACME Supplies Ltd"_s, u"Due 12 March 2025"_s,
                   u"Thank you for your business."_s })
            << false << u"ACME Supplies Ltd Mar 2025.pdf"_s;
        QTest::newRow("long line cut to six words")
            << u"scan.pdf"_s
            << u"the annual general meeting of the shareholders of the company will be held"_s
            << false << u"The annual general meeting of the Mar 2024.pdf"_s;
        QTest::newRow("title holds the screenshot date")
            << u"Screenshot.png"_s << u"Board meeting minutes 2024-03-01"_s << true
            << u"Board meeting minutes 2024-03-01.png"_s;
        QTest::newRow("month written out is not the date part")
            << u"Document.pdf"_s << u"Board meeting minutes January 2025"_s << false
            << u"Board meeting minutes January 2025 Jan 2025.pdf"_s;
        QTest::newRow("no extension")
            << u"Scan"_s << u"Packing list"_s << false << u"Packing list Mar 2024"_s;
        QTest::newRow("upper-case extension kept")
            << u"Scan.PDF"_s << u"Packing list"_s << false << u"Packing list Mar 2024.PDF"_s;
        QTest::newRow("nothing fit")
            << u"Scan.pdf"_s << lines({ u"ok"_s, u"a"_s, u"12 34 56"_s }) << false << kNone;
        QTest::newRow("interface word alone") << u"Scan.pdf"_s << u"OK"_s << false << kNone;
        // Edge punctuation leaves a space before the word; it is still the one word.
        QTest::newRow("interface word after a dash")
            << u"Screenshot.png"_s << u"- Edit"_s << true << kNone;
        QTest::newRow("interface word between marks")
            << u"Scan.pdf"_s << lines({ u"! Settings -"_s, u". Cancel"_s }) << false << kNone;
        QTest::newRow("empty text") << u"Scan.pdf"_s << QString() << true << kNone;
        QTest::newRow("lower-case first letter raised")
            << u"IMG_1.jpg"_s << u"élan vital notes"_s << false
            << u"Élan vital notes Mar 2024.jpg"_s;
        // Lines after the 16th are never looked at.
        QTest::newRow("only the first 16 lines")
            << u"Scan.pdf"_s << (QStringList(16, u"   "_s) << u"Hidden title"_s).join(u'\n')
            << false << kNone;
        // Upper case is the Unicode property: a circled capital earns the bonus that
        // lifts the third line over the second.
        QTest::newRow("circled capital is upper case")
            << u"Scan.pdf"_s << lines({ u"Re: ok"_s, u"ⓑ circled words"_s, u"Ⓐ circled words"_s })
            << false << u"Ⓐ circled words Mar 2024.pdf"_s;
        QTest::newRow("lone surrogate leaves lines and separators working")
            << u"Scan.pdf"_s << u"Meeting notes/plan\nsecond line "_s + QChar(0xD800) << false
            << u"Meeting notes plan Mar 2024.pdf"_s;
        QTest::newRow("screenshot lead already in the best line")
            << u"Screenshot.png"_s << lines({ u"Notes app window"_s, u"meeting notes today"_s })
            << true << u"Meeting notes today 2024-03-01.png"_s;
        QTest::newRow("screenshot lead that is chrome")
            << u"Screenshot.png"_s << lines({ u"Window Help Tools"_s, u"Garden plan"_s }) << true
            << u"Garden plan 2024-03-01.png"_s;
        // Candidate 1 (one lower-case word) and candidate 6 (three words, capitalised)
        // score the same; the earlier one wins.
        QTest::newRow("equal scores: earlier line wins")
            << u"Screenshot.png"_s
            << lines({ u"Browser File Edit View"_s, u"quarterly"_s,
                   u"one two three four five six seven eight"_s,
                   u"one two three four five six seven eight"_s,
                   u"one two three four five six seven eight"_s,
                   u"one two three four five six seven eight"_s, u"Weekly team notes"_s })
            << true << u"Browser quarterly 2024-03-01.png"_s;
    }

    void fileName()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(bool, screenshot);
        QFETCH(QString, expected);
        QCOMPARE(orNone(TitleGenerator::fileName(
                     name, text, utc(2024, 3, 1), screenshot, QTimeZone::utc())),
            expected);
    }

    // What the sensitive-data detector finds never goes into a name: the rest of the
    // text still names the file, or there is no name.
    void secretsNeverMakeAName_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("screenshot");
        QTest::addColumn<QString>("secret");
        QTest::addColumn<QString>("expected");
        QTest::newRow("wi-fi password in a screenshot")
            << u"Wi-Fi\nPassword: TrOub4dor&3-horse"_s << true << u"TrOub4dor"_s
            << u"Wi-Fi 2024-03-01.png"_s;
        QTest::newRow("password value on the next line")
            << u"Router settings\nPASSWORD:\nTrOub4dor&3-horse"_s << true << u"TrOub4dor"_s
            << u"Router settings 2024-03-01.png"_s;
        QTest::newRow("access token")
            << u"sk-proj4Hx9TlwZqMbVn2KcRfPa88sQ deploy key\nDeploy settings"_s << false
            << u"sk-proj4Hx9"_s << u"Deploy key Mar 2024.png"_s;
        QTest::newRow("card number") << u"Card 4111 1111 1111 1111 saved"_s << false << u"4111"_s
                                     << u"Card saved Mar 2024.png"_s;
        QTest::newRow("account number") << u"Pay DE89370400440532013000 by Friday"_s << false
                                        << u"DE89"_s << u"Pay by Friday Mar 2024.png"_s;
        QTest::newRow("one-time code") << u"Your verification code 482913"_s << true << u"482913"_s
                                       << u"Your verification code 2024-03-01.png"_s;
        QTest::newRow("private key block")
            << u"-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAABG5vbmUAAAAEbm9uZQ\n"
               "-----END OPENSSH PRIVATE KEY-----"_s
            << false << u"b3BlbnNzaC1rZXktdjEAAAAABG5vbmUAAAAEbm9uZQ"_s << kNone;
    }

    void secretsNeverMakeAName()
    {
        QFETCH(QString, text);
        QFETCH(bool, screenshot);
        QFETCH(QString, secret);
        QFETCH(QString, expected);
        const QString name = orNone(TitleGenerator::fileName(
            u"Screenshot.png"_s, text, utc(2024, 3, 1), screenshot, QTimeZone::utc()));
        QVERIFY2(!name.contains(secret, Qt::CaseInsensitive), qPrintable(name));
        QCOMPARE(name, expected);
        // The rest of the text is kept as it was, line by line.
        const QString kept = SensitiveDetector::withoutSecrets(text);
        QCOMPARE(kept.size(), text.size());
        QCOMPARE(kept.count(u'\n'), text.count(u'\n'));
        QVERIFY(!kept.contains(secret));
    }

    void datePartUsesTheGivenZone()
    {
        // 23:30 UTC on 31 March is already April in a zone two hours ahead.
        const QDateTime date(QDate(2024, 3, 31), QTime(23, 30), QTimeZone::utc());
        const QTimeZone ahead(2 * 3600);
        QCOMPARE(TitleGenerator::fileName(u"a.png"_s, u"Garden plan"_s, date, true, ahead),
            u"Garden plan 2024-04-01.png"_s);
        QCOMPARE(TitleGenerator::fileName(u"a.pdf"_s, u"Garden plan"_s, date, false, ahead),
            u"Garden plan Apr 2024.pdf"_s);
        QCOMPARE(
            TitleGenerator::fileName(u"a.pdf"_s, u"Garden plan"_s, date, false, QTimeZone::utc()),
            u"Garden plan Mar 2024.pdf"_s);
    }

    void wordLimit()
    {
        const QString text = u"alpha beta gamma delta"_s;
        QCOMPARE(TitleGenerator::title(text, false, 0), QString());
        QVERIFY(TitleGenerator::title(text, false, 0).has_value());
        QCOMPARE(TitleGenerator::title(text, false, 2), u"Alpha beta"_s);
        QCOMPARE(TitleGenerator::title(text, false, 10), u"Alpha beta gamma delta"_s);
    }

    // Scores of a line and its cleaned text; characters and words are whole characters,
    // so a colon or space carrying a combining mark is neither.
    void lineScore_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("index");
        QTest::addColumn<double>("score");
        QTest::newRow("colon line") << u"Invoice No: 4471"_s << 0 << 9.5;
        QTest::newRow("short upper-case line") << u"ACME Supplies Ltd"_s << 1 << 14.2;
        QTest::newRow("digits") << u"Due 12 March 2025"_s << 2 << 11.9;
        QTest::newRow("final stop") << u"Thank you for your business."_s << 3 << 8.6;
        QTest::newRow("colon carrying a mark") << u"a:́b"_s << 0 << 11.0;
        QTest::newRow("final stop carrying a mark") << u"Plain words here.́"_s << 0 << 15.0;
        QTest::newRow("space carrying a mark") << u"Ab ́cd"_s << 0 << 12.0;
    }

    void lineScore()
    {
        QFETCH(QString, line);
        QFETCH(int, index);
        QFETCH(double, score);
        const std::optional<QString> cleaned = TitleGenerator::cleanLine(line);
        QVERIFY(cleaned);
        QCOMPARE(TitleGenerator::lineScore(line, *cleaned, index), score);
    }

    void cleanLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("cleaned");
        QTest::newRow("link removed")
            << u"Report https://example.com/a?b=1 final"_s << u"Report final"_s;
        QTest::newRow("upper-case scheme stays") << u"HTTPS://EXAMPLE"_s << u"HTTPS EXAMPLE"_s;
        QTest::newRow("separators and runs of space")
            << u"Budget\u2014plan | 2024_Q1 [draft]"_s << u"Budget plan 2024 Q1 draft"_s;
        QTest::newRow("edge punctuation") << u"...Hello, world!!"_s << u"Hello, world"_s;
        QTest::newRow("too short") << u"--ab--"_s << kNone;
        QTest::newRow("three characters") << u"abc"_s << u"abc"_s;
        QTest::newRow("graphemes, not code units") << u"e\u0301e\u0301"_s << kNone;
    }

    void cleanLine()
    {
        QFETCH(QString, line);
        QFETCH(QString, cleaned);
        QCOMPARE(orNone(TitleGenerator::cleanLine(line)), cleaned);
    }

    void splitLines()
    {
        QCOMPARE(TitleGenerator::splitLines(u"a\r\nb\rc\u2028d\u2029e\u0085f\n\n  \ng"_s),
            (QStringList { u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s, u"  "_s, u"g"_s }));
    }

    void monthYear_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("found");
        QTest::newRow("capitals") << u"Statement for SEPTEMBER 2025"_s << u"Sep 2025"_s;
        QTest::newRow("abbreviated with a period") << u"due dec. 2023 latest"_s << u"Dec 2023"_s;
        QTest::newRow("first of several") << u"May 2021, June 2022"_s << u"May 2021"_s;
        QTest::newRow("other century") << u"March 1999"_s << kNone;
        QTest::newRow("glued to a word") << u"XMarch 2024"_s << kNone;
        QTest::newRow("year runs on") << u"March 20245"_s << kNone;
    }

    void monthYear()
    {
        QFETCH(QString, text);
        QFETCH(QString, found);
        QCOMPARE(orNone(TitleGenerator::monthYear(text)), found);
    }

    void autoNameModeTexts()
    {
        const QList<AutoNameMode> all = AutoNameMode::allCases();
        QCOMPARE(all,
            (QList<AutoNameMode> { AutoNameMode::Off, AutoNameMode::Suggest, AutoNameMode::Auto }));
        QStringList raw, titles;
        for (AutoNameMode mode : all) {
            raw << mode.rawValue();
            titles << mode.title();
            QCOMPARE(mode.id(), mode.rawValue());
            QCOMPARE(AutoNameMode::fromRawValue(mode.rawValue()), mode);
        }
        QCOMPARE(raw, (QStringList { u"off"_s, u"suggest"_s, u"auto"_s }));
        QCOMPARE(titles, (QStringList { u"Off"_s, u"Suggest"_s, u"Automatic"_s }));
        QCOMPARE(
            AutoNameMode(AutoNameMode::Off).explanation(), u"Folby leaves file names alone."_s);
        QCOMPARE(AutoNameMode(AutoNameMode::Suggest).explanation(),
            u"Folby suggests a name; you approve it in Auto-name."_s);
        QCOMPARE(AutoNameMode(AutoNameMode::Auto).explanation(),
            u"New screenshots and downloads are renamed as they arrive. Undo any rename "
            u"from History."_s);
        QVERIFY(!AutoNameMode::fromRawValue(u"Auto"));
        QVERIFY(!AutoNameMode::fromRawValue(u""));
    }

    void autoNameModeCurrent_data()
    {
        QTest::addColumn<QJsonValue>("stored"); // undefined: key missing
        QTest::addColumn<int>("mode");
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << int(AutoNameMode::Suggest);
        QTest::newRow("off") << QJsonValue(u"off"_s) << int(AutoNameMode::Off);
        QTest::newRow("auto") << QJsonValue(u"auto"_s) << int(AutoNameMode::Auto);
        QTest::newRow("capital A") << QJsonValue(u"Auto"_s) << int(AutoNameMode::Suggest);
        QTest::newRow("number") << QJsonValue(2) << int(AutoNameMode::Suggest);
        QTest::newRow("boolean") << QJsonValue(false) << int(AutoNameMode::Suggest);
        QTest::newRow("list") << QJsonValue(QJsonArray { u"auto"_s }) << int(AutoNameMode::Suggest);
    }

    void autoNameModeCurrent()
    {
        QFETCH(QJsonValue, stored);
        QFETCH(int, mode);
        QTemporaryDir dir;
        Settings settings(dir.filePath(u"settings.json"_s));
        settings.setValue(AutoNameMode::settingsKey(), stored);
        QCOMPARE(int(AutoNameMode::current(settings).value()), mode);
        // Read afresh: a change shows at once.
        settings.setValue(AutoNameMode::settingsKey(), u"off"_s);
        QCOMPARE(AutoNameMode::current(settings), AutoNameMode::Off);
    }
};

QTEST_GUILESS_MAIN(TestTitleGenerator)
#include "tst_titlegenerator.moc"
