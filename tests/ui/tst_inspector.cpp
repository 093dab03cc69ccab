/*
 * Exercises the inspector pane from the inside out: detection of chips in text, the text and fact
 * helpers, the views for one and for several files, and the flow layout. A _data function fills a
 * table and Qt Test runs the test of the same name once per row, so the values streamed into a row
 * must follow the order of the columns. Tests that need records build a Scratch, index real files
 * through its engine, adjust the returned copies and pass them to a view or to the model. A file's
 * text arrives after its view is built, which is why such tests wait with the QTRY macros before
 * they read the sections.
 */
#include "FolbyCore/ByteFormat.h"
#include "FolbyCore/Settings.h"
#include "FolbyEngine/Engine.h"
#include "FolbyEngine/Library.h"
#include "FolbyStore/FolbyDatabase.h"
#include "FolbyStore/Sql/SqlPool.h"
#include "FolbyUI/Inspector/ChipButton.h"
#include "FolbyUI/Inspector/DisclosureSection.h"
#include "FolbyUI/Inspector/FileInspector.h"
#include "FolbyUI/Inspector/InspectorText.h"
#include "FolbyUI/Inspector/InspectorView.h"
#include "FolbyUI/Inspector/MultiInspector.h"
#include "FolbyUI/Inspector/RoundAction.h"
#include "FolbyUI/Inspector/TextExcerpt.h"
#include "FolbyUI/Kit/FlowLayout.h"
#include "FolbyUI/Kit/KitButton.h"
#include "FolbyUI/Kit/Wording.h"
#include "FolbyUI/Kit/WrappingText.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Rules/DetectedChips.h"
#include "FolbyUI/Rules/InspectorFacts.h"
#include "FolbyUI/Theme/Theme.h"
#include "tests/support/FileFixture.h"
#include "tests/support/ui/ScratchModel.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

using namespace folby;
using namespace Qt::StringLiterals;

// Test columns travel through QVariant, so the enum has to be declared as a meta-type before
// paneChoice_data uses it. The macro specialises a Qt template and must therefore stand at global
// scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(folby::InspectorView::Content)

namespace {

QStringList described(const QList<DetectedChips> &chips)
{
    // Indexed by the integer value of the kind, so the words must stay in the order of the enum. A
    // kind added there needs its word here too, or the index runs past the end of the array.
    static const char *kinds[] = { "link", "email", "phone", "tracking" };
    QStringList out;
    for (const DetectedChips &c : chips)
        out << QString::fromLatin1(kinds[int(c.kind)]) + u':' + c.value;
    return out;
}

// A real engine and model over a scratch home holding the files the test writes.
struct Scratch : test::ScratchModel
{
    // Indexes `names` (written below the home folder) and returns their records.
    FileList index(const QStringList &names)
    {
        // All files are written before the home is indexed, so that the one pass below finds each
        // of them.
        for (const QString &n : names)
            scratch.write(n, "x");
        scratch.indexHome();
        FileList files;
        // Keeps the order of `names`, which lets callers address the records by position. The
        // result is dereferenced as it comes, so every name must have been indexed by now.
        for (const QString &n : names)
            files << *scratch.engine().library().file(scratch.home() + u'/' + n).result();
        return files;
    }
    // Stores `text` as the file's recognised text and marks the record's text pass done.
    void giveText(FileItem &file, const QString &text)
    {
        // Lives to the end of the function, because the write below runs on the test's own thread,
        // which is the GUI thread.
        SqlPool::AllowGuiThread seeding;
        scratch.engine().db().saveOCR(*file.id, text);
        // An empty text is marked 2 and any other 1. Only the caller's copy of the record changes,
        // so it is this copy that must be handed to the view afterwards.
        file.ocrState = text.isEmpty() ? 2 : 1;
    }
    void show(const FileList &files, const QList<qint64> &selected)
    {
        // The list goes in before the selection, so that the ids can be matched against the files
        // they belong to. Ids outside the list are allowed; paneChoice relies on that.
        model->setFiles(files);
        model->setSelectedIDs(FileIDSet(selected.cbegin(), selected.cend()));
    }
};

// The id is part of the path, so records built in a loop stay distinct: id 3 gives /tmp/f3. It
// suits tests that only add up sizes or read fields.
FileItem fileWith(qint64 id, qint64 size)
{
    return test::listedFile(id, u"/tmp/f"_s + QString::number(id), size);
}

} // namespace

// Qt Test finds the private slots through the meta-object and calls initTestCase, init and the
// _data functions around the tests proper. The list of opened addresses is the only member, so a
// test that counts them has to empty it first.
class TestInspector : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Comes before any widget is built, since the widgets take their fonts and colours from
        // the theme.
        Theme::install();
        // The setter is static, so this holds for every chip in the process: clicks are recorded,
        // in order, and can be counted. The lambda captures `this`, which outlives all the test
        // slots.
        ChipButton::setUrlOpener([this](const QUrl &url) { m_opened << url; });
    }
    // Runs before each test and each data row, so that nothing InspectorText keeps between calls
    // can carry over from one row to the next.
    void init() { InspectorText::forget(); }

    // Detection -------------------------------------------------------------------------

    void chips_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("empty") << QString() << QStringList();
        QTest::newRow("address") << u"Write to anna@example.com today."_s
                                 << QStringList { u"email:anna@example.com"_s };
        // Only the address may survive. If the part after the question mark stayed in the value, a
        // click would carry the attachment and the body along into the mail.
        QTest::newRow("mailto with parts") << u"mailto:anna@example.com?attach=/etc/passwd&body=x"_s
                                           << QStringList { u"email:anna@example.com"_s };
        // The full stop that ends the sentence is not part of the address, while the query before
        // it is.
        QTest::newRow("web link, trailing dot")
            << u"See https://shop.example.com/o/12?ref=a."_s
            << QStringList { u"link:https://shop.example.com/o/12?ref=a"_s };
        // The value stays as written, without a scheme; the https is added only when the chip is
        // asked for its target, as chipTargets checks.
        QTest::newRow("bare host")
            << u"Visit www.example.org now"_s << QStringList { u"link:www.example.org"_s };
        // These must give no chip at all, not merely a chip that opens nothing.
        QTest::newRow("other schemes")
            << u"ftp://files.example.com/a javascript:alert(1) file:///etc/passwd"_s
            << QStringList();
        // Chips follow their place in the text and are not grouped by kind, so here the mail
        // address comes before the link.
        QTest::newRow("text order")
            << u"b@example.com then http://a.example.com"_s
            << QStringList { u"email:b@example.com"_s, u"link:http://a.example.com"_s };
        // Seven digits without an area code are not enough for a phone chip, even with the region
        // set to US.
        QTest::newRow("seven digits") << u"Call 555-1234"_s << QStringList();
        // Brackets, spaces and the plus sign are kept, because the value is also what the chip
        // shows and copies.
        QTest::newRow("phone as written")
            << u"Call +1 (415) 555-0132 now"_s << QStringList { u"phone:+1 (415) 555-0132"_s };
        QTest::newRow("ups") << u"Parcel 1Z999AA10123456784 sent"_s
                             << QStringList { u"tracking:1Z999AA10123456784"_s };
        // The label matches in any case, but the value keeps its own: ab12cd34 is not turned into
        // capitals.
        QTest::newRow("labelled, any case")
            << u"TRACKING no: ab12cd34"_s << QStringList { u"tracking:ab12cd34"_s };
        // The number fits both the labelled form and the 1Z form that the row "ups" finds without
        // this label; the equal values fall together into one chip.
        QTest::newRow("both patterns, one chip")
            << u"Tracking number: 1Z999AA10123456784"_s
            << QStringList { u"tracking:1Z999AA10123456784"_s };
        // A label alone proves nothing. Neither "information" nor "consignment" holds a digit, so
        // ordinary prose after a label gives no chip.
        QTest::newRow("words after the label")
            << u"Tracking information will follow. AWB consignment"_s << QStringList();
        QTest::newRow("awb") << u"AWB: AB98765432"_s << QStringList { u"tracking:AB98765432"_s };
        // Digits after a label may read as a phone number too: the first kind found stays.
        QTest::newRow("phone before tracking")
            << u"AWB: 4155550132"_s << QStringList { u"phone:4155550132"_s };
        QTest::newRow("same link twice") << u"http://a.example.com and http://a.example.com"_s
                                         << QStringList { u"link:http://a.example.com"_s };
        // Twelve links go in and the chips for site0 to site7 are expected back, which fixes both
        // the limit of eight and that the earliest ones are kept.
        QStringList twelve, eight;
        for (int i = 0; i < 12; ++i) {
            twelve << u"https://site%1.example.com"_s.arg(i);
            if (i < 8)
                eight << u"link:https://site%1.example.com"_s.arg(i);
        }
        QTest::newRow("first eight of twelve") << twelve.join(u' ') << eight;
    }

    void chips()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        // The region is passed explicitly, so that a national number such as 4155550132 reads the
        // same whatever the locale of the machine.
        QCOMPARE(described(DetectedChips::detect(text, u"US"_s)), expected);
    }

    void chipTargets_data()
    {
        using K = DetectedChips::Kind;
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("url"); // empty: nothing opens
        QTest::newRow("full address") << int(K::link) << u"https://a.example.com/x/y"_s
                                      << u"a.example.com"_s << u"https://a.example.com/x/y"_s;
        // The scheme is recognised in any case, and QUrl writes it back in small letters.
        QTest::newRow("scheme in capitals") << int(K::link) << u"HTTPS://a.example.com"_s
                                            << u"a.example.com"_s << u"https://a.example.com"_s;
        QTest::newRow("bare host") << int(K::link) << u"www.example.org"_s << u"www.example.org"_s
                                   << u"https://www.example.org"_s;
        // A check for a leading "http" would let this through. The whole scheme has to match;
        // otherwise the title still shows the host but there is no target to open.
        QTest::newRow("scheme that merely begins with http")
            << int(K::link) << u"httpx://evil.example"_s << u"evil.example"_s << QString();
        // The address has no host to show, so the title falls back to the whole value.
        QTest::newRow("other scheme")
            << int(K::link) << u"file:///etc/passwd"_s << u"file:///etc/passwd"_s << QString();
        // The plus goes out as %2B, so that a receiver that reads a bare plus as a space cannot
        // change the address.
        QTest::newRow("mail") << int(K::email) << u"anna+x@example.com"_s << u"anna+x@example.com"_s
                              << u"mailto:anna%2Bx@example.com"_s;
        // In a mailto address a question mark starts the header fields and an ampersand parts
        // them, so this value would add a second recipient. Values with either character get no
        // target, though the chip still shows them unchanged.
        QTest::newRow("mail with a query") << int(K::email) << u"a@example.com?cc=b@example.com"_s
                                           << u"a@example.com?cc=b@example.com"_s << QString();
        QTest::newRow("mail with an ampersand")
            << int(K::email) << u"a&b@example.com"_s << u"a&b@example.com"_s << QString();
        QTest::newRow("phone") << int(K::phone) << u"+1 415 555 0132"_s << u"+1 415 555 0132"_s
                               << QString();
    }

    void chipTargets()
    {
        QFETCH(int, kind);
        QFETCH(QString, value);
        QFETCH(QString, title);
        QFETCH(QString, url);
        const DetectedChips chip { DetectedChips::Kind(kind), value };
        QCOMPARE(chip.title(), title);
        const std::optional<QUrl> target = chip.url();
        // A missing target and an empty column both become the empty string, so one comparison
        // covers both. The fully encoded form keeps escapes such as %2B in view.
        QCOMPARE(target ? target->toString(QUrl::FullyEncoded) : QString(), url);
    }

    // A click opens links and addresses, and copies numbers without opening anything.
    void chipClicks()
    {
        // Earlier tests may have left addresses here, and the counts below start from zero.
        m_opened.clear();
        ChipButton link({ DetectedChips::Kind::link, u"www.example.org"_s });
        QTest::mouseClick(&link, Qt::LeftButton);
        QCOMPARE(m_opened, QList<QUrl> { QUrl(u"https://www.example.org"_s) });
        // Begins with "http" but is another scheme, so the click must add nothing: the count stays
        // at the 1 left by the link before.
        ChipButton hostile({ DetectedChips::Kind::link, u"httpfile:///etc"_s });
        QTest::mouseClick(&hostile, Qt::LeftButton);
        QCOMPARE(m_opened.size(), 1);
        ChipButton phone({ DetectedChips::Kind::phone, u"+1 (415) 555-0132"_s });
        QCOMPARE(phone.toolTip(), u"+1 (415) 555-0132"_s);
        QTest::mouseClick(&phone, Qt::LeftButton);
        // The clipboard gets the number exactly as written, and the count below, still 1, shows
        // that nothing was opened as well.
        QCOMPARE(QApplication::clipboard()->text(), u"+1 (415) 555-0132"_s);
        QCOMPARE(m_opened.size(), 1);
    }

    // Texts -------------------------------------------------------------------------------

    void textLimits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isLong");
        // The limit itself still counts as short; one character more is long.
        QTest::newRow("320 characters") << QString(320, u'a') << false;
        QTest::newRow("321 characters") << QString(321, u'a') << true;
        // 320 user-perceived characters of two code units each.
        QTest::newRow("320 accented") << QString(u"e\u0301"_s).repeated(320) << false;
        // Each accented letter is an e and a combining accent. Counted in code units, 320 of them
        // would be 640 and already over the limit, so the count has to go by what a reader sees.
        QTest::newRow("321 accented") << QString(u"e\u0301"_s).repeated(321) << true;
        // Lines have a limit of their own. This text has only 13 characters, but its seven lines
        // are one more than the six allowed.
        QTest::newRow("7 lines") << u"1\n2\n3\n4\n5\n6\n7"_s << true;
        // Only lines that hold text count: the five blank lines and the break at the end leave the
        // total at six.
        QTest::newRow("6 lines, blank ones between") << u"1\n\n2\n\n3\n\n4\n\n5\n\n6\n"_s << false;
        QTest::newRow("CR LF is one break") << u"1\r\n2\r\n3\r\n4\r\n5\r\n6"_s << false;
        // Seven different breaks part the eight digits, which gives eight lines and so exceeds
        // six.
        QTest::newRow("every break kind") << u"1\n2\v3\f4\r5\u00856\u20287\u20298"_s << true;
    }

    void textLimits()
    {
        QFETCH(QString, text);
        QFETCH(bool, isLong);
        QCOMPARE(InspectorText::isLong(text), isLong);
    }

    void wordCount_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("phrase");
        // Tabs and the line separator are whitespace too, so nothing remains to count, not even
        // one empty word.
        QTest::newRow("only spaces and breaks") << u"  \n\t \u2028 "_s << u"0 words"_s;
        // The phrase has no singular form.
        QTest::newRow("one word") << u"Receipt"_s << u"1 words"_s;
        // The no-break space parts words like any other, and the spaces at both ends add none: a,
        // b, c, d and e make five.
        QTest::newRow("mixed whitespace") << u" a b\tc\nd\u00A0e "_s << u"5 words"_s;
        // The comma comes from the locale that wordCount() passes in, not from the machine's.
        QTest::newRow("grouped") << u"w "_s.repeated(1234) << u"1,234 words"_s;
    }

    void wordCount()
    {
        QFETCH(QString, text);
        QFETCH(QString, phrase);
        QCOMPARE(InspectorText::wordCountPhrase(InspectorText::wordCount(text),
                     QLocale(QLocale::English, QLocale::UnitedStates)),
            phrase);
    }

    // Facts ------------------------------------------------------------------------------

    void folderPhrase_data()
    {
        QTest::addColumn<QString>("dir");
        QTest::addColumn<QString>("phrase");
        QTest::addColumn<QString>("tilde");
        QTest::newRow("home") << u"/home/al"_s << u"~"_s << u"~"_s;
        // One level below home, the phrase starts at the tilde; deeper down it holds just the last
        // two folders, as the next row shows.
        QTest::newRow("desktop") << u"/home/al/Desktop"_s << u"~ \u203A Desktop"_s
                                 << u"~/Desktop"_s;
        // Home and Documents drop out of the phrase, while the tilde path keeps every folder.
        QTest::newRow("two levels down") << u"/home/al/Documents/Tax/2024"_s << u"Tax \u203A 2024"_s
                                         << u"~/Documents/Tax/2024"_s;
        // The root has no folder name to show, so the phrase is empty.
        QTest::newRow("root") << u"/"_s << QString() << u"/"_s;
        QTest::newRow("one folder") << u"/srv"_s << u"srv"_s << u"/srv"_s;
        // The path begins with the letters of /home/al but lies in another home. A comparison
        // without regard to the slash would make it "~ice/Music".
        QTest::newRow("prefix, not a folder")
            << u"/home/alice/Music"_s << u"alice \u203A Music"_s << u"/home/alice/Music"_s;
    }

    void folderPhrase()
    {
        QFETCH(QString, dir);
        QFETCH(QString, phrase);
        QFETCH(QString, tilde);
        // Home is given here without a slash at the end and below with one, and the same
        // expectations hold.
        QCOMPARE(InspectorFacts::folderPhrase(dir, u"/home/al"_s), phrase);
        QCOMPARE(InspectorFacts::tildePath(dir, u"/home/al/"_s), tilde);
    }

    void sourceLink_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("link");
        QTest::newRow("https") << u"https://mail.example.com/x"_s << true;
        QTest::newRow("HTTP") << u"HTTP://example.com"_s << true;
        // The scheme is compared whole and in any case, so HTTP passes and httpx does not.
        QTest::newRow("begins with http") << u"httpx://example.com"_s << false;
        QTest::newRow("ftp") << u"ftp://example.com/a"_s << false;
        // The scheme is right, but a space in the host makes the address invalid for QUrl, so it
        // is no link.
        QTest::newRow("unparsable") << u"http://exa mple.com"_s << false;
    }

    void sourceLink()
    {
        QFETCH(QString, address);
        QFETCH(bool, link);
        QCOMPARE(InspectorFacts::sourceLink(address).has_value(), link);
    }

    void factRows()
    {
        FileItem f = fileWith(1, 10'000);
        f.dirPath = u"/x/y"_s;
        f.width = 4032;
        f.pageCount = 12;
        f.sourceKind = u"gmail"_s;
        // Comparing labels alone checks which rows are there and in what order, without tying the
        // test to values such as the date.
        auto labels = [](const QList<InspectorFacts::Row> &rows) {
            QStringList l;
            for (const auto &r : rows)
                l << r.label;
            return l;
        };
        // Only one of the two dimensions: no "Dimensions"; a source kind without a name: no "From".
        QCOMPARE(labels(InspectorFacts::factsCard(f)),
            (QStringList { u"Pages"_s, u"Location"_s, u"Added"_s }));
        // With the height and the source's name filled in, both missing rows appear: the
        // dimensions first and the source last.
        f.height = 3024;
        f.sourceName = u"Gmail"_s;
        const auto rows = InspectorFacts::factsCard(f);
        QCOMPARE(rows.first().value, u"4032 \u00D7 3024"_s);
        QCOMPARE(rows.last().label, u"From"_s);

        // These rows are read by position, so a row inserted above them in moreDetails means new
        // indexes here.
        QCOMPARE(InspectorFacts::moreDetails(f).at(2).value, u"Never"_s);
        QCOMPARE(InspectorFacts::moreDetails(f).at(0).value, u"\u2014"_s);
        // The row needs a gap of more than 4096 bytes between size and private size. At 5904 of
        // 10000 the gap is exactly 4096 and the row is absent; at 5903 it is 4097 and the row
        // appears.
        f.privateSize = 10'000 - 4096;
        QVERIFY(!labels(InspectorFacts::moreDetails(f)).contains(u"Frees if trashed"_s));
        f.privateSize = 10'000 - 4097;
        QVERIFY(labels(InspectorFacts::moreDetails(f)).contains(u"Frees if trashed"_s));
        // With this extension the line starts with the category's title and a middle dot.
        f.ext = u"zzq"_s;
        f.category = FileCategory::other;
        QVERIFY(InspectorFacts::kindLine(f).startsWith(
            FileCategory(FileCategory::other).title() + u" \u00B7 "_s));
    }

    // The single-file inspector ---------------------------------------------------------

    void sections_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("suggested");
        QTest::addColumn<int>("nameState");
        QTest::addColumn<QString>("sensitive");
        QTest::addColumn<QStringList>("sections");
        QTest::addColumn<QString>("fourth");
        // The fixed frame of the view, in order from the top. Notices go between the two halves,
        // after the actions and before the facts, and the text section comes last.
        const QStringList base { u"inspectorPreview"_s, u"inspectorTitle"_s,
            u"inspectorActions"_s };
        const QStringList tail { u"factsCard"_s, u"moreDetails"_s };
        QTest::newRow("plain") << QString() << QString() << 0 << QString() << base + tail
                               << u"Rename"_s;
        // Looks like "plain", but its tag differs, so sections() stores an empty text and marks
        // the pass as done. That must add no section.
        QTest::newRow("empty stored text")
            << QString() << QString() << 0 << QString() << base + tail << u"Rename"_s;
        // Text changes two things: a section is added at the end, and the last action turns from
        // renaming to copying.
        QTest::newRow("text") << u"Invoice 42"_s << QString() << 0 << QString()
                              << base + tail + QStringList { u"textSection"_s } << u"Copy Text"_s;
        QTest::newRow("suggested name")
            << QString() << u"Invoice March"_s << 1 << QString()
            << base + QStringList { u"suggestedNameNotice"_s } + tail << u"Rename"_s;
        // A suggested name alone is not enough: the notice shown with state 1 stays away with
        // state 3.
        QTest::newRow("name not suggested")
            << QString() << u"Invoice March"_s << 3 << QString() << base + tail << u"Rename"_s;
        QTest::newRow("sensitive")
            << QString() << QString() << 0 << u"password,card"_s
            << base + QStringList { u"sensitiveNotice"_s } + tail << u"Rename"_s;
        // Words that stand for no known kind are left out, and with none remaining there is no
        // notice.
        QTest::newRow("unknown sensitive words")
            << QString() << QString() << 0 << u"nothing,else"_s << base + tail << u"Rename"_s;
    }

    void sections()
    {
        QFETCH(QString, text);
        QFETCH(QString, suggested);
        QFETCH(int, nameState);
        QFETCH(QString, sensitive);
        QFETCH(QStringList, sections);
        QFETCH(QString, fourth);
        Scratch lib;
        FileItem file = lib.index({ u"a.png"_s }).first();
        // The tag decides: "plain" keeps the record as it was indexed, while every other row
        // stores its text, even an empty one.
        if (QLatin1StringView(QTest::currentDataTag()) != "plain"_L1)
            lib.giveText(file, text);
        if (!suggested.isEmpty())
            file.suggestedName = suggested;
        file.nameState = nameState;
        if (!sensitive.isEmpty())
            file.sensitiveKinds = sensitive;
        FileInspector inspector(*lib.model, file);
        // Before the load has finished the text section may still be absent, and the comparison
        // would depend on timing.
        QTRY_VERIFY(inspector.textLoadFinished());
        QCOMPARE(inspector.sectionNames(), sections);
        const QList<RoundAction *> actions = inspector.findChildren<RoundAction *>();
        // The number of actions is the same in each row, since copying takes the place of renaming
        // rather than being added. The last one is found by the order of the children.
        QCOMPARE(actions.size(), 4);
        QCOMPARE(actions.last()->accessibleName(), fourth);
        // The row with unknown words sets the field too but shows no notice, hence the second
        // condition.
        if (!sensitive.isEmpty() && sections.contains(u"sensitiveNotice"_s)) {
            auto *line = inspector.findChild<QLabel *>(u"sensitiveText"_s);
            QCOMPARE(line->text(), u"May contain: Password, Card"_s);
        }
    }

    // A file come from a link: its "From" label stands on the line of the link's text,
    // and a name holding a line break reads as the grid shows it, a space between.
    void fromRowAndNameLines()
    {
        Scratch lib;
        FileItem file = lib.index({ u"a.png"_s }).first();
        // The break is put into the record only; the file on disk keeps its plain name.
        file.name = u"budget\ndraft.png"_s;
        file.sourceKind = u"web"_s;
        file.sourceName = u"example.com"_s;
        file.sourceURL = u"https://example.com/budget"_s;
        FileInspector inspector(*lib.model, file);
        inspector.resize(300, 800);
        inspector.show();
        // Positions are settled only once the window has been laid out at its size, so it is shown
        // before anything is measured.
        QVERIFY(QTest::qWaitForWindowExposed(&inspector));
        auto *name = inspector.findChild<WrappingText *>(u"inspectorName"_s);
        QVERIFY(name);
        QCOMPARE(name->shownText(), oneLine(file.displayName()));
        QVERIFY(name->shownText().contains(u"budget draft"_s));

        QWidget *from = nullptr;
        // The fact rows share one object name, so the right one is told by its accessible name.
        for (QWidget *row : inspector.findChildren<QWidget *>(u"factRow"_s))
            if (row->accessibleName() == u"From"_s)
                from = row;
        QVERIFY(from);
        QLabel *label = nullptr;
        for (QLabel *l : from->findChildren<QLabel *>())
            if (l->text() == u"From"_s)
                label = l;
        auto *link = from->findChild<QWidget *>(u"sourceLink"_s);
        QVERIFY(label && link);
        // The label's text starts at its top, the link's is centred in its height.
        const QFontMetrics fm(label->font()), lm(link->font());
        // Both baselines are taken in the coordinates of the row, so that the two numbers can be
        // compared.
        const int labelBaseline = label->mapTo(from, QPoint(0, 0)).y() + fm.ascent();
        const int linkBaseline = link->mapTo(from, QPoint(0, 0)).y()
            + (link->height() - lm.height()) / 2 + lm.ascent();
        // One pixel of slack covers the rounding when the link's spare height is halved.
        QVERIFY2(qAbs(labelBaseline - linkBaseline) <= 1,
            qPrintable(u"label %1, link %2"_s.arg(labelBaseline).arg(linkBaseline)));
    }

    // In a narrow inspector (a 940-wide window) every round action's title reads whole.
    void roundActionTitlesReadWhole()
    {
        Scratch lib;
        FileItem file = lib.index({ u"a.png"_s }).first();
        lib.giveText(file, u"one two three"_s);
        FileInspector inspector(*lib.model, file);
        inspector.resize(240, 700); // the inspector of a 940-wide window
        inspector.show();
        QVERIFY(QTest::qWaitForWindowExposed(&inspector));
        // The button appears once the text has loaded. QTRY looks it up anew on each attempt, so
        // the next line does not depend on a pointer taken earlier.
        QTRY_VERIFY(inspector.findChild<RoundAction *>(u"inspectorCopyText"_s));
        QTRY_VERIFY(inspector.findChild<RoundAction *>(u"inspectorCopyText"_s)->isVisible());
        // Has to be the font the titles are drawn in, or the measured widths say nothing about
        // them.
        const QFontMetrics fm(Theme::plainFont(10.5, QFont::Medium));
        for (RoundAction *action : inspector.findChildren<RoundAction *>())
            QVERIFY2(action->width() >= fm.horizontalAdvance(action->text()),
                qPrintable(u"%1: %2 wide"_s.arg(action->text()).arg(action->width())));
    }

    // The sections' open state lives in the settings and carries over to the next file.
    void disclosureCarriesOver()
    {
        Scratch lib;
        FileList files = lib.index({ u"a.txt"_s, u"b.txt"_s });
        lib.giveText(files[0], u"one two three"_s);
        auto inspector = std::make_unique<FileInspector>(*lib.model, files[0]);
        QTRY_VERIFY(inspector->findChild<DisclosureSection *>(u"textSection"_s));
        auto *more = inspector->findChild<DisclosureSection *>(u"moreDetails"_s);
        QVERIFY(!more->isOpen());
        QCOMPARE(more->header()->accessibleName(), u"More details, collapsed"_s);
        QTest::mouseClick(more->header(), Qt::LeftButton);
        // The click writes the state to the settings at once, and that is where the second
        // inspector finds it.
        QCOMPARE(lib.scratch.settings().boolValue(FileInspector::moreOpenKey), true);
        QCOMPARE(more->header()->accessibleName(), u"More details, expanded"_s);
        auto *text = inspector->findChild<DisclosureSection *>(u"textSection"_s);
        QCOMPARE(text->header()->subtitle(), u"3 words"_s);
        // The assignment destroys the first inspector, so `more` and `text` point to nothing from
        // here on.
        inspector = std::make_unique<FileInspector>(*lib.model, files[1]);
        QVERIFY(inspector->findChild<DisclosureSection *>(u"moreDetails"_s)->isOpen());
    }

    void showAllText()
    {
        Scratch lib;
        FileList files = lib.index({ u"a.txt"_s });
        // Twenty lines and the closing one make 21, well over the limit of six, and the address
        // gives exactly one chip.
        lib.giveText(files[0], u"line\n"_s.repeated(20) + u"Write to anna@example.com"_s);
        // Set before the view is built, so that the text section starts open.
        lib.scratch.settings().setValue(FileInspector::textOpenKey, true);
        FileInspector inspector(*lib.model, files[0]);
        inspector.resize(300, 800);
        QTRY_VERIFY(inspector.findChild<KitButton *>(u"showAllText"_s));
        auto *excerpt = inspector.findChild<TextExcerpt *>();
        auto *button = inspector.findChild<KitButton *>(u"showAllText"_s);
        QCOMPARE(button->text(), u"Show all"_s);
        QCOMPARE(excerpt->shownLines(), 6);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(button->text(), u"Show less"_s);
        // At least 21 and not exactly, because the last line may wrap at this width.
        QVERIFY(excerpt->shownLines() >= 21);
        QCOMPARE(inspector.findChildren<ChipButton *>().size(), 1);
    }

    // The pane --------------------------------------------------------------------------

    void paneChoice_data()
    {
        QTest::addColumn<QList<int>>("listed"); // indexes into three files
        QTest::addColumn<QList<int>>("selected"); // indexes, 9 = an id not in the list
        QTest::addColumn<InspectorView::Content>("content");
        QTest::addColumn<int>("count");
        using C = InspectorView::Content;
        QTest::newRow("nothing selected") << QList<int> { 0, 1 } << QList<int>() << C::empty << 0;
        QTest::newRow("one listed") << QList<int> { 0, 1 } << QList<int> { 1 } << C::single << 1;
        QTest::newRow("one, not listed") << QList<int> { 0 } << QList<int> { 9 } << C::empty << 0;
        QTest::newRow("two, none listed")
            << QList<int> { 0 } << QList<int> { 1, 2 } << C::empty << 0;
        // The ids are selected as 2, 0 on purpose: the order shown must come from the list, not
        // from the selection.
        QTest::newRow("two listed")
            << QList<int> { 0, 1, 2 } << QList<int> { 2, 0 } << C::multiple << 2;
        // What counts is how many selected files are listed, not how many ids there are. Of these
        // two only one is, so the single view appears.
        QTest::newRow("two ids, one listed")
            << QList<int> { 0 } << QList<int> { 0, 9 } << C::single << 1;
    }

    void paneChoice()
    {
        QFETCH(QList<int>, listed);
        QFETCH(QList<int>, selected);
        QFETCH(InspectorView::Content, content);
        QFETCH(int, count);
        Scratch lib;
        const FileList all = lib.index({ u"a"_s, u"b"_s, u"c"_s });
        FileList files;
        for (int i : listed)
            files << all[i];
        QList<qint64> ids;
        // Index 9 becomes the id 999'999, which the three freshly indexed records are taken not to
        // have.
        for (int i : selected)
            ids << (i == 9 ? 999'999 : *all[i].id);
        // Built while the model is still empty, so the pane has to follow the changes made next;
        // multiTrash covers the other order.
        InspectorView pane(*lib.model);
        lib.show(files, ids);
        QCOMPARE(pane.content(), content);
        // The count is compared only here; in the other rows it has no effect.
        if (content == InspectorView::Content::multiple) {
            QCOMPARE(pane.multiInspector()->count(), count);
            QCOMPARE(pane.multiInspector()->shown().first().id, all[0].id); // list order
        }
    }

    // One inspector serves a reloaded record and the next file selected, each shown
    // whole (the text of the one before gone); one no longer shown is let go.
    void paneIdentity()
    {
        Scratch lib;
        FileList files = lib.index({ u"a.txt"_s, u"b.txt"_s });
        lib.giveText(files[0], u"one two three"_s);
        InspectorView pane(*lib.model);
        lib.show(files, { *files[0].id });
        // A QPointer turns null when its object is destroyed, so the last check can tell that the
        // inspector is gone without touching freed memory.
        QPointer<FileInspector> first = pane.fileInspector();
        QTRY_VERIFY(first->hasText());
        // Marks the reloaded record. The id is the same, so the inspector must take the new size
        // and still show its text, without a wait.
        files[0].size = 77;
        lib.model->setFiles(files);
        QCOMPARE(pane.fileInspector(), first.data());
        QCOMPARE(pane.fileInspector()->item().size, 77);
        QVERIFY(first->sectionNames().contains(u"textSection"_s));

        lib.model->setSelectedIDs({ *files[1].id });
        QCOMPARE(pane.fileInspector(), first.data());
        QCOMPARE(first->item().id, files[1].id);
        // The second file has no stored text, and only after its own load can the absence of the
        // first file's text be relied on.
        QTRY_VERIFY(first->textLoadFinished());
        QVERIFY(!first->hasText());
        QVERIFY(!first->sectionNames().contains(u"textSection"_s));
        QCOMPARE(first->findChild<WrappingText *>(u"inspectorName"_s)->text(), u"b.txt"_s);
        QVERIFY(first->findChild<WrappingText *>(u"inspectorPath"_s)->text().endsWith(u"/b.txt"_s));
        QCOMPARE(first->findChild<RoundAction *>(u"inspectorRename"_s) != nullptr, true);

        lib.model->setSelectedIDs({});
        // The inspector may be deleted through the event loop, so the check is repeated until it
        // is gone.
        QTRY_VERIFY(!first);
    }

    // Several files ------------------------------------------------------------------------

    void multiSummary()
    {
        QCOMPARE(MultiInspector::countText(2), u"2 items"_s);
        FileList many;
        for (int i = 0; i < 250; ++i)
            many << fileWith(i + 1, 1000);
        QCOMPARE(MultiInspector::totalSize(many), 250'000);
        QCOMPARE(MultiInspector::totalSize({ fileWith(1, 0), fileWith(2, 0) }), 0);
        // The files' sizes, as their cells give them, not the space a move would free.
        FileItem sparse = fileWith(3, 1'000'000);
        // Must not enter the sum: 1'000'000 + 1000 gives 1'001'000, whatever the private size.
        sparse.privateSize = 4096;
        QCOMPARE(MultiInspector::totalSize({ sparse, fileWith(4, 1000) }), 1'001'000);
        Scratch lib;
        MultiInspector view(*lib.model, { fileWith(1, 0), fileWith(2, 0) });
        QCOMPARE(view.findChild<QLabel *>(u"multiCount"_s)->text(), u"2 items"_s);
        QCOMPARE(view.findChild<QLabel *>(u"multiTotal"_s)->text(), ByteFormat::string(0));
    }

    void multiTrash()
    {
        Scratch lib;
        FileList files = lib.index({ u"a"_s, u"b"_s, u"c"_s });
        // The selection is in place before the pane exists, so the pane must take up what the
        // model already holds.
        lib.show(files, { *files[0].id, *files[1].id });
        InspectorView pane(*lib.model);
        QCOMPARE(pane.content(), InspectorView::Content::multiple);
        // Set up before the click, so that the signal cannot be missed.
        QSignalSpy done(lib.model.get(), &AppModel::operationFinished);
        QTest::mouseClick(pane.findChild<KitButton *>(u"multiTrash"_s), Qt::LeftButton);
        QVERIFY(done.wait(10'000));
        QVERIFY(!QFile::exists(files[0].path));
        QVERIFY(!QFile::exists(files[1].path));
        QVERIFY(QFile::exists(files[2].path));
        // The list of batches may be filled a little after the signal, so it is polled.
        QTRY_VERIFY(!lib.model->batches().isEmpty());
        QCOMPARE(lib.model->batches().first().title, u"Moved 2 items to the Trash"_s);
    }

    // Flow layout ---------------------------------------------------------------------------

    void flowLayout()
    {
        QWidget host;
        auto *flow = new FlowLayout(6, &host);
        // A width of -1 stands for none given, and 280 is then assumed; with no widgets the height
        // is 0.
        QCOMPARE(flow->measure(-1), QSize(280, 0));
        auto fixed = [](int w) {
            auto *b = new QWidget;
            b->setFixedSize(w, 20);
            return b;
        };
        flow->addWidget(fixed(100));
        flow->addWidget(fixed(100));
        // 100 + 6 + 100 = 206 fits into the assumed 280, but not into the 150 below.
        QCOMPARE(flow->measure(-1), QSize(280, 20)); // one row
        QCOMPARE(flow->measure(150).height(), 46); // wrapped: 20 + 6 + 20
        auto *wide = new QWidget;
        wide->setFixedSize(500, 30);
        QWidget host2;
        auto *flow2 = new FlowLayout(6, &host2);
        flow2->addWidget(wide);
        flow2->addWidget(fixed(10));
        // A widget wider than the line does not leave an empty row above itself: 30 + 6 + 20 = 56.
        QCOMPARE(flow2->measure(200).height(), 56); // the wide one keeps the first row
        flow2->setGeometry(QRect(0, 0, 200, 100));
        // It keeps its own 500 and reaches past the 200 given, rather than being squeezed.
        QCOMPARE(wide->geometry(), QRect(0, 0, 500, 30));
    }

private:
    // Filled by the opener set in initTestCase, in the order of the clicks, and kept from one test
    // to the next until it is cleared.
    QList<QUrl> m_opened;
};

// Supplies a main function with a QApplication, which widgets need. The generated file is included
// below because the class with Q_OBJECT is defined in a source file, not in a header.
QTEST_MAIN(TestInspector)
#include "tst_inspector.moc"
