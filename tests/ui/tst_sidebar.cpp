/*
 * Checks the sidebar at two levels: first as plain data, then as live widgets. The data tests fill
 * a SidebarSnapshot, IndexRoot or SidebarStatus by hand and compare the rows, symbols and texts
 * derived from it, so they need no engine. The widget tests build a Fixture, put a view, footer,
 * panel or main window on its model, and drive it with clicks, wheel events and model setters.
 * Results are then read back from the widgets, the model and the scratch settings. Checks on
 * changes that may arrive through the event loop use the QTRY macros, while plain QCOMPARE and
 * QVERIFY demand the result at once.
 */
#include "FolbyCore/AutoNameMode.h"
#include "FolbyCore/ByteFormat.h"
#include "FolbyCore/Settings.h"
#include "FolbyEngine/Engine.h"
#include "FolbyUI/Desktop/Autostart.h"
#include "FolbyUI/Desktop/FolderPicker.h"
#include "FolbyUI/Kit/ThemedLabel.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Shell/MainWindow.h"
#include "FolbyUI/Sidebar/AddLocationRow.h"
#include "FolbyUI/Sidebar/FooterButton.h"
#include "FolbyUI/Sidebar/QuickSettings.h"
#include "FolbyUI/Sidebar/SidebarBuilder.h"
#include "FolbyUI/Sidebar/SidebarFooter.h"
#include "FolbyUI/Sidebar/SidebarRow.h"
#include "FolbyUI/Sidebar/SidebarSection.h"
#include "FolbyUI/Sidebar/SidebarStatus.h"
#include "FolbyUI/Sidebar/SidebarView.h"
#include "FolbyUI/Theme/AppearanceSetting.h"
#include "FolbyUI/Theme/Theme.h"
#include "tests/support/FileFixture.h"
#include "tests/support/ScratchEngine.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QtTest>

using namespace folby;
using namespace Qt::StringLiterals;

using SnapshotEdit = std::function<void(SidebarSnapshot &)>;
// QTest keeps table columns in QVariants, so a type used with addColumn and QFETCH has to be a
// known metatype. Declaring the std::function too lets a table row carry code that prepares its
// own snapshot. The macro specialises a Qt template and so has to stay outside the namespace
// below.
Q_DECLARE_METATYPE(SnapshotEdit)
Q_DECLARE_METATYPE(folby::SidebarTrailing::Kind)
Q_DECLARE_METATYPE(folby::SidebarStatus)
Q_DECLARE_METATYPE(folby::SidebarStatus::Indicator)

namespace {

// Expected texts such as "1,204" depend on the grouping character, so the locale is fixed here
// instead of being taken from the machine that runs the tests.
const QLocale us(QLocale::English, QLocale::UnitedStates);

// The id is also the end of the path, so files with different ids never share one: file(3, 7) is
// /tmp/f3 with a size of 7 bytes.
FileItem file(qint64 id, qint64 size)
{
    return test::listedFile(id, u"/tmp/f"_s + QString::number(id), size);
}

// Returns a pointer into the caller's list, or nullptr when no section has the item. The pointer
// is good only while that list lives unchanged, so callers keep the built sections in a local
// variable and don't pass a temporary.
const SidebarRowSpec *findRow(const QList<SidebarSectionSpec> &sections, const SidebarItem &item)
{
    for (const SidebarSectionSpec &s : sections)
        for (const SidebarRowSpec &r : s.rows)
            if (r.item == item)
                return &r;
    return nullptr;
}

QStringList titles(const QList<SidebarSectionSpec> &sections)
{
    QStringList out;
    for (const SidebarSectionSpec &s : sections)
        out << s.title;
    return out;
}

// A real engine and model on a scratch library with the home folder as its one root.
struct Fixture
{
    // Declared before the model because members are destroyed in reverse order: the model goes
    // first, while the engine and settings it was given still exist.
    test::ScratchEngine scratch;
    std::unique_ptr<AppModel> model;

    Fixture()
    {
        // The file has to be on disk before the home folder is indexed, and the index has to be
        // there before the model loads its lists.
        scratch.write(u"Docs/a.txt"_s, "a");
        scratch.indexHome();
        model = std::make_unique<AppModel>(scratch.engine(), scratch.settings());
        model->reloadLists();
        QSignalSpy spy(model.get(), &AppModel::rootsChanged);
        // Roots may already be there after reloadLists. Waiting only while the list is empty
        // avoids sitting out the spy's timeout for a signal that was sent before the spy existed.
        if (model->roots().isEmpty())
            spy.wait();
    }
};

// Renders a widget in a window of the given appearance; counts the distinct colours.
int distinctColours(QWidget &widget, Appearance appearance)
{
    // The appearance stays set on the widget after the function returns, so a caller that reads
    // pixels later gets the one from the last call.
    Theme::setWindowAppearance(&widget, appearance);
    const QImage image = widget.grab().toImage();
    QSet<QRgb> colours;
    // Every second pixel in both directions is enough to tell a painted widget from a blank one,
    // at a quarter of the work. For an image of 246 by 900 that is 123 * 450 = 55,350 samples. A
    // line one pixel thick on an odd row or column can be missed, so the result suits a lower
    // bound, not an exact count.
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            colours.insert(image.pixel(x, y));
    return colours.size();
}

} // namespace

// QTest runs the private slots in the order they are declared. A slot named like another with
// _data added fills the table for it, and the test then runs once for each row, so renaming one of
// a pair means renaming both.
class TestSidebar : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Widgets aren't handed a locale by these tests, so the default is set to the same one the
        // data tests pass explicitly. Both steps run once, before the first test creates a widget.
        QLocale::setDefault(us);
        Theme::install();
    }
    // Runs after each test and after each table row, also when one fails. A canned answer that a
    // test set but never used up therefore can't reach the next test.
    void cleanup() { FolderPicker::setNextAnswer(std::nullopt); }

    // --- The rows, decided without widgets ---------------------------------------------

    void figures_data()
    {
        // Each row starts from an empty snapshot and changes only what its edit sets, so a figure
        // in the result can come from nowhere else. Rows of kind none pass an empty text as a
        // filler, because figures() compares the text only for the other kinds.
        QTest::addColumn<SnapshotEdit>("edit");
        QTest::addColumn<SidebarItem>("item");
        QTest::addColumn<SidebarTrailing::Kind>("kind");
        QTest::addColumn<QString>("shown");
        using T = SidebarTrailing;
        const auto images = SidebarItem::forCategory(FileCategory::images);
        QTest::newRow("category missing")
            << SnapshotEdit([](SidebarSnapshot &) {}) << images << T::none << QString();
        QTest::newRow("category zero") << SnapshotEdit([](SidebarSnapshot &s) {
            s.categoryStats.insert(FileCategory::images, { FileCategory::images, 0, 0 });
        }) << images << T::none << QString();
        QTest::newRow("category grouped") << SnapshotEdit([](SidebarSnapshot &s) {
            s.categoryStats.insert(FileCategory::images, { FileCategory::images, 1204, 10 });
        }) << images << T::count << u"1,204"_s;
        QTest::newRow("screenshots zero")
            << SnapshotEdit([](SidebarSnapshot &) {}) << SidebarItem(SidebarItem::screenshots)
            << T::none << QString();
        QTest::newRow("large files") << SnapshotEdit([](SidebarSnapshot &s) { s.largeCount = 3; })
                                     << SidebarItem(SidebarItem::largeFiles) << T::count << u"3"_s;
        // 3,000,000,000 + 2,000,000,000 = 5,000,000,000 is above the unsigned 32-bit limit of
        // 4,294,967,295. A sum kept in 32 bits would wrap to 705,032,704, so this row fails if the
        // total is ever narrowed.
        QTest::newRow("downloads summed in 64 bits") << SnapshotEdit([](SidebarSnapshot &s) {
            s.sourceStats = { { u"gmail"_s, u"Gmail"_s, 3'000'000'000, 0 },
                { u"web"_s, u"a.com"_s, 2'000'000'000, 0 } };
        }) << SidebarItem(SidebarItem::downloadedFrom)
                                                     << T::count << u"5,000,000,000"_s;
        QTest::newRow("downloads zero") << SnapshotEdit([](SidebarSnapshot &s) {
            s.sourceStats = { { u"gmail"_s, u"Gmail"_s, 0, 0 } };
        }) << SidebarItem(SidebarItem::downloadedFrom)
                                        << T::none << QString();
        // The large-file count is set on purpose: it shows that a figure belonging to another
        // Smart row doesn't turn up here.
        QTest::newRow("never opened has no figure")
            << SnapshotEdit([](SidebarSnapshot &s) { s.largeCount = 9; })
            << SidebarItem(SidebarItem::neverOpened) << T::none << QString();
        QTest::newRow("sensitive is an attention mark")
            << SnapshotEdit([](SidebarSnapshot &s) { s.sensitiveCount = 1204; })
            << SidebarItem(SidebarItem::sensitive) << T::attention << u"1,204"_s;
        QTest::newRow("sensitive zero")
            << SnapshotEdit([](SidebarSnapshot &) {}) << SidebarItem(SidebarItem::sensitive)
            << T::none << QString();
        QTest::newRow("clean-up cards of 0 bytes")
            << SnapshotEdit([](SidebarSnapshot &s) { s.reclaimableBytes = 0; })
            << SidebarItem(SidebarItem::cleanup) << T::none << QString();
        QTest::newRow("clean-up bytes in 64 bits")
            << SnapshotEdit([](SidebarSnapshot &s) { s.reclaimableBytes = 6'000'000'000; })
            << SidebarItem(SidebarItem::cleanup) << T::badge
            << ByteFormat::shortString(6'000'000'000);
        // By the rule for exact copies this group would leave 500 bytes to reclaim, since file 1
        // is kept and file 2 is not. The final true marks it as look-alikes, and so the row must
        // have no badge at all.
        QTest::newRow("duplicates: look-alikes never count")
            << SnapshotEdit([](SidebarSnapshot &s) {
                   s.exactGroups = { { u"look-1"_s, { file(1, 500), file(2, 500) }, 1, true } };
               })
            << SidebarItem(SidebarItem::duplicates) << T::none << QString();
        // In h1 file 1 is kept, which leaves the 5,000,000,000 bytes of file 2. In h2 file 4 is
        // kept, which leaves the 7 bytes of file 3. The badge is for 5,000,000,007 bytes, and the
        // kept file is the second one in h2 so that its place in the list can't matter.
        QTest::newRow("duplicates: what the keepers leave") << SnapshotEdit([](SidebarSnapshot &s) {
            s.exactGroups
                = { { u"h1"_s, { file(1, 5'000'000'000), file(2, 5'000'000'000) }, 1, false },
                      { u"h2"_s, { file(3, 7), file(4, 7) }, 4, false } };
        }) << SidebarItem(SidebarItem::duplicates) << T::badge
                                                            << ByteFormat::shortString(
                                                                   5'000'000'007);
        QTest::newRow("auto-name")
            << SnapshotEdit([](SidebarSnapshot &s) { s.renameSuggestionCount = 12; })
            << SidebarItem(SidebarItem::autoName) << T::count << u"12"_s;
    }
    void figures()
    {
        QFETCH(SnapshotEdit, edit);
        QFETCH(SidebarItem, item);
        QFETCH(SidebarTrailing::Kind, kind);
        QFETCH(QString, shown);
        SidebarSnapshot snapshot;
        edit(snapshot);
        const QList<SidebarSectionSpec> sections = SidebarBuilder::build(snapshot, us);
        const SidebarRowSpec *row = findRow(sections, item);
        // QVERIFY leaves the test function when it fails, which keeps the lines below from
        // following a null pointer.
        QVERIFY(row);
        QCOMPARE(row->trailing.kind, kind);
        if (kind != SidebarTrailing::none)
            QCOMPARE(row->trailing.displayText(us), shown);
    }

    void sectionsAndRows()
    {
        SidebarSnapshot snapshot;
        QList<SidebarSectionSpec> sections = SidebarBuilder::build(snapshot, us);
        QCOMPARE(titles(sections),
            (QStringList { u"Library"_s, u"Smart"_s, u"Tidy"_s, u"Locations"_s }));
        // Title and symbol are joined into one string per row, so a single comparison covers the
        // order, the wording and the icon, and a failure shows which pair differs.
        QStringList library;
        for (const SidebarRowSpec &r : sections[0].rows)
            library << r.title + u'/' + r.symbol;
        QCOMPARE(library,
            (QStringList { u"Home/house"_s, u"Recents/clock"_s, u"Images/photo"_s,
                u"Videos/play.rectangle"_s, u"Music/music.note"_s, u"Documents/doc.text"_s,
                u"Archives/archivebox"_s, u"Apps/square.grid.2x2"_s }));
        // Files of this category get no row of their own, although forCategory can form an item
        // for it.
        QVERIFY(!findRow(sections, SidebarItem::forCategory(FileCategory::other)));
        QStringList smartTidy;
        for (int i : { 1, 2 })
            for (const SidebarRowSpec &r : sections[i].rows)
                smartTidy << r.title;
        QCOMPARE(smartTidy,
            (QStringList { u"Screenshots"_s, u"Large Files"_s, u"Downloaded From"_s,
                u"Never Opened"_s, u"Sensitive"_s, u"Clean Up"_s, u"Duplicates"_s, u"Auto-name"_s,
                u"History"_s }));
        // No roots: Locations holds only the "Add Location" row.
        QVERIFY(sections[3].rows.isEmpty());
        QVERIFY(sections[3].addLocationRow);
        // The key is what the fold state is stored under in the settings, and it contains the
        // section's title. Changing either part would make a section forget that the user had
        // folded it.
        QCOMPARE(sections[3].collapseKey(), u"sidebar.collapsed.Locations"_s);

        // Saved searches bring in a section that is absent without them. It goes before Locations,
        // which moves from index 3 to index 4 in the checks below.
        snapshot.savedSearches
            = { { 7, u"Pdfs"_s, u"pdfs"_s, {} }, { 9, u"Zips"_s, u"zips"_s, {} } };
        // Only the path is set, so this root stands for one that has no id yet. It must still get
        // a row and a location menu, under the item for id 0.
        IndexRoot rootless;
        rootless.path = u"/srv/Shared"_s;
        IndexRoot docs;
        docs.id = 4;
        docs.path = u"/home/u/Documents"_s;
        snapshot.roots = { docs, rootless };
        sections = SidebarBuilder::build(snapshot, us);
        QCOMPARE(titles(sections),
            (QStringList {
                u"Library"_s, u"Smart"_s, u"Tidy"_s, u"Smart Shelves"_s, u"Locations"_s }));
        QCOMPARE(sections[3].rows.size(), 2);
        QCOMPARE(sections[3].rows[1].item, SidebarItem::forSmartShelf(9));
        QCOMPARE(sections[3].rows[1].title, u"Zips"_s);
        QCOMPARE(sections[3].rows[1].symbol, u"line.3.horizontal.decrease.circle"_s);
        QCOMPARE(sections[3].rows[1].menu, SidebarRowSpec::Menu::smartShelf);
        QCOMPARE(sections[4].rows[0].item, SidebarItem::forLocation(4));
        QCOMPARE(sections[4].rows[0].title, u"Documents"_s);
        QCOMPARE(sections[4].rows[0].symbol, u"doc"_s);
        QCOMPARE(sections[4].rows[1].item, SidebarItem::forLocation(0)); // a root without an id
        QCOMPARE(sections[4].rows[1].menu, SidebarRowSpec::Menu::location);
    }

    void locationSymbol_data()
    {
        // The last part of the path decides first, then whether the path lies on a mounted drive,
        // and a plain folder is what remains. So /media/u/Backup/Music gets the music symbol,
        // /media/u/Backup the drive symbol, and /home/u/music the folder symbol because of its
        // small m.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("symbol");
        QTest::newRow("desktop") << u"/home/u/Desktop"_s << u"menubar.dock.rectangle"_s;
        // The slash at the end is deliberate: the folder's name must still be found when the path
        // ends in one.
        QTest::newRow("downloads") << u"/home/u/Downloads/"_s << u"arrow.down.to.line"_s;
        QTest::newRow("pictures") << u"/home/u/Pictures"_s << u"photo.on.rectangle"_s;
        QTest::newRow("videos") << u"/home/u/Videos"_s << u"film"_s;
        QTest::newRow("applications") << u"/home/u/Applications"_s << u"square.grid.2x2"_s;
        QTest::newRow("names are case-sensitive") << u"/home/u/music"_s << u"folder"_s;
        QTest::newRow("drive") << u"/media/u/Backup"_s << u"externaldrive"_s;
        QTest::newRow("drive under /run/media") << u"/run/media/u/Stick"_s << u"externaldrive"_s;
        QTest::newRow("the name wins on a drive")
            << u"/media/u/Backup/Music"_s << u"music.note.list"_s;
        QTest::newRow("home") << QDir::homePath() << u"folder"_s;
    }
    void locationSymbol()
    {
        QFETCH(QString, path);
        QFETCH(QString, symbol);
        IndexRoot root;
        root.path = path;
        QCOMPARE(SidebarView::locationSymbol(root), symbol);
    }

    void statusLine_data()
    {
        // Text and indicator follow separate orders. For the text, a pause comes first, then a
        // stop, then scanning, then reading text, and last the library's size. For the indicator,
        // a running crawl counts as working even when the text says that indexing is paused or
        // stopped.
        QTest::addColumn<SidebarStatus>("status");
        QTest::addColumn<QString>("text");
        QTest::addColumn<SidebarStatus::Indicator>("indicator");
        using I = SidebarStatus::Indicator;
        // paused, indexing, found, ocrDone, ocrTotal, bytes, count
        QTest::newRow("paused during a crawl")
            << SidebarStatus { true, true, 40, 0, 0, 0, 0 } << u"Paused"_s << I::working;
        QTest::newRow("paused and idle")
            << SidebarStatus { true, false, 0, 0, 0, 10, 1 } << u"Paused"_s << I::paused;
        // The text counts are set to 1 of 9 as well, which shows that a crawl takes the line while
        // there is still text to read.
        QTest::newRow("scanning") << SidebarStatus { false, true, 12345, 1, 9, 0, 0 }
                                  << u"Scanning \u00B7 12,345 files"_s << I::working;
        QTest::newRow("reading text") << SidebarStatus { false, false, 0, 500, 1200, 0, 0 }
                                      << u"Reading text \u00B7 500/1,200"_s << I::working;
        QTest::newRow("reading done")
            << SidebarStatus { false, false, 0, 1200, 1200, 2048, 1 }
            << ByteFormat::shortString(2048) + u" \u00B7 1 files"_s << I::idle;
        // A total of 0 means there is nothing to report progress on, so the line falls back to the
        // library's size even though 5 are done.
        QTest::newRow("no total, some done")
            << SidebarStatus { false, false, 0, 5, 0, 3'000'000'000, 4567 }
            << ByteFormat::shortString(3'000'000'000) + u" \u00B7 4,567 files"_s << I::idle;
        // Indexing that stopped says why until a retry goes through; entries passed over
        // are counted after the library's size.
        using P = EngineEvent::Problem;
        QTest::newRow("stopped on a full disk")
            << SidebarStatus { false, false, 0, 0, 0, 10, 1, P::DiskFull, 0 }
            << u"Indexing stopped \u00B7 disk full"_s << I::idle;
        QTest::newRow("stopped read-only during a crawl")
            << SidebarStatus { false, true, 40, 0, 0, 0, 0, P::ReadOnly, 0 }
            << u"Indexing stopped \u00B7 index is read-only"_s << I::working;
        QTest::newRow("paused wins over a stop") << SidebarStatus { true, false, 0, 0, 0, 10, 1,
            P::Other, 0 } << u"Paused"_s << I::paused;
        QTest::newRow("entries passed over")
            << SidebarStatus { false, false, 0, 0, 0, 2048, 3, P::None, 1200 }
            << ByteFormat::shortString(2048) + u" \u00B7 3 files \u00B7 1,200 passed over"_s
            << I::idle;
    }
    void statusLine()
    {
        QFETCH(SidebarStatus, status);
        QFETCH(QString, text);
        QFETCH(SidebarStatus::Indicator, indicator);
        QCOMPARE(status.text(us), text);
        QCOMPARE(status.indicator(), indicator);
    }

    // --- The widgets, on a real model ---------------------------------------------------

    void rendersAndFollowsTheModel()
    {
        Fixture f;
        SidebarView view(*f.model);
        view.resize(246, 900);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(distinctColours(view, Appearance::light) > 8);
        QVERIFY(distinctColours(view, Appearance::dark) > 8);
        // Depends on dark being the last appearance drawn just above. The mask drops the alpha
        // byte, so that only red, green and blue are compared.
        QCOMPARE(view.grab().toImage().pixel(4, 300) & 0xFFFFFF,
            Theme::sidebarBackground.rgb(Appearance::dark));

        SidebarRow *home = view.row(SidebarItem::home);
        SidebarRow *recents = view.row(SidebarItem::recents);
        QVERIFY(home && recents);
        QVERIFY(home->isSelected() && home->isChecked());
        QCOMPARE(home->accessibleName(), u"Home"_s);
        QTest::mouseClick(recents, Qt::LeftButton);
        QCOMPARE(f.model->selection(), SidebarItem(SidebarItem::recents));
        QVERIFY(recents->isChecked() && !home->isChecked());
        // A destination without a row selects none.
        f.model->setSelection(SidebarItem::forCleanupKind(CleanupKind::oldInstallers));
        QVERIFY(!recents->isChecked());

        // Figures follow the model; the rows stay the same widgets.
        f.model->setSensitiveCount(3);
        // The row is looked up again on each try, since the new figure may reach the view only
        // after the event loop has run.
        QTRY_COMPARE(view.row(SidebarItem::sensitive)->spec().trailing.text, u"3"_s);
        QCOMPARE(view.row(SidebarItem::recents), recents);

        // The one root is listed, then "Add Location".
        QCOMPARE(view.sections().last().rows.size(), 1);
        QVERIFY(view.addLocationRow());
        QCOMPARE(view.addLocationRow()->accessibleName(), u"Add Location"_s);
    }

    // A sidebar shorter than its rows (the smallest window) shows its scroll bar,
    // and scrolls to the last row; a tall one shows none.
    void shortSidebarShowsItScrolls_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("minimum window") << 560 << true;
        QTest::newRow("tall window") << 1600 << false;
    }
    void shortSidebarShowsItScrolls()
    {
        QFETCH(int, height);
        QFETCH(bool, scrolls);
        Fixture f;
        SidebarView view(*f.model);
        view.resize(246, height);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto *scroll = view.findChild<QScrollArea *>(u"sidebarScroll"_s);
        QVERIFY(scroll);
        // The bar appears or goes only once the layout has been worked out, which can be after the
        // window is exposed, hence the retry.
        QTRY_COMPARE(scroll->verticalScrollBar()->isVisible(), scrolls);
        if (scrolls) {
            QWidget *last = view.addLocationRow();
            QVERIFY(last);
            scroll->ensureWidgetVisible(last);
            // visibleRegion is cut off by the viewport, so it is as tall as the row only when no
            // part of the row is scrolled out of sight.
            QTRY_VERIFY(last->visibleRegion().boundingRect().height() == last->height());
        }
    }

    // The wheel scrolls the list under a pointer that stays put: the highlight moves to
    // the row now under the pointer and leaves the one that went away.
    void hoverFollowsTheRowsAfterAWheelScroll()
    {
        Fixture f;
        SidebarView view(*f.model);
        // Much shorter than the list, so there is something to scroll and the point in the middle
        // of the viewport has different rows under it before and after.
        view.resize(246, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        auto *scroll = view.findChild<QScrollArea *>(u"sidebarScroll"_s);
        QTRY_VERIFY(scroll->verticalScrollBar()->isVisible());
        const QPoint at = scroll->viewport()->rect().center();
        const auto rowAt = [&] {
            // childAt returns the innermost widget, which may be something inside a row, so the
            // search climbs the parents until it meets a SidebarRow. Over a gap or a section
            // header it runs out of parents and gives null.
            QWidget *w = scroll->viewport()->childAt(at);
            while (w && !qobject_cast<SidebarRow *>(w))
                w = w->parentWidget();
            return qobject_cast<SidebarRow *>(w);
        };
        QTRY_VERIFY(rowAt());
        SidebarRow *before = rowAt();
        // The real pointer is moved as well as a move event sent, so that code asking QCursor and
        // code handling events both see the same place.
        QCursor::setPos(scroll->viewport()->mapToGlobal(at));
        QTest::mouseMove(before, before->mapFrom(scroll->viewport(), at));
        QTRY_VERIFY(before->isHovering());

        // Qt counts 120 units for one notch of a common wheel, and negative values scroll down, so
        // this is three notches towards the end of the list.
        QWheelEvent wheel(QPointF(at), QPointF(scroll->viewport()->mapToGlobal(at)), QPoint(),
            QPoint(0, -120 * 3), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // sendEvent delivers the event before it returns. The checks below don't retry, so the
        // scroll position and both highlights have to be right by then, without a further mouse
        // move.
        QApplication::sendEvent(scroll->viewport(), &wheel);
        QVERIFY(scroll->verticalScrollBar()->value() > 0);
        SidebarRow *after = rowAt();
        QVERIFY(after && after != before);
        QVERIFY(after->isHovering());
        QVERIFY(!before->isHovering());
    }

    void sectionsFoldAndRememberIt()
    {
        Fixture f;
        {
            // The inner block destroys this view before the next one is built. What the second
            // view knows about the fold can then come only from the settings.
            SidebarView view(*f.model);
            SidebarSection *library = view.sectionWidgets().first();
            QCOMPARE(library->header()->accessibleName(), u"Library, expanded"_s);
            QCOMPARE(library->header()->chevronOpacity(), 0.0);
            QTest::mouseClick(library->header(), Qt::LeftButton);
            QVERIFY(f.scratch.settings().boolValue(u"sidebar.collapsed.Library"_s));
            QCOMPARE(library->header()->accessibleName(), u"Library, collapsed"_s);
            QCOMPARE(library->header()->chevronOpacity(), 1.0);
        }
        SidebarView again(*f.model);
        // isVisible is false for everything inside a window that isn't shown. Without this call
        // the folded section would pass for the wrong reason and the open one would fail.
        again.show();
        SidebarSection *library = again.sectionWidgets().first();
        QVERIFY(library->isCollapsed());
        QVERIFY(!library->content()->isVisible());
        QVERIFY(again.sectionWidgets().at(1)->content()->isVisible());
    }

    void smartShelfMenuRemovesTheShelf()
    {
        Fixture f;
        SidebarView view(*f.model);
        f.model->setSearchText(u"pdfs"_s);
        f.model->saveCurrentSearch();
        QTRY_COMPARE(view.sections().size(), 5);
        QCOMPARE(view.sections().at(3).title, u"Smart Shelves"_s);
        // Taken as a copy, because the view's sections change when the shelf is removed and a
        // reference into them could dangle.
        const SidebarRowSpec shelf = view.sections().at(3).rows.first();
        QCOMPARE(shelf.title, u"Pdfs"_s);
        QTRY_COMPARE(f.model->selection(), shelf.item); // saving selects it

        // The caller owns the returned menu. It is declared after the view, so it is deleted
        // first, and its action is triggered directly without opening it on screen.
        std::unique_ptr<QMenu> menu(view.contextMenuFor(shelf));
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions().first()->text(), u"Remove Smart Shelf"_s);
        menu->actions().first()->trigger();
        // Removing the only shelf takes the whole section away, from 5 back to 4. The selected
        // item no longer exists, so the selection goes back to Home.
        QTRY_COMPARE(view.sections().size(), 4);
        QCOMPARE(f.model->selection(), SidebarItem(SidebarItem::home));
    }

    void locationsAreAddedAndRemoved()
    {
        Fixture f;
        SidebarView view(*f.model);
        const qsizetype before = f.model->roots().size();
        QStringList chosen;
        for (const QString &name : { u"One"_s, u"Two"_s, u"Three"_s })
            chosen << f.scratch.tree().mkdir(name);
        // The counter isn't reset between tests, so the check is on the increase and not on a
        // fixed number.
        const int asked = FolderPicker::askCount();
        // An empty list plays a dialog that the user cancelled. That differs from the nullopt in
        // cleanup(), which leaves no answer prepared.
        FolderPicker::setNextAnswer(QStringList());
        view.addLocationRow()->click();
        QCOMPARE(FolderPicker::askCount(), asked + 1);
        QVERIFY(FolderPicker::lastRequest().several);
        QCOMPARE(
            FolderPicker::lastRequest().message, u"Choose folders or drives for Folby to show."_s);
        // Gives an addition that was queued by mistake the chance to happen, since otherwise the
        // next check could pass merely by coming too early.
        QCoreApplication::processEvents();
        QCOMPARE(f.model->roots().size(), before); // cancelled

        FolderPicker::setNextAnswer(chosen);
        view.addLocationRow()->click();
        QTRY_COMPARE(f.model->roots().size(), before + 3);
        QTRY_COMPARE(view.sections().last().rows.size(), int(before + 3));
        const SidebarRowSpec three = view.sections().last().rows.last();
        QCOMPARE(three.title, u"Three"_s);

        std::unique_ptr<QMenu> menu(view.contextMenuFor(three));
        QStringList texts;
        // Separators are written as "-", so the comparison also fixes where the line stands
        // between the two actions.
        for (QAction *a : menu->actions())
            texts << (a->isSeparator() ? u"-"_s : a->text());
        QCOMPARE(texts, (QStringList { u"Show in Files"_s, u"-"_s, u"Stop Showing in Folby"_s }));
        // Selected before it is removed, so that the test also covers the selection moving to Home
        // when its location goes.
        f.model->setSelection(three.item);
        menu->actions().last()->trigger();
        QTRY_COMPARE(f.model->roots().size(), before + 2);
        QTRY_COMPARE(f.model->selection(), SidebarItem(SidebarItem::home));
        QVERIFY(QFileInfo::exists(chosen.last())); // the folder itself stays
    }

    void footerButtons()
    {
        Fixture f;
        SidebarFooter footer(*f.model);
        const auto button = [&footer](const QString &name) {
            auto *found = footer.findChild<FooterButton *>(name);
            // QVERIFY returns without a value and can't be used in a lambda that returns a
            // pointer. Aborting with the name is clearer than a crash on null at the call.
            if (!found)
                qFatal("no footer button %s", qPrintable(name));
            return found;
        };
        FooterButton *pause = button(u"footer.pause"_s);
        QCOMPARE(pause->symbol(), u"pause"_s);
        QCOMPARE(pause->accessibleName(), u"Pause scanning"_s);
        pause->click();
        QVERIFY(f.model->paused());
        QCOMPARE(pause->symbol(), u"play"_s);
        QCOMPARE(pause->help(), u"Resume scanning"_s);
        QCOMPARE(footer.statusText(), u"Paused"_s);
        pause->click();
        QVERIFY(!f.model->paused());

        f.model->setIsIndexing(true);
        QVERIFY(button(u"footer.refresh"_s)->isSpinning());
        f.model->setIsIndexing(false);
        QVERIFY(!button(u"footer.refresh"_s)->isSpinning());

        // The appearance cycle: Dark → System; anything unknown → Light.
        f.scratch.settings().setValue(AppearanceSetting::key, u"dark"_s);
        // Nothing was clicked yet: the button has to follow a change made straight in the
        // settings.
        QCOMPARE(button(u"footer.appearance"_s)->symbol(), u"moon"_s);
        QCOMPARE(button(u"footer.appearance"_s)->help(), u"Appearance: Dark"_s);
        const int tick = f.model->appearanceTick();
        button(u"footer.appearance"_s)->click();
        QCOMPARE(f.scratch.settings().stringValue(AppearanceSetting::key), u"system"_s);
        QCOMPARE(button(u"footer.appearance"_s)->symbol(), u"circle.lefthalf.filled"_s);
        QCOMPARE(f.model->appearanceTick(), tick + 1);
        f.scratch.settings().setValue(AppearanceSetting::key, u"sepia"_s);
        button(u"footer.appearance"_s)->click();
        QCOMPARE(f.scratch.settings().stringValue(AppearanceSetting::key), u"light"_s);
        // The last click left Light in force. Going back to System keeps that from colouring the
        // tests that run after this one.
        AppearanceSetting(AppearanceSetting::system).apply();

        QCOMPARE(button(u"footer.settings"_s)->accessibleName(), u"All settings"_s);
    }

    void settingsLinksOpenTheSettingsWindow()
    {
        Fixture f;
        int opened = 0;
        FolbyCommands::Hooks hooks;
        // Counts through a reference to opened, which is declared before the window and so
        // outlives the hook the window holds. Both ways to the settings must go through this one
        // hook, first 1 and then 2.
        hooks.openSettings = [&] { ++opened; };
        MainWindow window(f.model.get(), hooks);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *footer = window.findChild<SidebarFooter *>();
        QVERIFY(footer);
        auto *settingsButton = footer->findChild<FooterButton *>(u"footer.settings"_s);
        auto *quickButton = footer->findChild<FooterButton *>(u"footer.quickSettings"_s);
        QVERIFY(settingsButton && quickButton);
        settingsButton->click();
        QCOMPARE(opened, 1);
        quickButton->click();
        QTRY_VERIFY(footer->quickSettings());
        footer->quickSettings()->allSettingsLink()->click();
        QCOMPARE(opened, 2);
        footer->quickSettings()->close();
        QTRY_VERIFY(!footer->quickSettings());
    }

    // The popover is 300 wide, whichever explanation it shows.
    void quickSettingsWidth()
    {
        Fixture f;
        MainWindow window(f.model.get());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *quickButton = window.findChild<FooterButton *>(u"footer.quickSettings"_s);
        QVERIFY(quickButton);
        QTest::mouseClick(quickButton, Qt::LeftButton);
        QTRY_VERIFY(window.findChild<SidebarFooter *>()->quickSettings());
        QuickSettings *panel = window.findChild<SidebarFooter *>()->quickSettings();
        QTRY_VERIFY(panel->isVisible());
        QCOMPARE(panel->width(), 300);
        // The panel starts on Suggest when nothing is stored, so both of these modes change the
        // explanation. A longer text has to wrap within the 300 and not widen the panel.
        for (const QString &mode : { u"auto"_s, u"off"_s }) {
            auto *segment
                = panel->findChild<QAbstractButton *>(u"quickSettings.autoName."_s + mode);
            QTest::mouseClick(segment, Qt::LeftButton);
            QTRY_COMPARE(panel->autoNameExplanation()->text(),
                AutoNameMode::fromRawValue(mode)->explanation());
            QCOMPARE(panel->width(), 300);
        }
        panel->close();
    }

    void quickSettings()
    {
        Fixture f;
        test::TempTree config;
        // Login entries are written below this folder, so pointing it at a temporary tree keeps
        // the test away from the user's own desktop. It is set before the panel is built, because
        // the panel shows at once whether opening at login is on.
        qputenv("XDG_CONFIG_HOME", config.root().toUtf8());
        QuickSettings panel(*f.model);
        // Nothing stored: System, Suggest, Quick Find on, not paused, not opening at login.
        QVERIFY(panel.appearanceSegment(u"system"_s)->isChecked());
        QVERIFY(panel.autoNameSegment(u"suggest"_s)->isChecked());
        QCOMPARE(panel.autoNameExplanation()->text(),
            u"Folby suggests a name; you approve it in Auto-name."_s);
        QVERIFY(panel.menuBarSwitch()->isChecked());
        QVERIFY(!panel.pauseSwitch()->isChecked());
        QVERIFY(!panel.openAtLoginSwitch()->isChecked());

        panel.autoNameSegment(u"off"_s)->click();
        QCOMPARE(f.scratch.settings().stringValue(u"autoNameMode"_s), u"off"_s);
        QCOMPARE(panel.autoNameExplanation()->text(), u"Folby leaves file names alone."_s);
        QVERIFY(!panel.autoNameSegment(u"suggest"_s)->isChecked());
        // The panel is open while the setting changes beneath it, so Off, which was checked a
        // moment ago, has to let go without a click.
        f.scratch.settings().setValue(u"autoNameMode"_s, u"sometimes"_s); // matches no segment
        for (const QString &raw : { u"off"_s, u"suggest"_s, u"auto"_s })
            QVERIFY(!panel.autoNameSegment(raw)->isChecked());

        panel.menuBarSwitch()->click();
        // Compares the stored value itself. A missing key would not equal a JSON false, so this
        // proves that the switch wrote its state.
        QCOMPARE(f.scratch.settings().value(u"menuBarEnabled"_s), QJsonValue(false));
        panel.pauseSwitch()->click();
        QVERIFY(f.model->paused());

        panel.openAtLoginSwitch()->click();
        QVERIFY(panel.openAtLoginSwitch()->isChecked());
        QVERIFY(Autostart::isEnabled());
        // The panel is never shown in this test, so isVisible would be false in any case. isHidden
        // tells whether the label itself is hidden.
        QVERIFY(panel.openAtLoginError()->isHidden());
        panel.openAtLoginSwitch()->click();
        QVERIFY(!Autostart::isEnabled());

        // A failed registration: the switch shows what the desktop will do, and why not.
        QVERIFY(QDir(config.path(u"autostart"_s)).removeRecursively());
        config.write(u"autostart"_s, "a file where the folder should be");
        // Has to come before the click that causes the warning. QTest also fails the test if the
        // announced message never arrives.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"autostart: writing"_s));
        panel.openAtLoginSwitch()->click();
        QVERIFY(!panel.openAtLoginSwitch()->isChecked());
        QVERIFY(!panel.openAtLoginError()->isHidden());
        QVERIFY(panel.openAtLoginError()->text().startsWith(
            u"Folby couldn't be set to open at login"_s));
        qunsetenv("XDG_CONFIG_HOME");
    }
};

// Supplies main() with the application object that the widgets need. The include after it brings
// in the generated meta-object code, which a Q_OBJECT class defined in a .cpp file requires.
QTEST_MAIN(TestSidebar)
#include "tst_sidebar.moc"
