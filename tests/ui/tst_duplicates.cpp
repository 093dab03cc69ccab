/*
 * Checks the duplicates screen from its rules up to its widgets. The rule tests feed hand-built
 * groups to DuplicateRules and compare the files it would trash and the texts it produces. The
 * widget tests change an AppModel held by a ScratchModel and wait for DuplicatesView, its cards
 * and its tiles to follow. One test goes the whole way with files on disk: it writes copies,
 * indexes them, scans, trashes the extras and looks at what is left. Widgets are looked up by
 * object name, so a name changed in the UI has to change here too.
 */
#include "FolbyCore/ByteFormat.h"
#include "FolbyEngine/Engine.h"
#include "FolbyUI/Duplicates/DuplicateGroupCard.h"
#include "FolbyUI/Duplicates/DuplicateRules.h"
#include "FolbyUI/Duplicates/DuplicateTile.h"
#include "FolbyUI/Duplicates/DuplicatesView.h"
#include "FolbyUI/Kit/CapsuleText.h"
#include "FolbyUI/Kit/ConfirmDialog.h"
#include "FolbyUI/Kit/GlyphButton.h"
#include "FolbyUI/Kit/ThemedLabel.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Theme/Theme.h"
#include "tests/support/FileFixture.h"
#include "tests/support/ui/ScratchModel.h"

#include <QApplication>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>
#include <cmath>

using namespace folby;
using folby::test::ScratchModel;
using namespace Qt::StringLiterals;

namespace {

// The 0 given to listedFile is always replaced by id, which may be absent; that is how a test gets
// a file without an id.
FileItem copy(std::optional<qint64> id, const QString &path, qint64 size = 100)
{
    FileItem f = test::listedFile(0, path, size);
    f.id = id;
    return f;
}

// Ids run from 1 to files and match the number in the path. The keeper is stored unchecked, so
// group(99) names a file that isn't there.
DuplicateGroup group(std::optional<qint64> keeper, int files = 3)
{
    DuplicateGroup g;
    g.id = u"hash"_s;
    for (int i = 1; i <= files; ++i)
        g.files << copy(i, u"/home/u/Docs/copy%1.pdf"_s.arg(i));
    g.keeperID = keeper;
    return g;
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// fills the table for the test of the same name, which then runs once per row.
class TestDuplicates : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first test, so the theme is in place before a widget is built.
    void initTestCase() { Theme::install(); }

    void extrasNeverIncludeAKeeper_data()
    {
        QTest::addColumn<DuplicateGroup>("group");
        QTest::addColumn<int>("extras");
        QTest::newRow("keeper among the files") << group(2) << 2;
        QTest::newRow("no keeper") << group(std::nullopt) << 2;
        // No file has id 99, yet one of the three must still stay, which leaves two extras.
        QTest::newRow("keeper not a member") << group(99) << 2;
        QTest::newRow("two copies") << group(1, 2) << 1;
        // Neither a keeper nor ids to go by: one of the two must stay all the same. Ids couldn't
        // tell these files apart, which is why the test compares paths.
        DuplicateGroup noIDs;
        noIDs.id = u"x"_s;
        noIDs.files << copy(std::nullopt, u"/a/one"_s) << copy(std::nullopt, u"/a/two"_s);
        QTest::newRow("files without ids") << noIDs << 1;
        DuplicateGroup empty;
        QTest::newRow("no files") << empty << 0;
    }
    void extrasNeverIncludeAKeeper()
    {
        QFETCH(DuplicateGroup, group);
        QFETCH(int, extras);
        std::optional<FileItem> kept;
        const QList<FileItem> out
            = DuplicateRules::extrasToTrash(group, KeeperRule::allCases(), u"/home/u"_s, &kept);
        QCOMPARE(out.size(), extras);
        // At least one file stays. The max is for the empty group, where size() - 1 is -1 and a
        // plain comparison with 0 extras would fail.
        QVERIFY(out.size() <= std::max<qsizetype>(0, group.files.size() - 1));
        if (!group.files.isEmpty()) {
            QVERIFY(kept);
            for (const FileItem &f : out)
                QVERIFY(f.path != kept->path);
        }
        // The named keeper is demanded only where keeperOf finds it; otherwise the row with keeper
        // 99 would ask for an id that no file has.
        if (group.keeperID && DuplicateRules::keeperOf(group))
            QCOMPARE(kept->id, group.keeperID);
    }

    void texts()
    {
        QCOMPARE(DuplicateRules::summaryLine({}), u"0 items extra in 0 groups"_s);
        QCOMPARE(DuplicateRules::summaryLine({ group(1, 2) }), u"1 item extra in 1 group"_s);
        // Three files give two extras and four give three, hence 5.
        QCOMPARE(
            DuplicateRules::summaryLine({ group(1), group(1, 4) }), u"5 items extra in 2 groups"_s);
        QCOMPARE(DuplicateRules::confirmTitle({ group(1, 2) }), u"Move 1 item to the Trash?"_s);
        QCOMPARE(DuplicateRules::allBatchTitle(5), u"Duplicates: moved 5 items to the Trash"_s);
        const DuplicateGroup g = group(2);
        QCOMPARE(DuplicateRules::cardTitle(g), u"copy2.pdf"_s);
        // Two extras of 100 bytes each make the 200. ByteFormat writes the expected size, so this
        // test doesn't pin down how sizes look.
        QCOMPARE(DuplicateRules::cardSubtitle(g),
            u"3 identical copies \u00B7 "_s + ByteFormat::shortString(200) + u" can be freed"_s);
        QCOMPARE(DuplicateRules::trashButtonLabel(g), u"Keep 1, Trash 2"_s);
        QCOMPARE(DuplicateRules::groupBatchTitle(u"copy2.pdf"_s, 2),
            u"Duplicates of \u201Ccopy2.pdf\u201D: moved 2 items to the Trash"_s);
        // Without a keeper the title is expected to name the group's first file.
        DuplicateGroup look = group(std::nullopt);
        look.isLookAlike = true;
        QCOMPARE(DuplicateRules::cardTitle(look), u"copy1.pdf"_s);
        QVERIFY(DuplicateRules::cardSubtitle(look).startsWith(u"3 similar photos"_s));
    }

    // The steps build on each other in one view: scanning, empty, two groups, a new keeper, a
    // cancelled trash, then look-alikes. Moving one changes what the next starts from.
    void screenStates()
    {
        ScratchModel s;
        DuplicatesView view(*s.model);
        s.model->setScanningDuplicates(true);
        QTRY_VERIFY(view.findChild<QWidget *>(u"duplicates.scanning"_s));
        QCOMPARE(view.findChild<ThemedLabel *>(u"duplicates.headline"_s)->text(), u"Comparing…"_s);
        QCOMPARE(view.findChild<ThemedLabel *>(u"duplicates.summaryLine"_s)->text(),
            u"0 items extra in 0 groups"_s);
        QVERIFY(!view.findChild<GlyphButton *>(u"duplicates.scan"_s)->isEnabled());
        QVERIFY(!view.findChild<GlyphButton *>(u"duplicates.trashAll"_s)->isEnabled());
        s.model->setScanningDuplicates(false);
        // The expression is evaluated again on each retry, and the empty-state widget may not
        // exist yet; the empty string stands in until it does, instead of a null pointer being
        // followed.
        QTRY_COMPARE(view.findChild<QWidget *>(u"duplicates.empty"_s)
                ? view.findChild<QWidget *>(u"duplicates.empty"_s)->accessibleName()
                : QString(),
            u"No duplicates"_s);
        QCOMPARE(
            view.findChild<ThemedLabel *>(u"duplicates.headline"_s)->text(), u"Nothing to free"_s);
        s.model->setExactGroups({ group(1), group(3, 2) });
        QTRY_COMPARE(view.cards().size(), 2);
        QCOMPARE(view.findChild<ThemedLabel *>(u"duplicates.summaryLine"_s)->text(),
            u"3 items extra in 2 groups"_s);
        // A click on an extra makes it the keeper.
        DuplicateGroupCard *first = view.cards().first();
        QCOMPARE(first->tiles().size(), 3);
        QVERIFY(first->tiles()[0]->isKeeper());
        first->tiles()[2]->choose();
        // Ids start at 1, so the tile at index 2 holds the file with id 3.
        QCOMPARE(s.model->exactGroups().first().keeperID, std::optional<qint64>(3));
        // Asks the view for its cards again rather than using first, so the check holds even if
        // the change replaced the cards.
        QTRY_VERIFY(view.cards().first()->tiles()[2]->isKeeper());
        // Cancelling the confirmation moves nothing.
        ConfirmDialog::setHandler([](const ConfirmDialog::Question &) { return false; });
        QSignalSpy finished(s.model.get(), &AppModel::operationFinished);
        view.trashAllExtras();
        // The handler is set on the class, not on one dialog, so the answer "no" would otherwise
        // carry over to later tests.
        ConfirmDialog::setHandler({});
        QCOMPARE(finished.size(), 0);
        // Switching to look-alikes starts their scan, once the list is empty.
        QVERIFY(!s.model->scanningLookAlikes());
        view.setMode(1);
        // Either widget will do, because the scan may be over before the first look.
        QTRY_VERIFY(view.findChild<ThemedLabel *>(u"duplicates.scanningText"_s)
            || view.findChild<QWidget *>(u"duplicates.empty"_s));
    }

    void keepOneTrashNLeavesExactlyTheKeeper()
    {
        ScratchModel s;
        // The same 4096 bytes go under three names in three folders, so the scan must find exactly
        // one group.
        const QByteArray content(4096, 'z');
        QStringList paths;
        for (const QString &name :
            { u"Docs/report.pdf"_s, u"Downloads/report (1).pdf"_s, u"Desktop/report copy.pdf"_s })
            paths << s.scratch.write(name, content);
        s.scratch.indexHome();
        QSignalSpy scanned(s.model.get(), &AppModel::duplicatesScannedChanged);
        s.model->scanDuplicates();
        QTRY_VERIFY_WITH_TIMEOUT(s.model->duplicatesScanned(), 20000);
        QCOMPARE(s.model->exactGroups().size(), 1);
        DuplicateGroupCard card(*s.model, s.model->exactGroups().first());
        QCOMPARE(card.findChild<GlyphButton *>(u"duplicates.group.trash"_s)->text(),
            u"Keep 1, Trash 2"_s);
        // Taken before the trashing, because the keeper's path and name are needed afterwards.
        const auto keeper = DuplicateRules::keeperOf(card.group());
        QVERIFY(keeper);
        QSignalSpy finished(s.model.get(), &AppModel::operationFinished);
        card.trashExtras();
        QVERIFY(finished.wait(10000));
        // exists() adds 1 for each file still there. One left doesn't say which one, so the
        // keeper's path is checked as well.
        int left = 0;
        for (const QString &p : paths)
            left += QFile::exists(p);
        QCOMPARE(left, 1);
        QVERIFY(QFile::exists(keeper->path));
        QTRY_VERIFY(!s.model->batches().isEmpty());
        QCOMPARE(s.model->batches().first().title,
            u"Duplicates of \u201C"_s + keeper->name + u"\u201D: moved 2 items to the Trash"_s);
    }

    // The "Extra" badge lies over any photo: its fill is opaque and its red text
    // reads on it (contrast of at least 3:1) in both looks, whatever the picture.
    void extraBadgeReadsOnAnyPicture()
    {
        // Relative luminance as WCAG defines it: each sRGB channel is made linear, then weighted.
        // Black gives 0 and white 1.
        const auto luminance = [](const QColor &c) {
            const auto channel = [](qreal v) {
                return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
            };
            return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF())
                + 0.0722 * channel(c.blueF());
        };
        ScratchModel s;
        DuplicateTile extra(*s.model, copy(2, u"/h/b.jpg"_s), false, [] {});
        {
            auto *badge = extra.findChild<CapsuleText *>(u"duplicates.tile.badge"_s);
            QVERIFY(badge);
            QCOMPARE(badge->text(), u"Extra"_s);
            for (const Appearance a : { Appearance::light, Appearance::dark }) {
                const QColor fill = badge->look().fill.resolve(a);
                const QColor ink = badge->look().foreground.resolve(a);
                // The contrast below ignores alpha, so it only means something if nothing shows
                // through the fill.
                QCOMPARE(fill.alpha(), 255);
                const qreal l1 = luminance(fill), l2 = luminance(ink);
                // The lighter colour goes on top, so the order of the two doesn't matter. White on
                // black would give 1.05 / 0.05 = 21.
                const qreal contrast = (std::max(l1, l2) + 0.05) / (std::min(l1, l2) + 0.05);
                QVERIFY2(contrast >= 3.0, qPrintable(badge->text() + u" %1"_s.arg(contrast)));
            }
        }
    }

    void rendersInLightAndDark()
    {
        for (Appearance appearance : { Appearance::light, Appearance::dark }) {
            ScratchModel s;
            s.model->setExactGroups({ group(1), group(2, 2) });
            // Declared after the model, so it is destroyed first and takes the view with it while
            // the model still exists.
            QWidget window;
            Theme::setWindowAppearance(&window, appearance);
            auto *layout = new QVBoxLayout(&window);
            layout->addWidget(new DuplicatesView(*s.model));
            window.resize(1000, 800);
            window.show();
            QApplication::processEvents();
            const QImage image = window.grab().toImage();
            QVERIFY(!image.isNull());
            // With FOLBY_SHOTS set to an existing folder, the pictures are kept there as
            // duplicates-light.png and duplicates-dark.png. The test itself only asks that an
            // image comes out.
            if (qEnvironmentVariableIsSet("FOLBY_SHOTS"))
                image.save(qEnvironmentVariable("FOLBY_SHOTS") + u"/duplicates-"_s
                    + (appearance == Appearance::dark ? u"dark"_s : u"light"_s) + u".png"_s);
        }
    }
};

QTEST_MAIN(TestDuplicates)
#include "tst_duplicates.moc"
