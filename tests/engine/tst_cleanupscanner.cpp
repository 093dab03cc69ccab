/*
 * Checks which indexed files land in which cleanup kind, and what each kind's card then says in
 * count, bytes and samples. init() gives each test a new database and a new temporary home; add()
 * or recordOf() fills the index, and scanner() builds the object under test from both with a fixed
 * clock. Results are read through cards(), files() and scan(), which have to agree with one
 * another. Limits are pinned by pairs of records just inside and just outside a rule, with sizes
 * chosen so that a wrong total points to the record that caused it.
 */
#include "FolbyCore/Calendar.h"
#include "FolbyEngine/CleanupScanner.h"
#include "FolbyStore/FolbyDatabase.h"
#include "tests/support/IndexedTree.h"
#include "tests/support/TempDatabase.h"
#include "tests/support/TempTree.h"

#include <QtTest>

using namespace folby;
using namespace folby::test;
using namespace Qt::StringLiterals;

namespace {

// A fixed moment in place of the real time, so ages do not depend on the day the tests run.
const QDateTime now(QDate(2025, 6, 15), QTime(12, 0), Qt::UTC);

// Takes a positive number of days into the past: daysBack(30) falls on 16 May 2025. Equal
// arguments give equal moments, which the tests of exact limits rely on.
QDateTime daysBack(int days) { return Calendar::current().shift(now, Calendar::Unit::day, -days); }

} // namespace

class TestCleanupScanner : public QObject
{
    Q_OBJECT

    test::TempDatabase m_db;
    // Has to be filled by init() before scanner() or add() is called, since both dereference it.
    std::unique_ptr<TempTree> m_home;
    // Id of the home folder's root record; add() and recordOf() put it on the records they make,
    // so it must come from the current database.
    qint64 m_root = 0;

    // Builds the scanner afresh at each call and points its clock and folders into the fixture, so
    // neither the date nor the applications of the machine running the tests enter a result. Call
    // it once the desktop entries of a test are written.
    CleanupScanner scanner()
    {
        CleanupScanner s(*m_db, m_home->root());
        s.setClock([] { return now; });
        // The order counts: installed names are expected from the first folder before those from
        // the second.
        s.setDesktopEntryFolders(
            { m_home->path(u"system-entries"_s), m_home->path(u"user-entries"_s) });
        // The records of the unused-application tests lie below this same folder.
        s.setApplicationsFolder(m_home->path(u"Applications"_s));
        return s;
    }

    // Reduces a list to its ids, so that one comparison checks both the members and their order. A
    // file without an id becomes -1 and still takes its place, which keeps the length right.
    static QList<qint64> ids(const QList<FileItem> &files)
    {
        QList<qint64> out;
        for (const FileItem &file : files)
            out << file.id.value_or(-1);
        return out;
    }

    // A record below the home folder that no file backs.
    qint64 add(const QString &relative, qint64 size, std::optional<QDateTime> added,
        std::optional<QDateTime> opened = {}, bool screenshot = false)
    {
        // Starts from a generic record and then sets the fields the rules are tested on; without
        // an opened date the record counts as one whose last use is unknown.
        FileItem item = test::makeFile(m_root, m_home->path(relative), size, added);
        item.inode = 0;
        item.addedAt = added;
        item.lastOpenedAt = opened;
        item.isScreenshot = screenshot;
        m_db->upsert({ item });
        // The store assigns the id and the local item does not receive it, so the record is read
        // back by its path. Both results are dereferenced directly, which holds only once the
        // upsert above has stored it.
        return *m_db->file(item.path)->id;
    }

private slots:
    // Runs before each test function and each data row. The root is added last because it needs
    // the database and the path of the new home.
    void init()
    {
        m_db = test::temporaryDatabase();
        m_home = std::make_unique<TempTree>();
        m_root = *m_db->addRoot(m_home->root(), u"local"_s, u"folder"_s).id;
    }

    // Runs after a failed test too, so the next one does not meet leftover records or files.
    void cleanup()
    {
        m_db.reset();
        m_home.reset();
    }

    // The index column is the position in allCases(), so the rows pin the order of the kinds as
    // well as their texts.
    void kindTexts_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("symbol");
        QTest::newRow("0") << 0 << u"duplicates"_s << u"Duplicates"_s
                           << u"Identical copies of the same file"_s << u"square.on.square"_s;
        QTest::newRow("1") << 1 << u"oldInstallers"_s << u"Old installers"_s
                           << u"Installers you've already used, or older than 30 days"_s
                           << u"shippingbox"_s;
        QTest::newRow("2") << 2 << u"forgottenDownloads"_s << u"Forgotten downloads"_s
                           << u"In Downloads and not opened for 90 days"_s
                           << u"arrow.down.circle"_s;
        QTest::newRow("3") << 3 << u"oldScreenshots"_s << u"Old screenshots"_s
                           << u"Screenshots older than 60 days"_s << u"camera.viewfinder"_s;
        QTest::newRow("4") << 4 << u"bigOldVideos"_s << u"Big old videos"_s
                           << u"Over 500 MB and not opened for 6 months"_s << u"film.stack"_s;
        QTest::newRow("5") << 5 << u"unusedApps"_s << u"Unused apps"_s
                           << u"Not opened for 6 months"_s << u"app.badge.checkmark"_s;
        QTest::newRow("6") << 6 << u"largeFiles"_s << u"Large files"_s
                           << u"Over 1 GB anywhere Folby can see"_s << u"scalemass"_s;
    }

    void kindTexts()
    {
        QFETCH(int, index);
        QFETCH(QString, raw);
        QFETCH(QString, title);
        QFETCH(QString, rule);
        QFETCH(QString, symbol);
        // Checked before indexing, so that each row's position is known to be in range.
        QCOMPARE(CleanupKind::allCases().size(), 7);
        const CleanupKind kind = CleanupKind::allCases()[index];
        QCOMPARE(kind.rawValue(), raw);
        QCOMPARE(kind.id(), raw);
        QCOMPARE(kind.title(), title);
        QCOMPARE(kind.rule(), rule);
        QCOMPARE(kind.symbol(), symbol);
        QCOMPARE(CleanupKind::fromRawValue(raw), std::optional<CleanupKind>(kind));
        // Raw values are matched by exact case: "DUPLICATES" gives no kind.
        QVERIFY(!CleanupKind::fromRawValue(raw.toUpper()));
    }

    // The expected names lose installer words, versions, architectures, spaces and punctuation,
    // and end up in lower case. "Foo Installer V2.3.1 (arm64)" and plain "Foo" both come out as
    // "foo", which is what lets an installer be matched to its application.
    void normalizedAppName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("installer name") << u"Foo Installer V2.3.1 (arm64)"_s << u"foo"_s;
        QTest::newRow("application name") << u"Foo"_s << u"foo"_s;
        QTest::newRow("words inside words go too") << u"macro"_s << u"ro"_s;
        // If "mac" were removed before "macos", the letters "os" would be left over; the empty
        // result shows that the longer word goes first.
        QTest::newRow("longer word first") << u"MacOS-Setup"_s << u""_s;
        QTest::newRow("architecture") << u"tool-x86_64-latest"_s << u"tool"_s;
        // The version, the long build number and the architecture all go, leaving "code".
        QTest::newRow("package file name") << u"code_1.85.1-1702462158_amd64"_s << u"code"_s;
        QTest::newRow("linux build") << u"Krita-5.2.2-linux-aarch64"_s << u"krita"_s;
        QTest::newRow("spaces and punctuation")
            << u"Visual Studio Code!"_s << u"visualstudiocode"_s;
        QTest::newRow("other scripts") << u"Ünïcødé Äpp 2"_s << u"ünïcødéäpp"_s;
        // This letter takes two UTF-16 units, so it is lower-cased only when the pair is handled
        // as one character.
        QTest::newRow("letters beyond the BMP") << u"\U00010400tool"_s << u"\U00010428tool"_s;
    }

    void normalizedAppName()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(CleanupScanner::normalizedAppName(name), expected);
    }

    // An installer qualifies in two ways: its normalized name matches an installed application, or
    // it is older than the cutoff. The rows try each way alone, then neither.
    void installerRule_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("addedDaysAgo"); // -1: no dates at all
        QTest::addColumn<QStringList>("apps");
        QTest::addColumn<bool>("qualifies");
        // At 10 days the age cannot qualify it; the name does, since "Foo-Installer-2.1.dmg"
        // normalizes to "foo".
        QTest::newRow("used: its application is installed")
            << u"Foo-Installer-2.1.dmg"_s << 10 << QStringList { u"foo"_s } << true;
        // "fo" begins "foo", but two letters are too few to count as a match.
        QTest::newRow("shorter side under three letters")
            << u"Foo-Installer-2.1.dmg"_s << 10 << QStringList { u"fo"_s } << false;
        // A match works with the longer name on either side: "foo" begins "foobar". The empty name
        // beside it must not disturb the search.
        QTest::newRow("application name longer")
            << u"Foo-1.0.deb"_s << 10 << QStringList { u""_s, u"foobar"_s } << true;
        QTest::newRow("no application") << u"Foo-1.0.deb"_s << 10 << QStringList {} << false;
        QTest::newRow("older than 30 days") << u"Bar.rpm"_s << 31 << QStringList {} << true;
        // The file's date equals the cutoff here. The limit is strict, so 30 days is not yet old
        // while 31 is.
        QTest::newRow("exactly 30 days") << u"Bar.rpm"_s << 30 << QStringList {} << false;
        QTest::newRow("no dates: name alone")
            << u"Foo.dmg"_s << -1 << QStringList { u"foo"_s } << true;
        QTest::newRow("no dates, no match")
            << u"Foo.dmg"_s << -1 << QStringList { u"bar"_s } << false;
    }

    void installerRule()
    {
        QFETCH(QString, name);
        QFETCH(int, addedDaysAgo);
        QFETCH(QStringList, apps);
        QFETCH(bool, qualifies);
        // A negative age becomes no date, which leaves the name as the one way to qualify.
        const auto date = addedDaysAgo < 0 ? std::nullopt : std::optional(daysBack(addedDaysAgo));
        // The same date fills both date fields given here, so a row does not depend on which of
        // them the rule prefers.
        const FileItem file(std::nullopt, 1, u"local"_s, u"/d/"_s + name, 1, 10, std::nullopt, date,
            date, std::nullopt, false, false, false, 0);
        QCOMPARE(CleanupScanner::isOldOrUsedInstaller(file, daysBack(30), apps), qualifies);
    }

    // Each fixture adds one name or tests one reason to leave a name out; the final comparison
    // also fixes the order of the names.
    void installedNamesFromDesktopEntriesAndAppImages()
    {
        // Of three names in this entry the unlocalized one in the main group counts: not the
        // German one, nor that of the action group. "Tool 2" then normalizes to "tool".
        m_home->write(u"system-entries/b.desktop"_s,
            "[Desktop Entry]\nType=Application\nName[de]=Werkzeug\nName=Tool 2\n"
            "[Desktop Action new]\nName=Other\n");
        // Written after b.desktop but expected before it, so the order of writing does not decide
        // the result.
        m_home->write(u"system-entries/a.desktop"_s, "[Desktop Entry]\nName=Alpha Setup\n");
        // An entry marked as hidden is left out, although it has a name.
        m_home->write(
            u"system-entries/gone.desktop"_s, "[Desktop Entry]\nName=Gone\nHidden=true\n");
        // Valid content under another suffix: only the file name keeps it out.
        m_home->write(u"system-entries/notes.txt"_s, "[Desktop Entry]\nName=Notes\n");
        m_home->write(u"user-entries/c.desktop"_s, "[Desktop Entry]\nName=Gamma\n");
        // An AppImage gives its name by its file name, here "zeta" once version and architecture
        // are gone. The content is not a real program.
        m_home->write(u"Applications/Zeta-1.2-x86_64.AppImage"_s, "x");
        QCOMPARE(scanner().installedAppNames(),
            (QStringList { u"alpha"_s, u"tool"_s, u"gamma"_s, u"zeta"_s }));
    }

    // A kind without files still has its card, with zeros and no samples, at the same position as
    // in allCases(). Code that indexes cards by kind depends on this.
    void sevenCardsOnAnEmptyIndex()
    {
        const QList<CleanupCard> cards = scanner().cards();
        QCOMPARE(cards.size(), 7);
        for (int i = 0; i < 7; ++i) {
            QCOMPARE(cards[i].kind, CleanupKind::allCases()[i]);
            QCOMPARE(cards[i].count, 0);
            QCOMPARE(cards[i].bytes, 0);
            QVERIFY(cards[i].sampleIDs.isEmpty());
        }
    }

    // Puts qualifying records beside near misses for all seven kinds in one index, so a rule that
    // reaches too far shows up in another kind's card.
    void cardsOnAFixtureIndex()
    {
        // Duplicates: three copies and two copies, real files.
        const QByteArray three(3000, 'a'), two(5000, 'b');
        // Duplicates need real content on disk, unlike the records from add(), which have no file
        // behind them.
        for (const QString &name : { u"Documents/a1"_s, u"Documents/a2"_s, u"Documents/a3"_s })
            m_home->write(name, three);
        for (const QString &name : { u"Documents/b1"_s, u"Documents/b2"_s })
            m_home->write(name, two);
        for (const QString &name : { u"Documents/a1"_s, u"Documents/a2"_s, u"Documents/a3"_s,
                 u"Documents/b1"_s, u"Documents/b2"_s })
            m_db->upsert({ recordOf(m_home->path(name), m_root) });
        // Makes "foo" an installed name, which is what lets the 10-day-old Foo installer below
        // qualify.
        m_home->write(u"system-entries/foo.desktop"_s, "[Desktop Entry]\nName=Foo\n");

        const qint64 forgotten = add(u"Downloads/old.pdf"_s, 1001, daysBack(100));
        const qint64 deep = add(u"Downloads/a/b/deep.tar"_s, 3001, daysBack(200));
        // A sibling folder whose name begins like Downloads; its old file must not count as a
        // download.
        add(u"Downloads2/x.pdf"_s, 1002, daysBack(100));
        add(u"Downloads/recent.pdf"_s, 1003, daysBack(10));
        // Added long ago but opened 5 days ago: the recent use keeps it from being forgotten.
        add(u"Downloads/opened.pdf"_s, 1004, daysBack(200), daysBack(5));
        const qint64 usedInstaller = add(u"Downloads/Foo-Installer-2.1.dmg"_s, 2001, daysBack(10));
        // Two zip files of the same age, over 30 days: the one named like a setup is expected
        // among the installers, photos.zip is not.
        const qint64 oldInstaller = add(u"Downloads/setup-tools.zip"_s, 4001, daysBack(40));
        add(u"Downloads/photos.zip"_s, 4002, daysBack(40));
        // A package by its suffix, but 10 days old and without an installed "bar", so neither way
        // of qualifying applies.
        add(u"Downloads/Bar-2.0.deb"_s, 4003, daysBack(10));
        const qint64 screenshot = add(u"Pictures/Screenshot_1.png"_s, 1005, daysBack(61), {}, true);
        // Exactly 60 days is not older than 60 days; the screenshot above, at 61, is.
        add(u"Pictures/Screenshot_2.png"_s, 1006, daysBack(60), {}, true);
        const qint64 video = add(u"Movies/big.mp4"_s, 500000001, daysBack(300));
        // One byte less than the video above: exactly 500,000,000 bytes stays out.
        add(u"Movies/edge.mp4"_s, 500000000, daysBack(300));
        // Exactly 1,000,000,000 bytes is expected in, so this limit includes its own value, unlike
        // that of the videos.
        const qint64 large = add(u"huge.iso"_s, 1000000000, daysBack(1));
        // Twice as large, yet expected on no card: an AppImage is not offered as a large file.
        add(u"huge.appimage"_s, 2000000000, daysBack(1));
        const qint64 unused
            = add(u"Applications/Tool.AppImage"_s, 7001, daysBack(400), daysBack(215));
        // Without an opened date there is no proof of disuse, so a file added 400 days ago is
        // still not offered.
        add(u"Applications/Never.AppImage"_s, 7002, daysBack(400));

        const CleanupScanner s = scanner();
        const QList<CleanupCard> cards = s.cards();
        // Samples run from larger to smaller: deep at 3001 bytes before forgotten at 1001.
        // Duplicates free 2 × 3000 + 5000 = 11000 bytes, one copy of each group being kept; their
        // samples stay empty here because the test does not fix which copy that is.
        const QList<CleanupCard> expected = {
            { CleanupKind::duplicates, 3, 2 * 3000 + 5000, {} },
            { CleanupKind::oldInstallers, 2, 4001 + 2001, { oldInstaller, usedInstaller } },
            { CleanupKind::forgottenDownloads, 2, 1001 + 3001, { deep, forgotten } },
            { CleanupKind::oldScreenshots, 1, 1005, { screenshot } },
            { CleanupKind::bigOldVideos, 1, 500000001, { video } },
            { CleanupKind::unusedApps, 1, 7001, { unused } },
            { CleanupKind::largeFiles, 1, 1000000000, { large } },
        };
        QCOMPARE(cards.size(), 7);
        // Starts at 1: the duplicates card is checked field by field below.
        for (int i = 1; i < 7; ++i)
            QCOMPARE(cards[i], expected[i]);
        QCOMPARE(cards[0].count, 3);
        QCOMPARE(cards[0].bytes, expected[0].bytes);
        QCOMPARE(cards[0].sampleIDs.size(), 3);

        // The duplicates kind offers extra copies only: each group keeps one file.
        const QList<FileItem> extras = s.files(CleanupKind::duplicates);
        QSet<QString> offered;
        for (const FileItem &file : extras)
            offered.insert(file.name);
        QCOMPARE(offered.size(), 3);
        // Three names are offered in all, so with one "a" and one "b" missing they must be two of
        // "a" and one of "b".
        QVERIFY(
            !offered.contains(u"a1"_s) || !offered.contains(u"a2"_s) || !offered.contains(u"a3"_s));
        QVERIFY(!offered.contains(u"b1"_s) || !offered.contains(u"b2"_s));
    }

    // The scan's duplicates card, made while the search goes on, is the card of the
    // copies the kind lists: its count, what it frees and its samples, the four largest
    // in the list's order (the group that frees more first) among copies of one size.
    void duplicatesCardIsTheListedCopiesCard()
    {
        const QList<std::pair<QString, QByteArray>> groups = {
            // Four copies: frees 9000. Recorded first, so found after the group of "a"
            // (the files of a size are read newest record first).
            { u"c"_s, QByteArray(3000, 'c') },
            { u"a"_s, QByteArray(3000, 'a') }, // three copies of the same size: frees 6000
            { u"b"_s, QByteArray(5000, 'b') }, // two copies: frees 5000
        };
        // Copies per group, in the order of the groups above. One copy stays, so they free 3 ×
        // 3000, 2 × 3000 and 1 × 5000 bytes.
        const QList<int> copies = { 4, 3, 2 };
        for (qsizetype g = 0; g < groups.size(); ++g) {
            for (int i = 1; i <= copies[g]; ++i) {
                const QString name = u"Documents/%1%2"_s.arg(groups[g].first).arg(i);
                m_home->write(name, groups[g].second);
                m_db->upsert({ recordOf(m_home->path(name), m_root) });
            }
        }
        const CleanupScanner s = scanner();
        const QList<FileItem> listed = s.files(CleanupKind::duplicates);
        // 3 + 2 + 1 extra copies.
        QCOMPARE(listed.size(), 6);
        QList<FileItem> bySize = listed;
        // The sort has to be stable: among copies of 3000 bytes the listed order must survive, as
        // it decides which of them become samples. The result is one "b", three "c", then two "a".
        std::stable_sort(bySize.begin(), bySize.end(), [](const FileItem &a, const FileItem &b) {
            return a.reclaimableSize() > b.reclaimableSize();
        });
        QList<qint64> samples;
        for (qsizetype i = 0; i < 4; ++i)
            samples.append(bySize[i].id.value_or(0));

        const CleanupScanner::Scan scan = s.scan();
        const CleanupCard &card = scan.cards[0];
        QCOMPARE(card.kind, CleanupKind(CleanupKind::duplicates));
        QCOMPARE(card.count, 6);
        QCOMPARE(card.bytes, 5000 + 3 * 3000 + 2 * 3000);
        QCOMPARE(card.sampleIDs, samples);
        // No other kind holds a file in this index, so the total of the scan is that of the one
        // card.
        QCOMPARE(scan.bytes, card.bytes);
        // The copy of "b", then three of "c": none of "a", whose group frees less.
        for (qsizetype i = 0; i < 4; ++i)
            QVERIFY(!bySize[i].name.startsWith(u'a'));
    }

    // A file that fits several kinds is on each of their cards, but what the cards free
    // together counts it once.
    void aFileOfSeveralKindsCountsOnceTogether()
    {
        // Forgotten download, old screenshot and large file.
        add(u"Downloads/Screenshot_big.png"_s, 1'500'000'000, daysBack(100), {}, true);
        // Forgotten download, big old video and large file.
        add(u"Downloads/film.mp4"_s, 2'000'000'000, daysBack(300));
        add(u"Pictures/Screenshot_1.png"_s, 1005, daysBack(61), {}, true);
        // Fits no kind, so it must show up in neither sum.
        add(u"Documents/notes.txt"_s, 10, daysBack(1));

        const CleanupScanner::Scan scan = scanner().scan();
        // Both ways to the cards must give the same result on overlapping kinds as well.
        QCOMPARE(scan.cards, scanner().cards());
        qint64 sum = 0;
        for (const CleanupCard &card : scan.cards)
            sum += card.bytes;
        // Each big file is on three cards: 4,500,000,000 + 6,000,000,000 + 1005 bytes.
        QCOMPARE(sum, 3 * 1'500'000'000LL + 3 * 2'000'000'000LL + 1005);
        // Counted once each, the same files come to 3,500,001,005 bytes.
        QCOMPARE(scan.bytes, 1'500'000'000LL + 2'000'000'000LL + 1005);
    }

    // Samples are the four largest by reclaimable size; equal sizes keep the kind's order.
    void samplesAreTheLargestFourInAStableOrder()
    {
        QList<qint64> ids;
        // Two equal sizes in the middle test the tie; ages run from 100 down to 96 days, so all
        // five are old enough.
        const QList<qint64> sizes = { 10, 30, 30, 5, 40 };
        for (int i = 0; i < sizes.size(); ++i)
            ids.append(
                add(u"Pictures/Screenshot_%1.png"_s.arg(i), sizes[i], daysBack(100 - i), {}, true));
        // Indexing by the kind's value works because the cards come in the order of the kinds.
        const CleanupCard card = scanner().cards()[int(CleanupKind::oldScreenshots)];
        QCOMPARE(card.count, 5);
        QCOMPARE(card.bytes, 115);
        // 40, then the two of 30 in the order they were added, then 10. The file of 5 bytes is
        // counted in the card but is not a sample.
        QCOMPARE(card.sampleIDs, (QList<qint64> { ids[4], ids[1], ids[2], ids[0] }));
    }

    // A folder's range holds names of any character, supplementary ones included,
    // and nothing from a sibling whose name merely starts the same.
    void folderRangesHoldEveryCharacter()
    {
        // Characters beyond the BMP sort after the rest in UTF-8, so a range that ended at the
        // last BMP character would lose this file.
        const qint64 download = add(u"Downloads/\U0001F600 old.pdf"_s, 1001, daysBack(100));
        const qint64 app
            = add(u"Applications/\U0001F600Tool.AppImage"_s, 7001, daysBack(400), daysBack(215));
        // Here the emoji belongs to the folder's own name: without a slash right after "Downloads"
        // the path lies outside that folder.
        add(u"Downloads\U0001F600/x.pdf"_s, 1002, daysBack(100));
        add(u"Applications\U0001F600/y.AppImage"_s, 7002, daysBack(400), daysBack(215));
        const CleanupScanner s = scanner();
        QCOMPARE(ids(s.files(CleanupKind::forgottenDownloads)), QList<qint64> { download });
        QCOMPARE(ids(s.files(CleanupKind::unusedApps)), QList<qint64> { app });
    }

    // With the table gone, both ways of reading must throw. Empty cards would look just like a
    // home with nothing to clean up.
    void aFailingQueryThrows()
    {
        m_db->writer().write([](SqlConnection &c) { c.execute(u"DROP TABLE files"_s); });
        QVERIFY_THROWS_EXCEPTION(Error, scanner().cards());
        QVERIFY_THROWS_EXCEPTION(Error, scanner().files(CleanupKind::largeFiles));
    }
};

// Nothing here draws or needs a window system, so the application object without a GUI is enough.
QTEST_GUILESS_MAIN(TestCleanupScanner)
#include "tst_cleanupscanner.moc"
