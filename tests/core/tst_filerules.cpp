/*
 * Checks two pure decisions on files: whether a path may be touched, and which of several
 * duplicates is kept. Path rows pass a path and the granted roots, with a fixed home, data folder
 * and trash list, to SafetyPolicy::check, and the outcome is compared as a name. Keeper rows build
 * FileItem values and compare the item chosen by KeeperRule::keeper under a list of rules. Where
 * rules tie, the expected winner comes from path order, so the paths in a row are part of its
 * meaning.
 */
#include "FolbyCore/Error.h"
#include "FolbyCore/FileItem.h"
#include "FolbyCore/KeeperRule.h"
#include "FolbyCore/SafetyPolicy.h"
#include "tests/support/FileFixture.h"

#include <QtTest>

using namespace folby;
using namespace Qt::StringLiterals;

namespace {
// The rows spell this path out instead of building on it, so a change here has to be repeated in
// them and in kDataDir.
const QString kHome = u"/home/x"_s;
const QString kDataDir = u"/home/x/.local/share/app.folby.Folby"_s;
// The home trash where XDG_DATA_HOME lies outside the hidden folders of the home.
const QStringList kTrashes { u"/data/xdg/Trash"_s };

// Turns the result into text so that a failing row prints a readable name. An empty optional means
// no refusal and becomes "allowed". A value without a case ends in a null string, which matches no
// expected name in the table, so a newly added refusal needs a case here.
QString refusalName(std::optional<SafetyPolicy::Refusal> refusal)
{
    if (!refusal)
        return u"allowed"_s;
    switch (refusal->value()) {
    case SafetyPolicy::Refusal::systemLocation:
        return u"systemLocation"_s;
    case SafetyPolicy::Refusal::insidePackage:
        return u"insidePackage"_s;
    case SafetyPolicy::Refusal::protectedLibrary:
        return u"protectedLibrary"_s;
    case SafetyPolicy::Refusal::userLibrary:
        return u"userLibrary"_s;
    case SafetyPolicy::Refusal::outsideScope:
        return u"outsideScope"_s;
    case SafetyPolicy::Refusal::folbyData:
        return u"folbyData"_s;
    case SafetyPolicy::Refusal::trashFolder:
        return u"trashFolder"_s;
    }
    return QString();
}

// Builds an item in which just the path, dimensions and dates vary, so a keeper row can differ in
// exactly the property its rule looks at. The creation date is assigned even when it is empty, so
// an item built without one really has none.
FileItem file(const QString &path, std::optional<qint64> width = {},
    std::optional<qint64> height = {}, std::optional<QDateTime> created = {},
    std::optional<QDateTime> modified = {})
{
    FileItem item = test::makeFile(1, path, 10, modified);
    item.createdAt = created;
    item.width = width;
    item.height = height;
    return item;
}

// Noon on 1 June in UTC, so the order of two dates depends on the year alone and not on the zone
// of the machine.
QDateTime year(int y) { return QDateTime(QDate(y, 6, 1), QTime(12, 0), Qt::UTC); }
} // namespace

// Qt Test runs each private slot as a test and calls the slot of the same name ending in _data
// first to fill its rows. The two must keep matching names, and column names must match the QFETCH
// and QTEST names.
class TestFileRules : public QObject
{
    Q_OBJECT
private slots:
    void safety_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("roots");
        QTest::addColumn<QString>("expected");
        // With no roots granted, a path that no other rule catches ends as outsideScope. Rows that
        // use this list and expect something else therefore show which rules come before the scope
        // check.
        const QStringList none;
        const QStringList home { kHome };
        const QStringList downloads { u"/home/x/Downloads"_s };
        // System folders, and what lifts the rule.
        QTest::newRow("root") << u"/"_s << QStringList { u"/"_s } << u"systemLocation"_s;
        // The root "/" covers every absolute path, so a refusal here must come from the system
        // rule and cannot be mistaken for outsideScope.
        QTest::newRow("usr") << u"/usr/local/bin/x"_s << QStringList { u"/"_s }
                             << u"systemLocation"_s;
        QTest::newRow("etc") << u"/etc/hosts"_s << QStringList { u"/"_s } << u"systemLocation"_s;
        // No root covers this path, yet the answer is systemLocation, so the system rule is
        // decided before the scope.
        QTest::newRow("lib64") << u"/lib64/ld.so"_s << none << u"systemLocation"_s;
        // Granting /var itself as a root does not lift the system rule for what lies in it.
        QTest::newRow("var") << u"/var/log/syslog"_s << QStringList { u"/var"_s }
                             << u"systemLocation"_s;
        QTest::newRow("run") << u"/run/user/1000/x"_s << QStringList { u"/run"_s }
                             << u"systemLocation"_s;
        QTest::newRow("dotdot escapes nothing")
            << u"/../etc/passwd"_s << QStringList { u"/"_s } << u"systemLocation"_s;
        // The folder itself counts as well as its content. A test for the prefix "/etc/" alone
        // would let "/etc" through, which is why the bare folders have rows of their own.
        QTest::newRow("etc itself") << u"/etc"_s << QStringList { u"/"_s } << u"systemLocation"_s;
        QTest::newRow("usr itself") << u"/usr"_s << QStringList { u"/"_s } << u"systemLocation"_s;
        QTest::newRow("var itself")
            << u"/var"_s << QStringList { u"/var"_s } << u"systemLocation"_s;
        QTest::newRow("boot itself, trailing slash")
            << u"/boot/"_s << QStringList { u"/"_s } << u"systemLocation"_s;
        // The path starts with the letters "/etc", but the next character is not a slash, so it is
        // a different folder. Matching has to go by whole path components.
        QTest::newRow("etc sibling name")
            << u"/etcetera/a"_s << QStringList { u"/"_s } << u"allowed"_s;
        QTest::newRow("tmp itself") << u"/tmp"_s << QStringList { u"/tmp"_s } << u"allowed"_s;
        // The exception for removable media covers what lies below /run/media, as in the row for
        // the USB folder further down, but not the folder itself.
        QTest::newRow("removable media folder itself")
            << u"/run/media"_s << QStringList { u"/"_s } << u"systemLocation"_s;
        // Going up from the root stays at the root, so this is the same case as "/".
        QTest::newRow("dotdot above root")
            << u"/.."_s << QStringList { u"/"_s } << u"systemLocation"_s;
        // The temporary folders are exempt from the system rule but still need a root: without one
        // the answer is outsideScope, with one the path is allowed.
        QTest::newRow("tmp outside roots") << u"/tmp/a.txt"_s << none << u"outsideScope"_s;
        QTest::newRow("tmp in a root")
            << u"/tmp/fx/a.txt"_s << QStringList { u"/tmp/fx"_s } << u"allowed"_s;
        QTest::newRow("var tmp in a root")
            << u"/var/tmp/fx/a"_s << QStringList { u"/var/tmp/fx"_s } << u"allowed"_s;
        QTest::newRow("dev shm") << u"/dev/shm/a"_s << none << u"outsideScope"_s;
        QTest::newRow("removable media")
            << u"/run/media/x/USB/a.jpg"_s << QStringList { u"/run/media/x/USB"_s } << u"allowed"_s;
        // Folby's own data comes before the library rules.
        QTest::newRow("data dir") << kDataDir << home << u"folbyData"_s;
        // The data folder lies in .local, a hidden folder of the home, so this path also meets the
        // userLibrary rule. The expected name depends on the data rule being asked first.
        QTest::newRow("inside data dir") << kDataDir + u"/Folby.sqlite"_s << home << u"folbyData"_s;
        // Appending "2/x" gives a folder named app.folby.Folby2, which merely shares the prefix.
        // It falls through to the rule for hidden folders.
        QTest::newRow("data dir sibling") << kDataDir + u"2/x"_s << home << u"userLibrary"_s;
        // Packages and libraries on the way.
        QTest::newRow("photo library content")
            << u"/home/x/Pictures/Photos Library.photoslibrary/masters/a.jpg"_s << home
            << u"protectedLibrary"_s;
        // A library is refused as a whole, unlike an ordinary package, which is allowed itself and
        // closed only inside (see "app itself").
        QTest::newRow("photo library itself")
            << u"/home/x/Pictures/Photos Library.photoslibrary"_s << home << u"protectedLibrary"_s;
        // Both rules fit, since the file is in a bundle and in a library. The library must win
        // although the bundle is the nearer folder.
        QTest::newRow("bundle inside library")
            << u"/home/x/P.photoslibrary/x.bundle/a"_s << home << u"protectedLibrary"_s;
        QTest::newRow("inside app") << u"/home/x/Downloads/Tool.app/Contents/Info.plist"_s
                                    << downloads << u"insidePackage"_s;
        QTest::newRow("app itself") << u"/home/x/Downloads/Tool.app"_s << downloads << u"allowed"_s;
        // Extensions are matched without regard to case, so "Tool.APP" closes its content just as
        // "Tool.app" does.
        QTest::newRow("inside package, caps")
            << u"/home/x/Downloads/Tool.APP/x"_s << downloads << u"insidePackage"_s;
        // The hidden configuration folders of the home folder.
        QTest::newRow("config") << u"/home/x/.config/app/settings.ini"_s << home
                                << u"userLibrary"_s;
        // The path has to be normalised before the rules are applied: it becomes /home/x/.cache/y,
        // while the raw text seems to lie in Documents.
        QTest::newRow("dotdot into config")
            << u"/home/x/Documents/../.cache/y"_s << home << u"userLibrary"_s;
        // Mail folders lie within hidden folders, so they fit userLibrary too. The more specific
        // protectedLibrary has to be tested first.
        QTest::newRow("thunderbird")
            << u"/home/x/.thunderbird/abc.default/Mail/Inbox"_s << home << u"protectedLibrary"_s;
        QTest::newRow("evolution mail")
            << u"/home/x/.local/share/evolution/mail/local/a"_s << home << u"protectedLibrary"_s;
        // Only a hidden folder directly in the home counts for userLibrary; one further down is
        // ordinary user content.
        QTest::newRow("hidden below a folder")
            << u"/home/x/Documents/.notes/a.txt"_s << home << u"allowed"_s;
        // Trash folders, in a root or not, and what merely looks like one.
        const QStringList usb { u"/media/x/USB"_s };
        // The volume is a granted root here, so the refusal shows that a root does not open the
        // trash folder in it.
        QTest::newRow("volume trash files")
            << u"/media/x/USB/.Trash-1000/files"_s << usb << u"trashFolder"_s;
        QTest::newRow("volume trash itself")
            << u"/media/x/USB/.Trash-1000"_s << usb << u"trashFolder"_s;
        QTest::newRow("in a volume trash")
            << u"/media/x/USB/.Trash-1000/info/a.jpg.trashinfo"_s << usb << u"trashFolder"_s;
        QTest::newRow("shared volume trash")
            << u"/media/x/USB/.Trash/1000/files"_s << usb << u"trashFolder"_s;
        QTest::newRow("volume trash in another case")
            << u"/media/x/USB/.TRASH-1000/files"_s << usb << u"trashFolder"_s;
        QTest::newRow("shared volume trash in another case")
            << u"/media/x/USB/.trash/1000"_s << usb << u"trashFolder"_s;
        QTest::newRow("removable media trash")
            << u"/run/media/x/USB/.Trash-1000/files"_s << QStringList { u"/run/media/x/USB"_s }
            << u"trashFolder"_s;
        QTest::newRow("volume trash, dotdot")
            << u"/media/x/USB/a/../.Trash-1000/files/"_s << usb << u"trashFolder"_s;
        // This path is not in kTrashes, so the usual home trash is recognised without being
        // listed. It also lies in .local, so the trash rule must come before the one for hidden
        // folders.
        QTest::newRow("home trash")
            << u"/home/x/.local/share/Trash/files"_s << home << u"trashFolder"_s;
        // Recognised through kTrashes, and without any root, so the trash rule also comes before
        // the scope check.
        QTest::newRow("home trash outside hidden folders")
            << u"/data/xdg/Trash/files"_s << none << u"trashFolder"_s;
        QTest::newRow("home trash itself, in a root")
            << u"/data/xdg/Trash"_s << QStringList { u"/data"_s } << u"trashFolder"_s;
        // The package rule comes before the trash rule: a file inside an app that lies in the
        // trash is reported as insidePackage.
        QTest::newRow("package in a trash")
            << u"/media/x/USB/.Trash-1000/files/Tool.app/x"_s << usb << u"insidePackage"_s;
        QTest::newRow("home trash sibling")
            << u"/data/xdg/Trashcan/a"_s << QStringList { u"/data"_s } << u"allowed"_s;
        // The part after ".Trash-" matters: "1000" makes a trash folder, whereas "me" here and the
        // empty suffix in the next row do not.
        QTest::newRow("trash-like name") << u"/media/x/USB/.Trash-me/a"_s << usb << u"allowed"_s;
        QTest::newRow("trash prefix alone") << u"/media/x/USB/.Trash-/a"_s << usb << u"allowed"_s;
        QTest::newRow("visible Trash folder") << u"/media/x/USB/Trash/a"_s << usb << u"allowed"_s;
        // Roots.
        QTest::newRow("root without slash")
            << u"/home/x/Downloads/a.pdf"_s << downloads << u"allowed"_s;
        QTest::newRow("root with slash") << u"/home/x/Downloads/a.pdf"_s
                                         << QStringList { u"/home/x/Downloads/"_s } << u"allowed"_s;
        QTest::newRow("root folder itself") << u"/home/x/Downloads"_s << downloads << u"allowed"_s;
        QTest::newRow("root folder itself, slash root")
            << u"/home/x/Downloads/"_s << QStringList { u"/home/x/Downloads/"_s } << u"allowed"_s;
        // "/home/x/Doc" is a text prefix of "/home/x/Documents" but not its parent, so the root
        // does not cover the file.
        QTest::newRow("prefix is not a root")
            << u"/home/x/Documents/a.txt"_s << QStringList { u"/home/x/Doc"_s }
            << u"outsideScope"_s;
        QTest::newRow("second root")
            << u"/srv2/a"_s << QStringList { u"/a"_s, u"/srv2"_s } << u"allowed"_s;
        // Single-file applications.
        QTest::newRow("appimage") << u"/home/x/Applications/Tool.AppImage"_s << none
                                  << u"allowed"_s;
        // No roots are granted in this row or the one before. An AppImage in the Applications
        // folder is allowed all the same, while another file beside it still needs a root.
        QTest::newRow("applications readme")
            << u"/home/x/Applications/readme.txt"_s << none << u"outsideScope"_s;
        // Canonical equivalence: a decomposed root covers a precomposed path.
        QTest::newRow("nfc") << u"/home/x/Caf\u00e9/a.txt"_s
                             << QStringList { u"/home/x/Cafe\u0301"_s } << u"allowed"_s;
    }
    void safety()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, roots);
        // QTEST fetches the "expected" column itself, so that column has no QFETCH above.
        QTEST(refusalName(SafetyPolicy::check(path, roots, kHome, kDataDir, kTrashes)), "expected");
    }

    void refusalTexts()
    {
        using R = SafetyPolicy::Refusal;
        QCOMPARE(R(R::systemLocation).reason(), u"It's part of the system."_s);
        QCOMPARE(R(R::insidePackage).reason(), u"It's inside an app or package."_s);
        QCOMPARE(
            R(R::protectedLibrary).reason(), u"It belongs to the Photos, Mail or Music library."_s);
        QCOMPARE(R(R::userLibrary).reason(), u"It's in your Library folder."_s);
        QCOMPARE(R(R::outsideScope).reason(), u"It's outside the folders Folby can see."_s);
        QCOMPARE(R(R::folbyData).reason(), u"It's Folby's own data."_s);
        QCOMPARE(R(R::trashFolder).reason(), u"It's in the Trash."_s);
        // Each library extension is also a package extension, so a library meets both rules and
        // the library rule must be asked first. The size is pinned so that adding or removing an
        // extension also means a change here.
        QVERIFY(SafetyPolicy::packageExtensions().contains(SafetyPolicy::libraryExtensions()));
        QCOMPARE(SafetyPolicy::packageExtensions().size(), 19);
    }

    void cleanName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("clean");
        // These names end, before the extension, in a copy marker: "copy", a number in
        // parentheses, or a number after a space. "Budget 2024.xlsx" therefore counts as unclean
        // too. Case is ignored, digits of other scripts count, and a trailing dot with no
        // extension does not hide the marker.
        for (const char *n : { "report copy.pdf", "report copy 2.pdf", "report (1).pdf",
                 "report(3).pdf", "Report 2.pdf", "Budget 2024.xlsx", "REPORT COPY.PDF",
                 "scan \u0661\u0662.pdf", "report copy.", "report copy 2." })
            QTest::newRow(n) << QString::fromUtf8(n) << false;
        // Here the marker is not set off by a space, as in "photocopy", or does not stand at the
        // end, as in "report (1) final".
        for (const char *n : { "report_v2.pdf", "photocopy.pdf", "copy of report.pdf",
                 "report (1) final.pdf", "v2.pdf" })
            QTest::newRow(n) << QString::fromUtf8(n) << true;
    }
    void cleanName()
    {
        QFETCH(QString, name);
        QFETCH(bool, clean);
        // The rule alone between a clean reference and the named file.
        const FileItem reference = file(u"/z/zzz-reference.pdf"_s);
        // The path /a/ sorts before /z/, so this file wins any tie with the reference. With
        // "report_v2.pdf" both names are clean and it is kept; with "report copy.pdf" the rule
        // decides first and the reference is kept.
        const FileItem named = file(u"/a/"_s + name);
        const auto kept
            = KeeperRule::keeper({ reference, named }, { KeeperRule::cleanName }, u"/home/me"_s);
        QCOMPARE(kept->path, clean ? named.path : reference.path);
    }

    void keeper_data()
    {
        QTest::addColumn<QList<FileItem>>("files");
        QTest::addColumn<QList<KeeperRule>>("rules");
        QTest::addColumn<int>("expected"); // index into files
        // Must equal the home that keeper() passes, or the folder rows would no longer lie under
        // the home.
        const QString h = u"/home/me"_s;
        const QList<KeeperRule> folder { KeeperRule::preferredFolder };
        QTest::newRow("one file") << QList<FileItem> { file(h + u"/Downloads/a.jpg"_s) } << folder
                                  << 0;
        // The whole path is compared, not the file name: /a/z.jpg comes before /b/a.jpg.
        QTest::newRow("no rules: path order")
            << QList<FileItem> { file(u"/b/a.jpg"_s), file(u"/a/z.jpg"_s) } << QList<KeeperRule> {}
            << 1;
        // Path order alone would pick Downloads, so this result can only come from the folder
        // rule.
        QTest::newRow("pictures over downloads")
            << QList<FileItem> { file(h + u"/Downloads/a.jpg"_s), file(h + u"/Pictures/a.jpg"_s) }
            << folder << 1;
        QTest::newRow("desktop over downloads")
            << QList<FileItem> { file(h + u"/Downloads/a.jpg"_s), file(h + u"/Desktop/a.jpg"_s) }
            << folder << 1;
        // Neither folder outranks the other, so path order decides and Documents comes before
        // Pictures.
        QTest::newRow("pictures and documents tie")
            << QList<FileItem> { file(h + u"/Pictures/a.jpg"_s), file(h + u"/Documents/a.jpg"_s) }
            << folder << 1;
        QTest::newRow("Documents2 is no Documents")
            << QList<FileItem> { file(h + u"/Documents2/a.jpg"_s), file(h + u"/Documents/a.jpg"_s) }
            << folder << 1;
        QTest::newRow("Documents2 beats Downloads")
            << QList<FileItem> { file(h + u"/Downloads/a.jpg"_s), file(h + u"/Documents2/a.jpg"_s) }
            << folder << 1;
        // 4032 × 3024 is 12,192,768 pixels against 2,073,600, which outweighs the earlier path of
        // /a.
        QTest::newRow("highest resolution")
            << QList<FileItem> { file(u"/a"_s, 1920, 1080), file(u"/b"_s, 4032, 3024) }
            << QList<KeeperRule> { KeeperRule::highestResolution } << 1;
        QTest::newRow("no dimensions tie")
            << QList<FileItem> { file(u"/b"_s), file(u"/a"_s, 100) }
            << QList<KeeperRule> { KeeperRule::highestResolution } << 1;
        // The second file has 40,000 pixels against 10,000. The folder rule would prefer Pictures,
        // but it is not reached because the first rule already separates the files.
        QTest::newRow("first differing rule decides")
            << QList<FileItem> { file(h + u"/Pictures/a.jpg"_s, 100, 100),
                   file(h + u"/Downloads/a.jpg"_s, 200, 200) }
            << QList<KeeperRule> { KeeperRule::highestResolution, KeeperRule::preferredFolder }
            << 1;
        QTest::newRow("oldest created") << QList<FileItem> { file(u"/a"_s, {}, {}, year(2021)),
            file(u"/b"_s, {}, {}, year(2019)) }
                                        << QList<KeeperRule> { KeeperRule::oldest } << 1;
        // The second file has no creation date, so its modification date of 2020 is compared with
        // the other's creation date of 2021.
        QTest::newRow("modified stands in") << QList<FileItem> { file(u"/a"_s, {}, {}, year(2021)),
            file(u"/b"_s, {}, {}, {}, year(2020)) }
                                            << QList<KeeperRule> { KeeperRule::oldest } << 1;
        // The undated file would win on path order, so a missing date must rank behind any real
        // one.
        QTest::newRow("undated never wins")
            << QList<FileItem> { file(u"/b"_s, {}, {}, year(2021)), file(u"/a"_s) }
            << QList<KeeperRule> { KeeperRule::oldest } << 0;
        QTest::newRow("later rules only on ties")
            << QList<FileItem> { file(u"/a/report copy.pdf"_s, {}, {}, year(2019)),
                   file(u"/b/report.pdf"_s, {}, {}, year(2021)) }
            << QList<KeeperRule> { KeeperRule::oldest, KeeperRule::cleanName } << 0;
        // Above U+FFFF, UTF-16 order and scalar order differ: U+FF5E sorts before U+1F600.
        QTest::newRow("scalar order")
            << QList<FileItem> { file(u"/a/\U0001F600"_s), file(u"/a/\uFF5E"_s) }
            << QList<KeeperRule> {} << 1;
        QTest::newRow("prefix sorts first")
            << QList<FileItem> { file(u"/a/bc"_s), file(u"/a/b"_s) } << QList<KeeperRule> {} << 1;
        // Path and name are equal, so only the position in the list is left to decide. The widths
        // differ so that the comparison can tell the two items apart.
        QTest::newRow("same path: earliest")
            << QList<FileItem> { file(u"/a/b"_s, 1, 1), file(u"/a/b"_s, 2, 1) }
            << QList<KeeperRule> { KeeperRule::cleanName } << 0;
    }
    void keeper()
    {
        QFETCH(QList<FileItem>, files);
        QFETCH(QList<KeeperRule>, rules);
        QFETCH(int, expected);
        const auto kept = KeeperRule::keeper(files, rules, u"/home/me"_s);
        QVERIFY(kept);
        QCOMPARE(*kept, files.at(expected));
        // Apart from exact ties the input order does not matter.
        QList<FileItem> reversed(files.crbegin(), files.crend());
        // The same-path row is left out because its winner depends on the order of the list. For
        // the others, the path is compared with the expected file of the original order.
        if (files.size() == 2 && files.at(0).path != files.at(1).path)
            QCOMPARE(
                KeeperRule::keeper(reversed, rules, u"/home/me"_s)->path, files.at(expected).path);
    }

    // The preferred folders are found whichever way the path composes its characters.
    void preferredFolderUnderCanonicalEquivalence()
    {
        const QString home = u"/home/Jos\u00e9"_s;
        const FileItem decomposed = file(u"/home/Jose\u0301/Pictures/a.jpg"_s);
        const FileItem elsewhere = file(u"/a/a.jpg"_s); // sorts first by path
        // If the two spellings of é were not treated as equal, the Pictures file would seem to lie
        // outside the home, the rule would tie, and /a/a.jpg would win by path.
        QCOMPARE(
            KeeperRule::keeper({ elsewhere, decomposed }, { KeeperRule::preferredFolder }, home)
                ->path,
            decomposed.path);
        const FileItem download = file(u"/home/Jose\u0301/Downloads/a.jpg"_s);
        // Normalising to form C yields the single-character é, so home and path again differ in
        // their code units.
        QCOMPARE(KeeperRule::keeper({ download, elsewhere }, { KeeperRule::preferredFolder },
                     u"/home/Jose\u0301"_s.normalized(QString::NormalizationForm_C))
                     ->path,
            elsewhere.path);
    }

    void keeperBasics()
    {
        // No files means no keeper: the result is an empty optional, not an error.
        QCOMPARE(KeeperRule::keeper({}, KeeperRule::allCases(), u"/home/me"_s), std::nullopt);
        QCOMPARE(KeeperRule::allCases().size(), 4);
        QCOMPARE(KeeperRule::fromRawValue(u"Oldest"), std::nullopt);
        QCOMPARE(KeeperRule::fromRawValue(u"cleanName"), KeeperRule(KeeperRule::cleanName));
        QCOMPARE(
            KeeperRule(KeeperRule::cleanName).title(), u"Keep names without “copy” or “(1)”"_s);
        // An unknown name gives an empty optional from fromRawValue, but decode throws.
        QVERIFY_THROWS_EXCEPTION(Error, KeeperRule::decode(u"newest"));
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc file is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestFileRules)
#include "tst_filerules.moc"
