/*
 * Drives the application's views and windows the way a person would, with clicks, keys, pastes and
 * focus changes, and then checks what is on screen: geometry, painted text, selection, focus and
 * files on disk. Each test builds a BrowsingModel with its own scratch library, puts a single
 * view, RootView or a whole MainWindow over its model, and acts on that. Loading, layout and file
 * moves finish later, so results are polled with QTRY checks, while things that must not happen
 * are checked after pending events have run. The helpers at the top measure widgets and return
 * text that explains a failure.
 */
#include "FolbyCore/ByteFormat.h"
#include "FolbyEngine/Engine.h"
#include "FolbyStore/FolbyDatabase.h"
#include "FolbyUI/Cleanup/CleanupReviewList.h"
#include "FolbyUI/Cleanup/CleanupReviewView.h"
#include "FolbyUI/Desktop/DesktopSettings.h"
#include "FolbyUI/FileGrid/FileCellView.h"
#include "FolbyUI/FileGrid/FileGridCoordinator.h"
#include "FolbyUI/FileGrid/GridCollectionView.h"
#include "FolbyUI/FileGrid/GridSectionHeader.h"
#include "FolbyUI/History/BatchCard.h"
#include "FolbyUI/History/HistoryView.h"
#include "FolbyUI/Home/ShelfTile.h"
#include "FolbyUI/Home/StatCard.h"
#include "FolbyUI/Inspector/DisclosureSection.h"
#include "FolbyUI/Inspector/FileInspector.h"
#include "FolbyUI/Inspector/InspectorView.h"
#include "FolbyUI/Kit/ChipLabel.h"
#include "FolbyUI/Kit/ConfirmDialog.h"
#include "FolbyUI/Kit/KitButton.h"
#include "FolbyUI/Kit/Pill.h"
#include "FolbyUI/Kit/WrappingText.h"
#include "FolbyUI/Library/BarButton.h"
#include "FolbyUI/Library/FileTable.h"
#include "FolbyUI/Library/FileTableModel.h"
#include "FolbyUI/Library/LibraryHeader.h"
#include "FolbyUI/Library/LibraryView.h"
#include "FolbyUI/Library/SelectionBar.h"
#include "FolbyUI/Library/UnderstoodRow.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Palette/CommandPalette.h"
#include "FolbyUI/Palette/PlanPreview.h"
#include "FolbyUI/Preview/PreviewWindow.h"
#include "FolbyUI/Preview/QuickLook.h"
#include "FolbyUI/Rules/InspectorFacts.h"
#include "FolbyUI/Search/SearchField.h"
#include "FolbyUI/Search/SearchHome.h"
#include "FolbyUI/Search/SuggestionCard.h"
#include "FolbyUI/Shell/FolbyCommands.h"
#include "FolbyUI/Shell/MainToolbar.h"
#include "FolbyUI/Shell/MainWindow.h"
#include "FolbyUI/Shell/RootView.h"
#include "FolbyUI/Shell/ToastView.h"
#include "FolbyUI/Theme/Theme.h"
#include "tests/support/FileFixture.h"
#include "tests/support/ui/BrowsingModel.h"
#include "tests/support/ui/Keyboard.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPromise>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

using namespace folby;
using namespace Qt::Literals::StringLiterals;
using folby::test::BrowsingModel;
using folby::test::listedNotes;
using folby::test::press;
using folby::test::type;

namespace {

// Builds an item in memory without creating a file, for tests that hand their list straight to
// setFiles() or to an inspector. The category is documents unless the caller changes it, and the
// added date is the current time, so items made together belong to the same day when grouped by
// date.
FileItem listed(qint64 id, const QString &name, qint64 size = 1000)
{
    FileItem f = test::listedFile(id, u"/home/u/"_s + name, size);
    f.category = FileCategory::documents;
    f.addedAt = QDateTime::currentDateTimeUtc();
    return f;
}

// The selection bar shows its count and every button side by side, none cut or drawn
// over another, inside the bar.
QString barProblem(SelectionBar *bar, int selected)
{
    // The result is empty when all is well and otherwise a short reason, so comparing it with
    // QString() prints what went wrong. The checks go from the count's presence and wording to the
    // buttons' visibility and then to geometry, since geometry means little for a hidden widget.
    auto *count = bar->findChild<QLabel *>(u"selectionBar.count"_s);
    if (!count || !count->isVisible())
        return u"no count"_s;
    if (count->text() != (selected == 1 ? u"1 selected"_s : u"%1 selected"_s.arg(selected)))
        return u"count says "_s + count->text();
    // The list is in the expected order from left to right: the count, the named buttons, then
    // "clear". The overlap check below compares each entry with the one before it and depends on
    // that order.
    QList<QWidget *> shown { count };
    for (const QString &name : bar->buttonNames() + QStringList { u"clear"_s }) {
        QWidget *b = bar->button(name);
        if (!b || !b->isVisible())
            return name + u" hidden"_s;
        shown << b;
    }
    for (int i = 0; i < shown.size(); ++i) {
        const QRect r = shown[i]->geometry();
        if (r.width() < shown[i]->minimumSizeHint().width() || !bar->rect().contains(r))
            return shown[i]->objectName() + u" cut"_s;
        // QRect::right() is left + width - 1. A neighbour 10 wide at x 0 has its right at 9, so a
        // button that starts at 8 is reported as lying over it.
        if (i > 0 && r.left() < shown[i - 1]->geometry().right())
            return shown[i]->objectName() + u" over "_s + shown[i - 1]->objectName();
    }
    return {};
}

QList<QLabel *> visibleLabels(QWidget *in, const QString &text)
{
    QList<QLabel *> out;
    // isVisibleTo() asks whether the label would show if `in` were shown, so a label inside a
    // collapsed part is left out even though findChildren() returns it. The text must match
    // exactly. Callers compare the size of the result with 1, which catches a doubled label as
    // well as an absent one.
    for (QLabel *l : in->findChildren<QLabel *>())
        if (l->isVisibleTo(in) && l->text() == text)
            out << l;
    return out;
}

// The pills of a card's header (its item rows have their own).
QList<Pill *> visiblePills(QWidget *in)
{
    QList<Pill *> out;
    for (Pill *p : in->findChildren<Pill *>(u"batchPill"_s))
        if (p->isVisibleTo(in))
            out << p;
    return out;
}

// Where a window's minimum width comes from: the chain of widest children below `w`.
QString widestChain(QWidget *w)
{
    QString chain;
    // Goes down one level per turn and ends at a widget with no visible child. Children are ranked
    // by the larger of their minimum hint and their set minimum width, while the text prints the
    // hint. On a tie the earlier child is kept, and child windows are skipped because they do not
    // widen their parent.
    while (w) {
        chain += u"%1(%2) "_s
                     .arg(w->objectName().isEmpty()
                             ? QString::fromLatin1(w->metaObject()->className())
                             : w->objectName())
                     .arg(w->minimumSizeHint().width());
        QWidget *widest = nullptr;
        for (QWidget *c : w->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (c->isVisibleTo(w) && !c->isWindow()
                && (!widest
                    || qMax(c->minimumSizeHint().width(), c->minimumWidth())
                        > qMax(widest->minimumSizeHint().width(), widest->minimumWidth())))
                widest = c;
        w = widest;
    }
    return chain;
}

// The width of what a widget paints: from its first to its last column with ink.
int paintedExtent(QWidget *w)
{
    // grab() renders at the screen's pixel ratio, so the columns counted here are device pixels
    // until the division at the end. The conversion gives a known format with alpha, which the ink
    // test compares too.
    const QImage image = w->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // Whatever the grab puts behind the text, its corner shows it.
    const QRgb background = image.pixel(0, 0);
    const auto ink = [&](QRgb p) {
        // The differences of the four channels are added up, and a sum above 60 counts as ink. A
        // pixel that is 20 off in red, green and blue gives 60 and is ignored as a faint edge; 21
        // off in each gives 63 and counts.
        return qAbs(qRed(p) - qRed(background)) + qAbs(qGreen(p) - qGreen(background))
            + qAbs(qBlue(p) - qBlue(background)) + qAbs(qAlpha(p) - qAlpha(background))
            > 60;
    };
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (ink(image.pixel(x, y))) {
                // The first column with ink sets both ends, and later ones move only the last. One
                // inked pixel settles a column, so the rest of it is skipped.
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    // Ink from column 10 to 49 at a pixel ratio of 2 is 40 device pixels, which gives 20 in widget
    // units. A widget that paints nothing gives 0 instead of a width made from the two -1 values.
    return first < 0 ? 0 : int((last - first + 1) / image.devicePixelRatio());
}

// Whether `w` lies across the whole of its width inside `area` (both in `window`).
bool insideHorizontally(QWidget *w, QWidget *area)
{
    // Both edges are inclusive: a widget 100 wide at x 0 has its right at 99 and just fits an area
    // 100 wide. The vertical position is ignored, so a widget further down a scrolled page still
    // passes.
    const QRect r(w->mapTo(area, QPoint()), w->size());
    return r.left() >= 0 && r.right() <= area->width() - 1 && w->width() > 0;
}

} // namespace

// Qt Test runs a slot once for each row that the slot of the same name ending in _data adds, and
// QFETCH reads that row's columns by name. A new case is therefore a new row, with its columns in
// the order they were added.
class TestWindowUse : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The expected texts use US English wording and number formats, so the default locale is
        // fixed before any test builds a view. Otherwise the results would depend on the machine's
        // settings.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        Theme::install();
        DesktopSettings::instance().overrideReduceMotion(true);
    }

    // Click a file, then click, Ctrl-click and Shift-click others: the bar is laid out
    // for its buttons after every change.
    void selectionBarAfterEveryClick_data()
    {
        QTest::addColumn<ViewMode>("mode");
        QTest::newRow("grid") << ViewMode::grid;
        QTest::newRow("list") << ViewMode::list;
    }
    void selectionBarAfterEveryClick()
    {
        QFETCH(ViewMode, mode);
        BrowsingModel lib;
        QVERIFY(lib.go(SidebarItem::recents));
        lib.model->setViewMode(mode);
        lib.model->setGroupByDate(false);
        LibraryView view(*lib.model);
        view.resize(1100, 700);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The list is replaced after the window is up, so the tests know what is in it: as the
        // clicks below show, the item at index i has the id i + 1.
        lib.model->setFiles(listedNotes(6));
        SelectionBar *bar = view.selectionBar();

        QWidget *surface;
        // Turns an item's index into a point in the viewport. It is called anew for each click, so
        // a layout that moved after the last selection is taken into account. The list aims at
        // column 0 of the row.
        std::function<QPoint(int)> at;
        if (mode == ViewMode::grid) {
            auto *grid = view.findChild<GridCollectionView *>();
            QVERIFY(grid);
            QTRY_VERIFY(grid->isVisible());
            surface = grid->viewport();
            at = [grid](int i) { return grid->visualRect(IndexPath { 0, i }).center(); };
        } else {
            FileTable *table = view.table();
            QTRY_VERIFY(table->isVisible());
            surface = table->viewport();
            at = [table](int i) { return table->visualRect(table->model()->index(i, 0)).center(); };
        }
        // Waits for the selection and the bar before measuring. The bar's count is compared with
        // the number of files the model really has selected, so the text and the model have to
        // agree after each step.
        const auto click = [&](int i, Qt::KeyboardModifiers mods, FileIDSet selected) {
            QTest::mouseClick(surface, Qt::LeftButton, mods, at(i));
            QTRY_VERIFY(lib.model->selectedIDs().contains(selected));
            QTRY_VERIFY(bar->isVisible());
            QCOMPARE(barProblem(bar, int(lib.model->selectedIDs().size())), QString());
        };
        // A plain click replaces the selection: index 0 gives id 1, then index 1 gives id 2. Ctrl
        // on index 3 adds id 4. Shift on index 5 extends from that last click, which covers ids 4,
        // 5 and 6.
        click(0, {}, { 1 });
        click(1, {}, { 2 });
        click(3, Qt::ControlModifier, { 2, 4 });
        click(5, Qt::ShiftModifier, { 4, 5, 6 });
    }

    // Open Images with screenshots: a thumbnail is at least as large as the pixels it
    // is painted into, along its shorter side, the one that fills the square well.
    void thumbnailsAreSharp_data()
    {
        // The shorter side decides sharpness when a picture fills a square. Fitting the longer
        // side of a 1280×800 picture to 168 would leave 105 pixels of height to be stretched over
        // 168. The portrait row swaps the sides, so the width is the one that must be large
        // enough.
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<double>("cellSize");
        QTest::newRow("16:10 in the usual cells") << QSize(1280, 800) << 168.0;
        QTest::newRow("16:9 in the usual cells") << QSize(1920, 1080) << 168.0;
        QTest::newRow("16:9 in larger cells") << QSize(1920, 1080) << 220.0;
        QTest::newRow("16:10 in large cells") << QSize(1280, 800) << 300.0;
        QTest::newRow("portrait 9:16 in large cells") << QSize(1080, 1920) << 300.0;
    }
    void thumbnailsAreSharp()
    {
        QFETCH(QSize, picture);
        QFETCH(double, cellSize);
        BrowsingModel lib;
        lib.model->setCellSize(cellSize);
        // A real picture is saved and then indexed, since the thumbnail has to be made from a file
        // on disk. The folder is created first because QImage::save() does not create it.
        QImage shot(picture, QImage::Format_RGB32);
        shot.fill(QColor(40, 120, 200));
        const QString path = lib.scratch.home() + u"/Pictures/Screenshot 1.png"_s;
        QDir().mkpath(QFileInfo(path).path());
        QVERIFY(shot.save(path));
        lib.scratch.indexHome();
        lib.model->setViewMode(ViewMode::grid);
        QVERIFY(lib.go(SidebarItem::forCategory(FileCategory::images)));
        // Exactly one image is expected, so the cell at { 0, 0 } further down is certain to be
        // this picture.
        QCOMPARE(lib.model->files().size(), 1);
        LibraryView view(*lib.model);
        view.resize(1000, 700);
        view.show();
        auto *grid = view.findChild<GridCollectionView *>();
        QVERIFY(grid);
        QTRY_VERIFY(grid->cellForItem({ 0, 0 }));
        FileCellView *cell = grid->cellForItem({ 0, 0 });
        // The thumbnail arrives some time after the cell does, hence the long limit. Its size is
        // read only once the cell reports a picture.
        QTRY_VERIFY_WITH_TIMEOUT(cell->hasPicture(), 20000);
        QVERIFY(cell->pictureFills());
        const QSize made = cell->pictureSize();
        // The cell's width is in widget units and the thumbnail's size in pixels, so it is
        // multiplied by the pixel ratio and rounded up: 171 at a ratio of 1.5 is 256.5 and asks
        // for 257.
        const int painted
            = qCeil(grid->visualRect(IndexPath { 0, 0 }).width() * grid->devicePixelRatioF());
        QVERIFY2(std::min(made.width(), made.height()) >= painted,
            qPrintable(u"%1×%2 for %3 px"_s.arg(made.width()).arg(made.height()).arg(painted)));
    }

    // Scroll to the end of a grid with a selection: the last captions come clear of the
    // selection bar.
    void lastRowClearsTheBar()
    {
        BrowsingModel lib;
        QVERIFY(lib.go(SidebarItem::recents));
        lib.model->setViewMode(ViewMode::grid);
        lib.model->setGroupByDate(false);
        LibraryView view(*lib.model);
        view.resize(1000, 640);
        view.show();
        lib.model->setFiles(listedNotes(40));
        auto *grid = view.findChild<GridCollectionView *>();
        QVERIFY(grid);
        QTRY_VERIFY(grid->isVisible());
        QTest::mouseClick(
            grid->viewport(), Qt::LeftButton, {}, grid->visualRect(IndexPath { 0, 0 }).center());
        // The bar has to be up before the scroll range is read, so that any room the grid keeps
        // free for it is part of the maximum.
        QTRY_VERIFY(view.selectionBar()->isVisible());
        QScrollBar *scroll = grid->verticalScrollBar();
        scroll->setValue(scroll->maximum());
        // Forty notes make 39 the last index. Its rectangle is in viewport coordinates and is
        // mapped to the view, where the bar's geometry is given.
        const QRect last = grid->visualRect(IndexPath { 0, 39 });
        const int captionBottom = grid->viewport()->mapTo(&view, last.bottomLeft()).y();
        // The bar's widget is larger than the capsule it draws, by a margin for the shadow. The
        // margin is added to the top edge so that a caption may run under the shadow but not under
        // the capsule.
        const int capsuleTop = view.selectionBar()->geometry().top() + SelectionBar::shadowMargin;
        QVERIFY2(captionBottom < capsuleTop,
            qPrintable(u"caption %1, bar %2"_s.arg(captionBottom).arg(capsuleTop)));
    }

    // A file that grows while its grid is open: its section header follows its cell.
    void sectionHeaderFollowsItsCells()
    {
        BrowsingModel lib;
        QVERIFY(lib.go(SidebarItem::recents));
        lib.model->setViewMode(ViewMode::grid);
        lib.model->setGroupByDate(true);
        LibraryView view(*lib.model);
        view.resize(1000, 640);
        view.show();
        // The item keeps the id 1 in both lists, so the second setFiles() changes a file that is
        // already shown, from 0 to 5000 bytes, and does not add another one.
        FileItem png = listed(1, u"new.png"_s, 0);
        lib.model->setFiles({ png });
        auto *grid = view.findChild<GridCollectionView *>();
        QVERIFY(grid);
        QTRY_COMPARE(grid->headerViews().size(), 1);
        QCOMPARE(grid->headerViews().first()->meta(), u"1 item · "_s + ByteFormat::shortString(0));
        png.size = 5000;
        lib.model->setFiles({ png });
        // The cell's text is the one waited for, and the header is compared right after it without
        // waiting. The header must therefore be up to date by the time the cell is. section()
        // takes the part before the first separator, which is the size.
        QTRY_COMPARE(grid->cellForItem({ 0, 0 })->meta().section(u" · "_s, 0, 0),
            ByteFormat::shortString(5000));
        QCOMPARE(
            grid->headerViews().first()->meta(), u"1 item · "_s + ByteFormat::shortString(5000));
    }

    // A file with a long name or a suggested name holding an e-mail address: the
    // inspector never grows wider than its column.
    void inspectorKeepsItsWidth_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("suggested");
        // 246 letters and the four characters of ".png" make a name of 250 bytes without a single
        // place to break the line.
        QTest::newRow("250-byte name") << QString(246, u'n') + u".png"_s << QString();
        QTest::newRow("e-mail in the suggested name")
            << u"Screenshot.png"_s
            << u"Invoice-for-someone.with.a.long.address@example-mail-domain.com.png"_s;
        QTest::newRow("chat photo")
            << u"signal-2026-12-14-093012_002_photo_from_family_group.jpg"_s << QString();
    }
    void inspectorKeepsItsWidth()
    {
        QFETCH(QString, name);
        QFETCH(QString, suggested);
        BrowsingModel lib;
        FileItem f = listed(1, name, 300'000);
        f.category = FileCategory::images;
        f.width = 1280;
        f.height = 800;
        if (!suggested.isEmpty())
            f.suggestedName = suggested;
        // This value is sure not to fit, whichever row runs. It is what lets the test insist at
        // the end that at least one shortened value was seen.
        f.cameraMake = u"A camera maker whose name is longer than any column holds"_s;
        FileInspector inspector(*lib.model, f);
        inspector.resize(300, 800);
        inspector.show();
        QVERIFY(QTest::qWaitForWindowExposed(&inspector));
        auto *more = inspector.findChild<DisclosureSection *>(u"moreDetails"_s);
        QVERIFY(more);
        // The click goes to a closed section only, so one that starts open is not closed by it.
        // The facts and the path checked below need the section open.
        if (!more->isOpen())
            QTest::mouseClick(more->header(), Qt::LeftButton);
        QTRY_VERIFY(more->isOpen());
        QWidget *column = inspector.widget();
        // The column is laid out again after the section opens, so its width is polled first.
        // Pending events then run before the scroll bar and the widgets are measured.
        QTRY_VERIFY(column->width() <= inspector.viewport()->width());
        QApplication::processEvents();
        QVERIFY(!inspector.horizontalScrollBar()->isVisible());
        // Checks the widgets inside the column one by one, because a column of the right width can
        // still hold a child that sticks out. Hidden ones are skipped, as their geometry may be
        // stale.
        for (QWidget *w : column->findChildren<QWidget *>()) {
            if (!w->isVisibleTo(column))
                continue;
            const QRect r(w->mapTo(column, QPoint(0, 0)), w->size());
            QVERIFY2(r.right() <= inspector.viewport()->width(), qPrintable(w->objectName()));
        }
        // The name takes three lines at most, its last ending in "…" when cut short;
        // the path four; a value that does not fit ends in "…" with its whole text in
        // the tooltip. What is painted stays inside each.
        auto *title = inspector.findChild<WrappingText *>(u"inspectorName"_s);
        QVERIFY(title);
        QVERIFY(title->lineCount() <= 3);
        // heightForWidth() is the height the text needs at its present width. A widget lower than
        // that would cut off its last line even with the line count within its limit.
        QVERIFY(title->height() >= title->heightForWidth(title->width()));
        if (title->isElided()) {
            QVERIFY(title->shownText().endsWith(QChar(0x2026)));
            QCOMPARE(title->toolTip(), name);
        }
        auto *path = inspector.findChild<WrappingText *>(u"inspectorPath"_s);
        QVERIFY(path && path->isVisible());
        QVERIFY(path->lineCount() <= 4);
        QVERIFY(path->height() >= path->heightForWidth(path->width()));
        // Records that the loop met a shortened value. Without it the checks on the ellipsis and
        // the tooltip could be passed over silently, for instance if no fact were visible.
        bool elidedValue = false;
        for (WrappingText *value : inspector.findChildren<WrappingText *>(u"factValue"_s)) {
            if (!value->isVisible())
                continue;
            QVERIFY2(value->paintedWidth() <= value->width(), qPrintable(value->text()));
            if (value->isElided()) {
                elidedValue = true;
                QVERIFY(value->shownText().endsWith(QChar(0x2026)));
                QCOMPARE(value->toolTip(), value->text());
            }
        }
        QVERIFY(elidedValue); // the camera maker's name
    }

    // Select the inspector's name or path with the mouse and copy it: the clipboard
    // holds the name and the path exactly, whatever the lines they were broken into.
    void inspectorCopiesExactText()
    {
        BrowsingModel lib;
        FileItem f = test::listedFile(1,
            u"/home/u/Pictures/Signal/Family and friends group/"
            u"signal-2026-12-14-093012_002_photo_from_family_group.jpg"_s,
            300'000);
        f.addedAt = QDateTime::currentDateTimeUtc();
        FileInspector inspector(*lib.model, f);
        // The extra height keeps the whole path inside the viewport once the details are open,
        // which the loop below checks.
        inspector.resize(300, 1100); // the path on screen with More details open
        inspector.show();
        QVERIFY(QTest::qWaitForWindowActive(&inspector));
        auto *more = inspector.findChild<DisclosureSection *>(u"moreDetails"_s);
        if (!more->isOpen())
            QTest::mouseClick(more->header(), Qt::LeftButton);
        QTRY_VERIFY(more->isOpen());
        QApplication::processEvents();
        // The inspector shows the path in its shortened form, so the expected text is made with
        // the same function and the same home folder. The test then works under any home.
        const QString tildePath = InspectorFacts::tildePath(f.path, InspectorFacts::home());
        for (const auto &[objectName, exact] : { std::pair { u"inspectorName"_s, f.name },
                 std::pair { u"inspectorPath"_s, tildePath } }) {
            auto *text = inspector.findChild<QWidget *>(objectName);
            QVERIFY(text && text->isVisible());
            // The mouse events below are addressed to the widget in its own coordinates, so they
            // would not reveal that part of the text is out of view. This check does.
            QVERIFY(inspector.viewport()->rect().contains(
                QRect(text->mapTo(inspector.viewport(), QPoint()), text->size())));
            // Emptied for each text, so a copy that does nothing leaves an empty clipboard and not
            // the text from the round before.
            QApplication::clipboard()->clear();
            // The drag runs from the start of the first line to the bottom right corner, so it
            // covers all the lines the text was wrapped into. A line break added by wrapping would
            // show up in the comparison.
            QTest::mousePress(text, Qt::LeftButton, {}, QPoint(0, 2));
            QTest::mouseMove(text, QPoint(text->width() - 1, text->height() - 1));
            QTest::mouseRelease(
                text, Qt::LeftButton, {}, QPoint(text->width() - 1, text->height() - 1));
            press(Qt::Key_C, Qt::ControlModifier);
            QCOMPARE(QApplication::clipboard()->text(), exact);
        }
    }

    // Trash 3 files, open History and the card, put one back, then all: one header.
    void historyCardHeaderOnce()
    {
        BrowsingModel lib({ u"Documents/a.txt"_s, u"Documents/b.txt"_s, u"Documents/c.txt"_s });
        AppModel &m = *lib.model;
        HistoryView view(m);
        view.resize(900, 700);
        view.show();
        const FileList files { lib.file(u"Documents/a.txt"_s), lib.file(u"Documents/b.txt"_s),
            lib.file(u"Documents/c.txt"_s) };
        // The move has to be complete before History is read, so it runs inside run() and the
        // result is checked. The batch's id is then taken from the model, where this is the one
        // action so far.
        QVERIFY(lib.run([&] { m.trash(files, u"Moved 3 items to the Trash"_s); }));
        QTRY_VERIFY(!m.batches().isEmpty());
        const qint64 id = m.batches().first().id;
        QTRY_VERIFY(view.card(id));
        BatchCard *card = view.card(id);
        // The spy exists before the click that opens the card, so a quick load is still counted.
        QSignalSpy loaded(card, &BatchCard::itemsLoaded);
        QTest::mouseClick(card->findChild<QAbstractButton *>(u"batchChevron"_s), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, 10000);
        // The card makes its rows as they come into view, once it has laid them out.
        QList<QAbstractButton *> rows;
        // The assignment is inside the condition so that the search is repeated at each poll. A
        // list taken once before the wait would stay empty.
        QTRY_VERIFY(!(rows = card->findChildren<QAbstractButton *>(u"putBackItem"_s)).isEmpty());
        QVERIFY(lib.run([&] { QTest::mouseClick(rows.first(), Qt::LeftButton); }));
        // One of three files is back. The header must still give the full count, "3 items", once,
        // with a single pill for the part put back. Looking for exactly one of each catches a
        // header that was added again instead of updated.
        QTRY_VERIFY(card->batch().restoredCount == 1);
        QApplication::processEvents();
        QCOMPARE(visibleLabels(card, u"3 items"_s).size(), 1);
        QCOMPARE(visiblePills(card).size(), 1);
        QCOMPARE(visiblePills(card).first()->text(), u"1 put back"_s);

        QVERIFY(lib.run([&] {
            QTest::mouseClick(card->findChild<QAbstractButton *>(u"putAllBack"_s), Qt::LeftButton);
        }));
        // undoneAt is set when the whole batch is back. The pill must then have changed from "1
        // put back" to "Put back", with no second pill beside it.
        QTRY_VERIFY(card->batch().undoneAt.has_value());
        QApplication::processEvents();
        QCOMPARE(visibleLabels(card, u"3 items"_s).size(), 1);
        QCOMPARE(visiblePills(card).size(), 1);
        QCOMPARE(visiblePills(card).first()->text(), u"Put back"_s);
    }

    // History → Put All Back → another window comes and goes (the command palette):
    // the window's focus coming back does not start a search.
    void focusBackIsNotASearch()
    {
        BrowsingModel lib({ u"Documents/a.txt"_s, u"Documents/b.txt"_s });
        AppModel &m = *lib.model;
        // The files go to the Trash before the window exists, so the history already has a batch
        // to undo when it opens.
        QVERIFY(lib.run([&] {
            m.trash({ lib.file(u"Documents/a.txt"_s), lib.file(u"Documents/b.txt"_s) }, u"t"_s);
        }));
        RootView root(m);
        root.resize(1300, 800);
        qint64 now = 10'000;
        // The lambda holds `now` by reference, so adding to `now` moves the search box's time
        // without any waiting. It goes from 10'000 to 15'000 after the window is active, which
        // puts the later focus changes well clear of the window's appearance.
        root.toolbar()->searchBox()->setClock([&now] { return now; });
        root.show();
        QVERIFY(QTest::qWaitForWindowActive(&root));
        now += 5'000;
        m.setSelection(SidebarItem::history);
        auto *history = root.findChild<HistoryView *>();
        QVERIFY(history);
        QTRY_VERIFY(!m.batches().isEmpty());
        BatchCard *card = nullptr;
        QTRY_VERIFY((card = history->card(m.batches().first().id)));
        auto *putAllBack = card->findChild<QAbstractButton *>(u"putAllBack"_s);
        // The button is given the focus before it is clicked, so the focus sits inside the card
        // when the undo changes it.
        putAllBack->setFocus(Qt::MouseFocusReason);
        QVERIFY(lib.run([&] { QTest::mouseClick(putAllBack, Qt::LeftButton); }));
        QTRY_VERIFY(card->batch().undoneAt.has_value());

        // A plain window takes the activation and gives it back, as a palette or dialog would.
        // Both changes are waited for; otherwise the focus event under test might not have
        // happened yet.
        QWidget other;
        other.resize(300, 200);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        other.close();
        root.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&root));
        // Qt hands the focus back; should it land in the search field it is no search.
        root.toolbar()->searchField()->setFocus(Qt::ActiveWindowFocusReason);
        // Lets any delayed answer to the focus change run first, so the checks that no search
        // began are not made too early.
        QApplication::processEvents();
        QVERIFY(!m.isSearchMode());
        QCOMPARE(m.selection(), SidebarItem(SidebarItem::history));
        QVERIFY(root.sidebar()->isVisible());
        // A click in the field is a search.
        QTest::mouseClick(root.toolbar()->searchField(), Qt::LeftButton);
        QVERIFY(m.isSearchMode());
    }

    // A file clicked in Documents, then Go › History by its key: the grid that held the
    // focus goes, and the focus must not pass to the search field as if Tab was pressed.
    void goKeyFromTheGridIsNoSearch()
    {
        BrowsingModel lib({ u"Documents/a.txt"_s, u"Documents/b.txt"_s });
        AppModel &m = *lib.model;
        // Set before the window is built, so the library opens as a grid and the focus has a grid
        // to be lost from.
        m.setViewMode(ViewMode::grid);
        MainWindow window(&m);
        auto *root = window.findChild<RootView *>();
        QVERIFY(root);
        qint64 now = 10'000; // long after the window appeared
        root->toolbar()->searchBox()->setClock([&now] { return now; });
        window.resize(1300, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        now += 5'000;
        QVERIFY(lib.go(SidebarItem::forCategory(FileCategory::documents)));
        GridCollectionView *grid = nullptr;
        // The grid may be created only after the move to Documents, so it is looked up again at
        // each poll, and then its first cell must have been laid out before it can be clicked.
        QTRY_VERIFY((grid = window.findChild<GridCollectionView *>()) && grid->isVisible());
        QTRY_VERIFY(grid->visualRect(IndexPath { 0, 0 }).isValid());
        QTest::mouseClick(
            grid->viewport(), Qt::LeftButton, {}, grid->visualRect(IndexPath { 0, 0 }).center());
        QTRY_COMPARE(m.selectedIDs().size(), 1);
        // A precondition of the test: the focus must really be in the grid. If it were elsewhere,
        // the grid could go away without the focus having to move.
        QVERIFY(
            grid->isAncestorOf(QApplication::focusWidget()) || grid == QApplication::focusWidget());
        // Ctrl+Shift+Y is sent to the widget with the focus, as a real key would be, so it has to
        // reach the command from inside the grid.
        QTest::keyClick(
            QApplication::focusWidget(), Qt::Key_Y, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_COMPARE(m.selection(), SidebarItem(SidebarItem::history));
        QTRY_VERIFY(window.findChild<HistoryView *>());
        QApplication::processEvents();
        QVERIFY(!m.isSearchMode());
        QVERIFY(root->sidebar()->isVisible());
    }

    // Type into the search field, and move between screens: the field keeps one place.
    void searchFieldKeepsItsPlace()
    {
        BrowsingModel lib;
        RootView root(*lib.model);
        root.resize(1300, 800);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        SearchField *box = root.toolbar()->searchBox();
        // The position is taken relative to the window and not to the toolbar, so a toolbar that
        // moves the field or moves itself is noticed alike.
        const auto place = [&] { return box->mapTo(&root, QPoint(0, 0)); };
        QVERIFY(lib.go(SidebarItem::home));
        const QPoint home = place();
        // The division is in whole pixels: a field 401 wide in 1300 gives 899 / 2 = 449. One pixel
        // either way is allowed for a layout that rounds up.
        QVERIFY(qAbs(home.x() - (root.width() - box->width()) / 2) <= 1);
        QVERIFY(lib.go(SidebarItem::recents));
        QCOMPARE(place(), home);
        QVERIFY(lib.go(SidebarItem::history));
        QCOMPARE(place(), home);
        QTest::mouseClick(root.toolbar()->searchField(), Qt::LeftButton);
        // One letter is typed by itself because the first is what switches to the results; the
        // next two then change a search that is already showing. The field must not move in either
        // case.
        QTest::keyClicks(root.toolbar()->searchField(), u"p"_s);
        QApplication::processEvents();
        QCOMPARE(place(), home);
        QTest::keyClicks(root.toolbar()->searchField(), u"df"_s);
        QApplication::processEvents();
        QCOMPARE(place(), home);
    }

    // The first letter typed shows the results on their way: the spinner while the list
    // is read, then the files. "No matches" is never put up for the moment before the
    // list is asked for, whether the results screen is new or the one kept hidden since
    // the field was last emptied.
    void firstLetterNeverPassesThroughNoMatches()
    {
        BrowsingModel lib({ u"Documents/report.pdf"_s, u"Documents/notes.txt"_s });
        RootView root(*lib.model);
        root.resize(1300, 800);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        QVERIFY(lib.go(SidebarItem::home));
        auto *field = root.toolbar()->searchField();
        // The first round meets a results screen that is new, and the second the one hidden when
        // Backspace emptied the field. Both start with the same single letter.
        for (int round = 0; round < 2; ++round) {
            QTest::mouseClick(field, Qt::LeftButton);
            QTest::keyClicks(field, u"r"_s);
            auto *view = root.findChild<LibraryView *>();
            QVERIFY(view);
            QTRY_VERIFY(view->isVisible());
            QTRY_COMPARE(view->currentPage(), u"grid"_s);
            // findChild() returns hidden widgets too, so an empty state that was made and then
            // merely hidden behind the grid fails here as well.
            QVERIFY(!root.findChild<QWidget *>(u"library.emptyState"_s));
            QTest::keyClick(field, Qt::Key_Backspace);
            QTRY_VERIFY(!view->isVisible());
        }
    }

    // During a search, Go › Home, or Save as Smart Shelf: the search ends and the
    // sidebar comes back.
    void leavingTheSearchEndsIt()
    {
        BrowsingModel lib({ u"Documents/report.pdf"_s });
        AppModel &m = *lib.model;
        m.setOnboardingNeeded(false);
        MainWindow window(&m);
        window.resize(1300, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto *root = window.findChild<RootView *>();
        QVERIFY(root);
        qint64 now = 10'000;
        root->toolbar()->searchBox()->setClock([&now] { return now; });
        now += 5'000;
        auto *field = root->toolbar()->searchField();
        QTest::mouseClick(field, Qt::LeftButton);
        QTest::keyClicks(field, u"pdf"_s);
        // Confirms that the search took over and hid the sidebar, so the checks after leaving it
        // have something to reverse.
        QVERIFY(m.isSearchMode());
        QVERIFY(!root->sidebar()->isVisible());

        // The command is triggered directly, and the results are compared without waiting: the
        // selection, the mode, the sidebar and the emptied field must all have changed by the time
        // trigger() returns.
        window.commands()->action(u"command.go.home"_s)->trigger();
        QCOMPARE(m.selection(), SidebarItem(SidebarItem::home));
        QVERIFY(!m.isSearchMode());
        QVERIFY(root->sidebar()->isVisible());
        QCOMPARE(field->text(), QString());

        QTest::mouseClick(field, Qt::LeftButton);
        QTest::keyClicks(field, u"pdf"_s);
        QVERIFY(m.isSearchMode());
        // Saving starts from a finished search, so the load is waited for before the button is
        // looked up.
        QTRY_VERIFY(!m.isLoadingFiles());
        auto *save = root->findChild<QAbstractButton *>(u"libraryHeader.saveSmartShelf"_s);
        QTRY_VERIFY(save && save->isVisible());
        QSignalSpy toasts(&m, &AppModel::toastChanged);
        QTest::mouseClick(save, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(
            m.toast() && m.toast()->message == u"Saved as a Smart Shelf"_s, 10000);
        // Saving moves the selection to a Smart Shelf, and that move is what has to end the
        // search, just as going Home did.
        QCOMPARE(m.selection().kind(), SidebarItem::smartShelf);
        QVERIFY(!m.isSearchMode());
        QVERIFY(root->sidebar()->isVisible());
    }

    // Undo a clean-up from its toast while its review is open: the review lists the
    // files that came back.
    void reviewFollowsAnUndo()
    {
        BrowsingModel lib(
            { u"Downloads/old-a.dmg"_s, u"Downloads/old-b.dmg"_s, u"Downloads/old-c.dmg"_s });
        AppModel &m = *lib.model;
        const FileList files { lib.file(u"Downloads/old-a.dmg"_s),
            lib.file(u"Downloads/old-b.dmg"_s), lib.file(u"Downloads/old-c.dmg"_s) };
        QWidget host;
        auto *column = new QVBoxLayout(&host);
        auto *review = new CleanupReviewView(m, CleanupKind::oldInstallers);
        column->addWidget(review);
        // The toast is placed over the same host as the review and shares its model, so its undo
        // button acts while the review stays open.
        ToastView toast(m, &host);
        // The candidates are the listed files still on disk.
        review->list().setLoader([files](CleanupKind) {
            FileList present;
            for (const FileItem &f : files)
                if (QFileInfo::exists(f.path))
                    present << f;
            QPromise<QList<FileItem>> promise;
            promise.start();
            promise.addResult(present);
            promise.finish();
            return promise.future();
        });
        host.resize(900, 700);
        host.show();
        review->list().load(false);
        QTRY_COMPARE(review->rows().size(), 3);

        // Answers yes in place of a dialog that would otherwise wait for a person. The handler is
        // static and would stay in force for later tests, so it is reset as soon as the clean-up
        // is done.
        ConfirmDialog::setHandler([](const ConfirmDialog::Question &) { return true; });
        QVERIFY(lib.run([&] { review->trashAll(); }));
        ConfirmDialog::setHandler({});
        QTRY_COMPARE(review->rows().size(), 0);
        QTRY_VERIFY(toast.undoButton()->isVisible());
        QVERIFY(lib.run([&] { QTest::mouseClick(toast.undoButton(), Qt::LeftButton); }));
        QTRY_VERIFY(QFileInfo::exists(files.first().path));
        // Nothing here calls load() again after the undo. The three rows can return only if the
        // review notices the change by itself.
        QTRY_COMPARE_WITH_TIMEOUT(review->rows().size(), 3, 10000);
    }

    // Two files of 500 bytes that take a block on disk each: the cells, the header, the
    // inspector and a plan give one size for them; the toast and History give the
    // space that moving them to the Trash freed, and say so.
    void oneSizeForOneSetOfFiles()
    {
        BrowsingModel lib({ u"Notes/a.txt"_s, u"Notes/b.txt"_s });
        AppModel &m = *lib.model;
        // As the facts pass measures them.
        lib.exec(u"UPDATE files SET private_size = 4096"_s);
        const QString size = ByteFormat::shortString(1000);
        const QString freed = ByteFormat::shortString(8192) + u" freed"_s;
        QVERIFY(lib.go(SidebarItem::recents));
        m.setViewMode(ViewMode::list);
        LibraryView view(m);
        view.resize(1100, 700);
        view.show();
        QAbstractItemModel *cells = view.table()->model();
        QTRY_COMPARE(cells->rowCount(), 2);
        for (int row = 0; row < 2; ++row)
            QCOMPARE(cells->index(row, FileTableModel::size).data().toString(),
                ByteFormat::shortString(500));
        view.table()->setFocus();
        QTest::keyClick(view.table(), Qt::Key_A, Qt::ControlModifier);
        QTRY_COMPARE(m.selectedIDs().size(), 2);
        auto *subtitle = view.header()->findChild<QLabel *>(u"libraryHeader.subtitle"_s);
        // Drops the part before the first separator and compares all that follows, so the wording
        // of the count is not tied to this test.
        QCOMPARE(subtitle->text().section(u" · "_s, 1), size);
        // Built once both files are selected, so the total is read right after construction
        // without a wait.
        InspectorView inspector(m);
        QCOMPARE(inspector.findChild<QLabel *>(u"multiTotal"_s)->text(), size);

        CommandPalette palette(m);
        palette.show();
        QTest::keyClicks(palette.field(), u"trash txt files"_s);
        QLabel *sentence = nullptr;
        // The sentence appears when the plan for the typed command is ready, so it is searched for
        // again at each poll and checked for its text afterwards.
        QTRY_VERIFY_WITH_TIMEOUT(
            (sentence = palette.findChild<QLabel *>(u"planSentence"_s)), 10000);
        QCOMPARE(sentence->text(), u"Move 2 items ("_s + size + u") to the Trash"_s);

        QTRY_VERIFY(view.selectionBar()->isVisible());
        QVERIFY(lib.run(
            [&] { QTest::mouseClick(view.selectionBar()->button(u"trash"_s), Qt::LeftButton); }));
        QVERIFY(m.toast());
        // From here on the expected size changes from the files' length to the space freed. The
        // move was made through the bar, but the toast must report 8192 and not 1000.
        QCOMPARE(*m.toast()->detail, freed);
        HistoryView history(m);
        history.show();
        QTRY_VERIFY(!m.batches().isEmpty());
        BatchCard *card = nullptr;
        QTRY_VERIFY((card = history.card(m.batches().first().id)));
        // The leading space ties the match to the start of the number: " 8 KB freed" is not found
        // in "18 KB freed".
        QVERIFY(
            card->findChild<QWidget *>(u"batchFacts"_s)->accessibleName().contains(u" "_s + freed));
    }

    // An action cut short (40 of 500 moved, then the app was killed): the card tells
    // how many moved and how many didn't.
    void cutShortBatchSaysWhatMoved()
    {
        BrowsingModel lib;
        AppModel &m = *lib.model;
        // The batch is written straight to the database and no such files exist on disk. This
        // reproduces the record an interrupted action leaves without having to interrupt one.
        QList<PlannedActionItem> planned;
        for (int i = 0; i < 5; ++i)
            planned.append({ u"trash"_s, lib.scratch.home() + u"/f%1.txt"_s.arg(i), 10 });
        const BegunBatch begun = lib.scratch.engine().db().beginBatch(
            u"trash"_s, u"Moved 5 items to the Trash"_s, u"you"_s, planned);
        for (int i = 0; i < 5; ++i) {
            // Items 0 and 1 are recorded as done, with a place in the Trash, and items 2, 3 and 4
            // as skipped, with a reason. That is where the 2 and the 3 in the expected texts come
            // from, while the batch's summary still speaks of 5.
            if (i < 2)
                lib.scratch.engine().db().finishItem(begun.items[i], ActionItem::Status::done,
                    lib.scratch.trashFolder() + u"/f%1.txt"_s.arg(i), std::nullopt, true);
            else
                lib.scratch.engine().db().finishItem(begun.items[i], ActionItem::Status::skipped,
                    std::nullopt, u"The app quit before this file was moved."_s, true);
        }
        HistoryView view(m);
        view.resize(900, 600);
        view.show();
        // The rows were added behind the model's back, so it has to be told to read the batches
        // again before a card can appear.
        m.reloadBatches();
        QTRY_VERIFY(view.card(begun.batch));
        BatchCard *card = view.card(begun.batch);
        QCOMPARE(visibleLabels(card, u"2 moved"_s).size(), 1);
        auto *unmoved = card->findChild<Pill *>(u"batchUnmovedPill"_s);
        QVERIFY(unmoved && unmoved->isVisibleTo(card));
        QCOMPARE(unmoved->text(), u"3 didn't move"_s);
    }

    // Change the date chip from "last month" to "This month": the title follows.
    void titleFollowsTheChips()
    {
        BrowsingModel lib;
        AppModel &m = *lib.model;
        LibraryView view(m);
        view.resize(1100, 700);
        view.show();
        m.search(u"screenshots from last month"_s);
        QTRY_VERIFY(!m.isLoadingFiles());
        auto *title = view.header()->findChild<QLabel *>(u"libraryHeader.title"_s);
        // Makes sure that the title names the old date first; the check that it is gone would
        // otherwise prove nothing.
        QVERIFY(title->text().contains(u"last month"_s));
        ChipLabel *date = nullptr;
        // The query also yields chips that are not dates, so the one to click is picked by its
        // kind and not by its position.
        for (ChipLabel *c : view.understoodRow()->chips())
            if (c->chip().kind == QueryChip::Kind::date)
                date = c;
        QVERIFY(date);
        QTest::mouseClick(date, Qt::LeftButton);
        QMenu *menu = date->menu();
        QTRY_VERIFY(menu->isVisible());
        QAction *thisMonth = menu->findChild<QAction *>(u"understood.date.thisMonth"_s);
        QVERIFY(thisMonth);
        // The menu is a widget of its own, so the click goes to the middle of the action's
        // rectangle. That runs the same path as a person's choice, which trigger() would bypass.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(thisMonth).center());
        QTRY_VERIFY(!title->text().contains(u"last month"_s));
        QVERIFY(title->text().contains(u"This month"_s));
    }

    // Home at the smallest window and at 1000 px: every stat card, library tile and the
    // refresh button lies inside what the window shows, and the stat cards share their
    // row equally.
    void homeFitsTheWindow_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("smallest") << MainWindow::minimumWindowSize;
        QTest::newRow("1000") << QSize(1000, 700);
        QTest::newRow("full") << QSize(1440, 900);
    }
    void homeFitsTheWindow()
    {
        QFETCH(QSize, size);
        BrowsingModel lib({ u"report.pdf"_s, u"photo.png"_s, u"notes.txt"_s });
        lib.model->refreshStats();
        // The totals are waited for before the window is built, so the dashboard is laid out for a
        // library that has files in it.
        QTRY_COMPARE(lib.model->totalCount(), 3);
        QVERIFY(lib.go(SidebarItem::home));
        // The advice names everything still to do, the longest line the header shows.
        lib.model->setCleanupCards(
            { CleanupCard { CleanupKind::oldScreenshots, 4, 2'600'000, {} } });
        lib.model->setSensitiveCount(10);
        lib.model->setRenameSuggestionCount(9);
        MainWindow window(lib.model.get());
        window.resize(size);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // A window grows when its content needs more than it was given. If the size is no longer
        // the one requested, the measurements below would be made in a larger window than the row
        // names.
        QCOMPARE(window.size(), size);
        QWidget *home = window.findChild<QWidget *>(u"screen.home"_s);
        QVERIFY(home);
        QTRY_VERIFY(home->isVisible());
        QTRY_VERIFY(window.findChild<QWidget *>(u"home.dashboard"_s));
        auto *scroll = window.findChild<QWidget *>(u"home.scroll"_s);
        QVERIFY(scroll);
        QWidget *viewport = static_cast<QAbstractScrollArea *>(scroll)->viewport();
        QTRY_VERIFY(!window.findChildren<ShelfTile *>().isEmpty());
        QApplication::processEvents();

        // The viewport is cut to the window's own rectangle. Without that, a viewport wider than
        // the window would count tiles beyond the window's edge as shown.
        const QRect shown = QRect(viewport->mapTo(&window, QPoint()), viewport->size())
                                .intersected(window.rect());
        // Compares the left and right edges only, because the dashboard scrolls and its lower
        // tiles may well be below the visible part.
        const auto inside = [&](QWidget *w) {
            const QRect r(w->mapTo(&window, QPoint()), w->size());
            return r.left() >= shown.left() && r.right() <= shown.right() && w->width() > 0;
        };
        QList<QWidget *> parts;
        QList<int> cardWidths;
        for (const char *name : { "library", "free", "canFree", "sensitive" }) {
            auto *card = window.findChild<StatCard *>(u"home.stat."_s + QLatin1String(name));
            QVERIFY2(card && card->isVisible(), name);
            parts << card;
            cardWidths << card->width();
        }
        for (ShelfTile *tile : window.findChildren<ShelfTile *>())
            parts << tile;
        auto *refresh = window.findChild<QWidget *>(u"home.refresh"_s);
        QVERIFY(refresh);
        // The refresh button is measured only while no indexing is running; it must exist in
        // either case.
        if (!lib.model->isIndexing())
            parts << refresh;
        for (QWidget *w : parts) {
            const QRect r(w->mapTo(&window, QPoint()), w->size());
            QVERIFY2(inside(w),
                qPrintable(u"%1 at %2..%3, window shows %4..%5"_s.arg(w->objectName())
                               .arg(r.left())
                               .arg(r.right())
                               .arg(shown.left())
                               .arg(shown.right())));
        }
        // A pixel of difference is allowed because the width may not divide evenly: 1001 pixels
        // over four cards leave three of 250 and one of 251.
        for (int w : cardWidths)
            QVERIFY2(qAbs(w - cardWidths.first()) <= 1, qPrintable(u"card widths differ"_s));
        // Each card's label is painted whole: what it paints is as wide as its text.
        for (const char *name : { "library", "free", "canFree", "sensitive" }) {
            auto *card = window.findChild<StatCard *>(u"home.stat."_s + QLatin1String(name));
            auto *label = card->findChild<QLabel *>(u"label"_s);
            QVERIFY2(label && label->isVisible(), name);
            // The text's advance includes the blank space at the sides of its letters, which
            // leaves no ink. Three pixels are allowed for it: a label that needs 60 passes with 57
            // painted and fails with 56.
            const int needed = label->fontMetrics().horizontalAdvance(label->text());
            const int painted = paintedExtent(label);
            QVERIFY2(painted >= needed - 3 && label->width() >= needed,
                qPrintable(u"%1: %2 px painted, %3 wide, %4 needed"_s.arg(label->text())
                               .arg(painted)
                               .arg(label->width())
                               .arg(needed)));
        }
    }

    // Every screen at the smallest window: none asks for more width than the window has
    // (the window would grow past the screen's edge).
    void everyScreenFitsTheSmallestWindow_data()
    {
        QTest::addColumn<SidebarItem>("destination");
        QTest::addColumn<QString>("search");
        QTest::newRow("images, a file selected")
            << SidebarItem::forCategory(FileCategory::images) << QString();
        QTest::newRow("auto-name") << SidebarItem(SidebarItem::autoName) << QString();
        QTest::newRow("search") << SidebarItem(SidebarItem::recents) << u"pdfs from last month"_s;
        QTest::newRow("history") << SidebarItem(SidebarItem::history) << QString();
        QTest::newRow("clean up") << SidebarItem(SidebarItem::cleanup) << QString();
        QTest::newRow("duplicates") << SidebarItem(SidebarItem::duplicates) << QString();
        QTest::newRow("sensitive") << SidebarItem(SidebarItem::sensitive) << QString();
    }
    void everyScreenFitsTheSmallestWindow()
    {
        QFETCH(SidebarItem, destination);
        QFETCH(QString, search);
        BrowsingModel lib({ u"Screenshot 2026-12-14 at 09.41.12.png"_s, u"report.pdf"_s });
        // The inspector and the sidebar are both asked for, so the middle of the window has the
        // least room the smallest size can leave it.
        lib.model->setShowInspector(true);
        lib.model->setColumnVisibility(ColumnVisibility::all);
        MainWindow window(lib.model.get());
        window.resize(MainWindow::minimumWindowSize);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(lib.go(destination));
        // An empty search column means that the row stays on its destination. Otherwise the text
        // is searched from there, and the results have to arrive before anything is measured.
        if (!search.isEmpty()) {
            lib.model->enterSearchMode();
            lib.model->setSearchText(search);
            QTRY_VERIFY_WITH_TIMEOUT(!lib.model->isLoadingFiles(), 10000);
        }
        // The id is optional and is tested before it is used. Selecting the first file brings in
        // whatever a selection adds to the screen; a destination that lists no files is measured
        // without one.
        if (!lib.model->files().isEmpty() && lib.model->files().first().id)
            lib.model->setSelectedIDs({ *lib.model->files().first().id });
        QApplication::processEvents();
        // The hint is checked before the real width because it names the cause: on failure the
        // text lists the chain of widest widgets. The width check after it catches a window that
        // grew all the same.
        QVERIFY2(window.minimumSizeHint().width() <= MainWindow::minimumWindowSize.width(),
            qPrintable(widestChain(&window)));
        QTRY_COMPARE(window.width(), MainWindow::minimumWindowSize.width());
        // A list's title reads whole, on its two lines at most.
        if (auto *title = window.findChild<QLabel *>(u"libraryHeader.title"_s);
            title && title->isVisible()) {
            // A wrapped title is cut in height, so the height it needs at its width is compared
            // with what it has. A title on one line is cut in width, so its advance is compared
            // instead.
            const bool whole = title->wordWrap()
                ? title->heightForWidth(title->contentsRect().width())
                    <= title->contentsRect().height()
                : title->fontMetrics().horizontalAdvance(title->text())
                    <= title->contentsRect().width();
            QVERIFY2(whole,
                qPrintable(title->text() + u" in "_s
                    + QString::number(title->contentsRect().width()) + u"x"_s
                    + QString::number(title->contentsRect().height())));
        }
    }

    // Paste 100 KB of text into the search field: the chips elide, nothing else moves.
    void hugePasteMovesNothing()
    {
        BrowsingModel lib;
        AppModel &m = *lib.model;
        RootView root(m);
        root.resize(1300, 800);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        QVERIFY(lib.go(SidebarItem::recents));
        // Taken before the paste as the reference for the check that the sidebar did not move.
        const int sidebar = root.sidebar()->width();
        QString text;
        // The phrase is 36 characters long, so the loop ends after 2,778 rounds with 100,008
        // characters, well beyond what the field accepts.
        while (text.size() < 100'000)
            text += u"quarterly invoices screenshots 2024 "_s;
        QApplication::clipboard()->setText(text);
        // The field holds the focus the window gave it; the paste shows results beside
        // the sidebar.
        QLineEdit *field = root.toolbar()->searchField();
        // The focus is set with the reason a window uses. A click would open the search screen and
        // hide the sidebar, and this test needs the sidebar in place to compare its width.
        field->setFocus(Qt::ActiveWindowFocusReason);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        QVERIFY(m.searchText().size() > 30'000); // as much as the field holds
        QTRY_VERIFY_WITH_TIMEOUT(!m.isLoadingFiles(), 20000);
        auto *row = root.findChild<UnderstoodRow *>();
        QVERIFY(row);
        QTRY_VERIFY(!row->chips().isEmpty());
        QApplication::processEvents();
        QVERIFY(root.sidebar()->isVisible());
        QCOMPARE(root.sidebar()->width(), sidebar);
        QVERIFY(row->width() <= row->parentWidget()->width());
        for (ChipLabel *chip : row->chips()) {
            QVERIFY(chip->width() <= chip->sizeHint().width());
            // This 60 is in pixels, room beside the label for the rest of the chip. The 60 on the
            // next condition counts characters, from which on a label is taken to be too long to
            // show whole.
            QVERIFY(chip->width() <= ChipLabel::maxLabelWidth + 60);
            if (chip->chip().label.size() > 60)
                QVERIFY(chip->shownLabel().endsWith(QChar(0x2026)));
            // Not all chips need to have a button inside. Where there is one, it must lie within
            // the chip, so a long label cannot push it out.
            if (auto *remove = chip->findChild<QAbstractButton *>())
                QVERIFY(chip->rect().contains(remove->geometry()));
        }
    }

    // Click a file, Space, then Escape in the preview; then the next file by its key
    // or a click: the preview stays closed, and one Space opens it again.
    void previewClosedByItsOwnKeys()
    {
        BrowsingModel lib({ u"Notes/a.txt"_s, u"Notes/b.txt"_s, u"Notes/c.txt"_s });
        lib.model->setViewMode(ViewMode::grid);
        lib.model->setGroupByDate(false);
        QVERIFY(lib.go(SidebarItem::recents));
        // The preview is a shared object that outlives the test, so it is attached to this test's
        // model here and closed again at the end.
        QuickLook::shared().attach(*lib.model);
        LibraryView view(*lib.model);
        view.resize(1000, 700);
        view.show();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        auto *grid = view.findChild<GridCollectionView *>();
        QVERIFY(grid);
        QTRY_VERIFY(grid->isVisible() && grid->visualRect(IndexPath { 0, 2 }).isValid());
        const auto clickCell = [&](int i) {
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                grid->visualRect(IndexPath { 0, i }).center());
        };
        // The keys sent later name no widget, so the grid has to have the focus back before the
        // next one. Activating the window is not enough to be sure of that.
        const auto backToTheWindow = [&] {
            view.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&view));
            QTRY_VERIFY(grid->hasFocus() || grid->isAncestorOf(QApplication::focusWidget()));
        };
        PreviewWindow *preview = nullptr;
        // Waits until the preview is the active window, as Escape would otherwise go to the grid.
        // The window's pointer is kept so that the test can look at it again after it has closed.
        const auto closeWithEscape = [&] {
            QTRY_VERIFY(QuickLook::shared().isVisible());
            preview = QuickLook::shared().window();
            QVERIFY(QTest::qWaitForWindowActive(preview));
            press(Qt::Key_Escape);
            QTRY_VERIFY(!QuickLook::shared().isVisible());
            backToTheWindow();
        };

        clickCell(0);
        QTRY_COMPARE(lib.model->selectedIDs().size(), 1);
        press(Qt::Key_Space);
        closeWithEscape();
        // The selection moves on to the next file while the preview is closed. Events are run
        // before the check so that a preview reopened by the change of selection would be seen.
        press(Qt::Key_Right);
        QTRY_COMPARE(lib.model->selectedIDs().size(), 1);
        QApplication::processEvents();
        QVERIFY(!QuickLook::shared().isVisible());
        QVERIFY(!preview->isVisible());

        // One press must be enough. If the closed preview were still taken for open, this press
        // would close it and a second would be needed.
        press(Qt::Key_Space); // once
        QTRY_VERIFY(QuickLook::shared().isVisible());
        const QList<IndexPath> selected = grid->selectionIndexPaths();
        QCOMPARE(selected.size(), 1);
        // The preview has to show the file that the arrow key selected and not the one it showed
        // when it was closed.
        QCOMPARE(QuickLook::shared().item(QuickLook::shared().currentIndex()).toLocalFile(),
            grid->coordinator()->file(selected.first())->path);
        closeWithEscape();
        clickCell(2);
        QApplication::processEvents();
        QVERIFY(!QuickLook::shared().isVisible());
        QuickLook::shared().close();
    }

    // Ctrl+K, a trash command, Ctrl+Return, then Ctrl+Z wherever the focus landed:
    // the files come back.
    void undoAfterThePalette()
    {
        BrowsingModel lib({ u"Downloads/a.txt"_s, u"Downloads/b.txt"_s });
        AppModel &m = *lib.model;
        m.setOnboardingNeeded(false);
        MainWindow window(&m);
        window.resize(1300, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QVERIFY(lib.go(SidebarItem::home));
        const QString a = lib.scratch.home() + u"/Downloads/a.txt"_s;

        press(Qt::Key_K, Qt::ControlModifier);
        CommandPalette *palette = nullptr;
        QTRY_VERIFY((palette = window.findChild<CommandPalette *>()) && palette->isVisible());
        // type() and press() follow the focus, so the palette's field must have it before the
        // first letter is typed.
        QTRY_COMPARE(QApplication::focusWidget(), palette->field());
        type(u"trash txt"_s);
        // Ctrl+Return runs the plan on show, so the key waits until the preview has its run
        // button.
        QTRY_VERIFY_WITH_TIMEOUT(palette->preview() && palette->preview()->runButton(), 10000);
        QVERIFY(lib.run([&] { press(Qt::Key_Return, Qt::ControlModifier); }));
        QTRY_VERIFY(!QFileInfo::exists(a));
        // findChild() would also return a hidden palette, so this waits until the palette has
        // really been removed from the window.
        QTRY_VERIFY(!window.findChild<CommandPalette *>());
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The window hands the focus to its search field, empty, as the desktop does.
        auto *root = window.findChild<RootView *>();
        QLineEdit *field = root->toolbar()->searchField();
        if (!qobject_cast<QLineEdit *>(QApplication::focusWidget()))
            field->setFocus(Qt::ActiveWindowFocusReason);
        // Sets up the difficult case: a line edit holds the focus and has an undo of its own, but
        // it is empty. Ctrl+Z must then pass it by and bring the files back.
        QVERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
        QVERIFY(static_cast<QLineEdit *>(QApplication::focusWidget())->text().isEmpty());

        QVERIFY(lib.run([&] { press(Qt::Key_Z, Qt::ControlModifier); }));
        QTRY_VERIFY(QFileInfo::exists(a));

        // Typing of its own in a field is undone first.
        field->setFocus(Qt::MouseFocusReason);
        // With a letter typed, the same key has to undo the typing and leave the field empty.
        type(u"x"_s);
        press(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(field->text(), QString());
    }

    // Ctrl+F in the smallest window with the inspector: the search home's Done and its
    // suggestion cards and browse chips are whole, inside what the window shows.
    void searchHomeFitsTheSmallestWindow()
    {
        BrowsingModel lib({ u"Pictures/Screenshot 2026-12-14 at 09.41.12.png"_s,
            u"Documents/report.pdf"_s, u"Downloads/archive.zip"_s });
        AppModel &m = *lib.model;
        m.setOnboardingNeeded(false);
        m.setShowInspector(true);
        m.setColumnVisibility(ColumnVisibility::all);
        MainWindow window(&m);
        window.resize(MainWindow::minimumWindowSize);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QVERIFY(lib.go(SidebarItem::recents));
        // A person selects the file with a click, which takes the keyboard from the search
        // field the window gave it at start (Ctrl+F on a field that has it changes nothing).
        GridCollectionView *grid = nullptr;
        QTRY_VERIFY((grid = window.findChild<GridCollectionView *>()) && grid->isVisible());
        QTest::mouseClick(
            grid->viewport(), Qt::LeftButton, {}, grid->visualRect(IndexPath { 0, 0 }).center());
        // Comparing the whole set makes sure that the click selected the first file and nothing
        // else.
        QTRY_COMPARE(m.selectedIDs(), FileIDSet({ *m.files().first().id }));
        press(Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(m.isSearchMode());
        SearchHome *home = nullptr;
        QTRY_VERIFY((home = window.findChild<SearchHome *>()) && home->isVisible());
        // The cards are made from the library after the search home has opened, so they are waited
        // for; the loop over them would otherwise pass with nothing to check.
        QTRY_VERIFY_WITH_TIMEOUT(!home->cards().isEmpty(), 10000);
        QApplication::processEvents();
        QCOMPARE(window.width(), MainWindow::minimumWindowSize.width());
        QWidget *shown = home->scrollArea()->viewport();
        QAbstractButton *done = home->doneButton();
        QVERIFY(done->isVisible());
        QVERIFY2(insideHorizontally(done, shown),
            qPrintable(u"Done at %1, width %2 of %3"_s.arg(done->mapTo(shown, QPoint()).x())
                           .arg(done->width())
                           .arg(shown->width())));
        // A button can lie inside the view because it was squeezed. Its width is compared with its
        // size hint so that its text is known to have room as well.
        QVERIFY(done->width() >= done->sizeHint().width());
        for (QAbstractButton *chip : home->chipButtons())
            QVERIFY2(insideHorizontally(chip, shown) && chip->width() >= chip->sizeHint().width(),
                qPrintable(chip->objectName()));
        for (SuggestionCard *card : home->cards())
            QVERIFY2(insideHorizontally(card, shown), qPrintable(card->objectName()));
    }

    // The smallest window, Images, one file selected, the inspector open: the selection
    // bar lies inside its view, its count and its buttons whole, none over another.
    void selectionBarFitsTheSmallestWindow()
    {
        BrowsingModel lib(
            { u"Pictures/one.png"_s, u"Pictures/two.png"_s, u"Pictures/three.png"_s });
        AppModel &m = *lib.model;
        m.setOnboardingNeeded(false);
        m.setShowInspector(true);
        m.setColumnVisibility(ColumnVisibility::all);
        m.setViewMode(ViewMode::grid);
        MainWindow window(&m);
        window.resize(MainWindow::minimumWindowSize);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QVERIFY(lib.go(SidebarItem::forCategory(FileCategory::images)));
        GridCollectionView *grid = nullptr;
        QTRY_VERIFY((grid = window.findChild<GridCollectionView *>()) && grid->isVisible());
        QTRY_VERIFY(grid->visualRect(IndexPath { 0, 0 }).isValid());
        QTest::mouseClick(
            grid->viewport(), Qt::LeftButton, {}, grid->visualRect(IndexPath { 0, 0 }).center());
        QTRY_COMPARE(m.selectedIDs().size(), 1);
        auto *view = window.findChild<LibraryView *>();
        SelectionBar *bar = view->selectionBar();
        QTRY_VERIFY(bar->isVisible());
        QTRY_VERIFY(window.findChild<FileInspector *>());
        QApplication::processEvents();
        QCOMPARE(window.width(), MainWindow::minimumWindowSize.width());
        // The whole rectangle is compared here, so the bar may not stick out below the view any
        // more than at its sides.
        QVERIFY2(view->rect().contains(bar->geometry()),
            qPrintable(u"bar %1 wide in a view %2 wide"_s.arg(bar->width()).arg(view->width())));
        auto *count = bar->findChild<QLabel *>(u"selectionBar.count"_s);
        QVERIFY(count && count->isVisible());
        // The text has only the width inside the margins: a label 90 wide with 8 on each side has
        // 74 for its text.
        const QMargins inset = count->contentsMargins();
        QVERIFY2(count->width() - inset.left() - inset.right()
                >= count->fontMetrics().horizontalAdvance(count->text()),
            qPrintable(count->text()));
        QCOMPARE(bar->countText(), u"1 selected"_s);
        QList<QWidget *> shown { count };
        // Takes the bar's direct children only. Parts inside a button overlap that button by
        // nature and would be reported as lying over it.
        for (QWidget *w : bar->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (w != count && w->isVisible())
                shown << w;
        // Children are listed in the order they were created, so they are sorted by their left
        // edge before neighbours are compared.
        std::sort(
            shown.begin(), shown.end(), [](QWidget *x, QWidget *y) { return x->x() < y->x(); });
        // However little room there is, these two must stay in the bar and may not move to the
        // menu.
        QVERIFY(bar->button(u"clear"_s)->isVisible());
        QVERIFY(bar->button(u"trash"_s)->isVisible());
        for (int i = 0; i < shown.size(); ++i) {
            const QRect r = shown[i]->geometry();
            QVERIFY2(bar->rect().contains(r) && r.width() >= shown[i]->minimumSizeHint().width(),
                qPrintable(shown[i]->objectName() + u" cut"_s));
            // A neighbour 10 wide at x 0 has its right at 9, so the next widget has to start at 10
            // or later.
            if (i > 0)
                QVERIFY2(r.left() > shown[i - 1]->geometry().right(),
                    qPrintable(shown[i]->objectName()));
        }
        // What no longer fits is in the "More" menu, in the bar's order.
        const QStringList overflow = bar->overflowNames();
        // Each action must be in exactly one place, either shown in the bar or named in the
        // overflow. One that is in both or in neither fails.
        for (const QString &name : bar->buttonNames())
            QCOMPARE(bar->button(name)->isVisible(), !overflow.contains(name));
        if (!overflow.isEmpty())
            QVERIFY(bar->button(u"more"_s) && bar->button(u"more"_s)->isVisible());
    }
};

// Supplies main() with a QApplication and runs the slots. The generated .moc is included below
// because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestWindowUse)
#include "tst_windowuse.moc"
