#include "FolbyCore/DataDirectory.h"
#include "FolbyEngine/Engine.h"
#include "FolbyStore/FolbyDatabase.h"
#include "FolbyUI/FileGrid/AdaptiveGridLayout.h"
#include "FolbyUI/FileGrid/CellThumbnails.h"
#include "FolbyUI/FileGrid/FileCellView.h"
#include "FolbyUI/FileGrid/FileGrid.h"
#include "FolbyUI/FileGrid/FileGridCoordinator.h"
#include "FolbyUI/FileGrid/FileMenu.h"
#include "FolbyUI/FileGrid/GridCollectionView.h"
#include "FolbyUI/FileGrid/GridSectionHeader.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Model/SharedFileActions.h"
#include "FolbyUI/Model/Toast.h"
#include "FolbyUI/Thumbnails/ThumbnailCache.h"
#include "tests/support/FileFixture.h"
#include "tests/support/ScratchEngine.h"

#include <QApplication>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPromise>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <limits>

using namespace folby;
using namespace Qt::StringLiterals;

namespace {

FileItem file(
    qint64 id, const QString &name, const QDateTime &added = QDateTime(), qint64 size = 1000)
{
    FileItem f = test::listedFile(id, u"/srv/files/"_s + name, size);
    if (id <= 0)
        f.id.reset();
    if (added.isValid())
        f.addedAt = added;
    return f;
}

// Text files f1.txt … fN.txt, ids 1 … N.
FileList textFiles(int count)
{
    FileList files;
    for (int i = 1; i <= count; ++i)
        files << file(i, u"f%1.txt"_s.arg(i));
    return files;
}

// A thumbnail source whose answers the test hands out when it likes.
class HeldThumbnails : public CellThumbnails
{
public:
    QImage cached(const FileItem &, int) override { return {}; }
    QFuture<QImage> thumbnail(const FileItem &item, int) override
    {
        auto promise = std::make_shared<QPromise<QImage>>();
        promise->start();
        pending.append({ item.id.value_or(0), promise });
        return promise->future();
    }
    void answer(qint64 id)
    {
        for (auto it = pending.begin(); it != pending.end(); ++it) {
            if (it->first == id) {
                QImage image(8, 8, QImage::Format_ARGB32);
                image.fill(Qt::red);
                it->second->addResult(image);
                it->second->finish();
                pending.erase(it);
                return;
            }
        }
    }
    QList<QPair<qint64, std::shared_ptr<QPromise<QImage>>>> pending;
};

} // namespace

class TestFileGrid : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    // Layout.
    void fitColumns_data();
    void fitColumns();
    void sectionGeometry();
    void pinnedHeader();

    // Sections.
    void dateBuckets_data();
    void dateBuckets();
    void dateBucketsAtOddMidnights_data();
    void dateBucketsAtOddMidnights();
    void sectionsInFirstOccurrenceOrder();
    void signature_data();
    void signature();

    // The grid on a real model.
    void reloadOrRefresh();
    void selectionFollowsModel();
    void mouseSelection();
    void rubberBand();
    void arrowsAcrossSections();
    void movingTheSelectionKeepsTheSections();
    void aStepPaintsItsTwoCells();
    void aStepIsOnScreenBeforeTheModelHears_data();
    void aStepIsOnScreenBeforeTheModelHears();
    void arrivingRecordsPaintOnlyTheCellsOnScreenThatChanged();
    void aCellShownAgainDrawsWhatANewOneWould_data();
    void aCellShownAgainDrawsWhatANewOneWould();
    void aCellsBorderFollowsItsState_data();
    void aCellsBorderFollowsItsState();
    void selectAllKeptThroughAReload();
    void keyCommands();
    void trashFromKeyboard();
    void rightClickSelectsFirst();
    void menuRows_data();
    void menuRows();
    void dragCarriesFiles();
    void lateThumbnailDropped();
    void cellsGetPicturesFromTheCache();
    void selfTestReadings();
    void headersSumTheSizesOfTheListShown();
    void sectionsReadWithTheKeysHoldForTheirDayOnly();
    void aListThatGrowsPastItsFirstPageKeepsItsCells_data();
    void aListThatGrowsPastItsFirstPageKeepsItsCells();
    void aShortListAfterALongOneTakesTheWholeWidth();

private:
    // A grid on a real model, 1000 wide (five columns of 177), shown offscreen.
    struct Grid
    {
        test::ScratchEngine scratch;
        AppModel model { scratch.engine(), scratch.settings() };
        FileGrid grid { model };
        GridCollectionView *view = grid.collectionView();
        FileGridCoordinator *coordinator = grid.coordinator();
        QList<QUrl> opened;

        Grid()
        {
            grid.resize(1000 + 0, 700);
            view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            grid.show();
            SharedFileActions::Desktop desktop = SharedFileActions::systemDesktop();
            desktop.open = [this](const QUrl &url) { opened << url; };
            SharedFileActions::setDesktop(desktop);
        }
        ~Grid() { SharedFileActions::setDesktop(SharedFileActions::systemDesktop()); }
        QPoint center(const IndexPath &path) const { return view->visualRect(path).center(); }
        void click(const IndexPath &path, Qt::KeyboardModifiers mods = {})
        {
            QTest::mouseClick(view->viewport(), Qt::LeftButton, mods, center(path));
        }
        QList<IndexPath> selection() const { return view->selectionIndexPaths(); }
    };

    QTimeZone m_berlin = QTimeZone("Europe/Berlin");
};

namespace {

// What a widget was asked to paint since it was last emptied.
// Delivers what is already asked for: the paints a change asked for and the work it
// left for the next turn of the event loop (the margin's cells), without waiting on
// the clock.
void paintPending()
{
    for (int turn = 0; turn < 3; ++turn) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

class PaintedRegion : public QObject
{
public:
    explicit PaintedRegion(QWidget *widget) { widget->installEventFilter(this); }
    QRegion region;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            region += static_cast<QPaintEvent *>(event)->region();
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void TestFileGrid::initTestCase() { QVERIFY(m_berlin.isValid()); }

void TestFileGrid::fitColumns_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("target");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("itemWidth");
    QTest::addColumn<int>("itemHeight");
    QTest::newRow("1000 at 168") << 1000.0 << 168.0 << 5 << 177 << 223;
    QTest::newRow("one column") << 200.0 << 168.0 << 1 << 152 << 198;
    QTest::newRow("400 at 110") << 400.0 << 110.0 << 2 << 168 << 214;
    QTest::newRow("narrow cells drop a line") << 500.0 << 60.0 << 6 << 62 << 88;
    QTest::newRow("exactly 110 wide") << 158.0 << 168.0 << 1 << 110 << 156;
    QTest::newRow("109 wide") << 157.0 << 168.0 << 1 << 109 << 135;
    QTest::newRow("narrower than the insets") << 30.0 << 168.0 << 1 << 1 << 27;
    QTest::newRow("zero size is the default") << 1000.0 << 0.0 << 5 << 177 << 223;
    QTest::newRow("negative size is the default") << 1000.0 << -40.0 << 5 << 177 << 223;
    QTest::newRow("not a number is the default") << 1000.0 << std::nan("") << 5 << 177 << 223;
    QTest::newRow("infinite is the default")
        << 1000.0 << std::numeric_limits<double>::infinity() << 5 << 177 << 223;
}

void TestFileGrid::fitColumns()
{
    QFETCH(double, width);
    QFETCH(double, target);
    QFETCH(int, columns);
    QFETCH(int, itemWidth);
    QFETCH(int, itemHeight);
    const GridFit fit = AdaptiveGridLayout::fit(width, target);
    QCOMPARE(fit.columns, columns);
    QCOMPARE(fit.itemWidth, itemWidth);
    QCOMPARE(fit.itemHeight, itemHeight);

    // Laid out, a full row fills the width between the insets exactly.
    AdaptiveGridLayout layout;
    layout.setTargetSize(target);
    layout.prepare(int(width), { columns * 2 }, { false });
    const QRect first = layout.itemFrame({ 0, 0 });
    const QRect last = layout.itemFrame({ 0, columns - 1 });
    QCOMPARE(first.left(), AdaptiveGridLayout::insetLeft);
    if (itemWidth > 1)
        QCOMPARE(last.right() + 1, int(width) - AdaptiveGridLayout::insetRight);
    QCOMPARE(layout.itemFrame({ 0, columns }).top(),
        first.top() + itemHeight + AdaptiveGridLayout::lineSpacing);
}

void TestFileGrid::sectionGeometry()
{
    // Two titled sections (7 and 0 cells) and an untitled one of 3, 1000 wide: 5 columns.
    AdaptiveGridLayout layout;
    layout.prepare(1000, { 7, 0, 3 }, { true, true, false });
    QCOMPARE(layout.headerFrame(0), QRect(0, 0, 1000, 46));
    QCOMPARE(layout.itemFrame({ 0, 0 }).topLeft(), QPoint(24, 46 + 10));
    QCOMPARE(layout.itemFrame({ 0, 5 }).top(), 56 + 223 + 14);
    const int firstBottom = 56 + 2 * 223 + 14 + 20;
    QCOMPARE(layout.sectionFrame(0).bottom() + 1, firstBottom);
    QCOMPARE(layout.headerFrame(1).top(), firstBottom);
    QVERIFY(layout.headerFrame(2).isEmpty());
    QCOMPARE(layout.itemFrame({ 2, 0 }).top(), layout.sectionFrame(2).top() + 10);
    QCOMPARE(layout.contentHeight(), layout.sectionFrame(2).bottom() + 1);

    // Hit testing: a cell, the gap between cells, a header, out of range.
    QCOMPARE(
        layout.indexPathAt(layout.itemFrame({ 0, 6 }).center()), std::optional(IndexPath { 0, 6 }));
    QCOMPARE(layout.indexPathAt(QPoint(layout.itemFrame({ 0, 0 }).right() + 5, 100)), std::nullopt);
    QCOMPARE(layout.indexPathAt(QPoint(500, 20)), std::nullopt);
    QCOMPARE(layout.indexPathAt(QPoint(
                 layout.itemFrame({ 0, 3 }).center().x(), layout.itemFrame({ 0, 5 }).center().y())),
        std::nullopt); // row two has two cells
    const QList<IndexPath> band = layout.indexPathsIn(QRect(0, 0, 1000, 60));
    QCOMPARE(band.size(), 5);
    QCOMPARE(layout.indexPathsIn(layout.sectionFrame(2)).size(), 3);

    // Moving by rows keeps the column, clamped to a short last row.
    QCOMPARE(layout.cellAt(0, 1, 4), std::optional(IndexPath { 0, 6 }));
    QCOMPARE(layout.cellAt(0, 2, 0), std::nullopt);
}

void TestFileGrid::pinnedHeader()
{
    AdaptiveGridLayout layout;
    layout.prepare(1000, { 10, 10 }, { true, true });
    const QRect first = layout.sectionFrame(0);
    // Scrolled into the first section: its header sits at the top of the view.
    QCOMPARE(layout.pinnedHeaderFrame(0, 300).top(), 300);
    // Near the end of the section the next header pushes it up.
    QCOMPARE(layout.pinnedHeaderFrame(0, first.bottom() - 10).top(), first.bottom() + 1 - 46);
    QCOMPARE(layout.pinnedHeaderFrame(1, 0).top(), first.bottom() + 1);
}

void TestFileGrid::dateBuckets_data()
{
    QTest::addColumn<QDateTime>("date");
    QTest::addColumn<QString>("title");
    // Today is 31 March 2026 in Berlin; clocks went forward on 29 March, so the
    // boundaries a week and a month back are whole calendar days, not 24-hour steps.
    const auto at = [this](int month, int day, int hour, int minute = 0) {
        return QDateTime(QDate(2026, month, day), QTime(hour, minute), m_berlin);
    };
    QTest::newRow("start of today") << at(3, 31, 0) << u"Today"_s;
    QTest::newRow("future") << at(4, 5, 12) << u"Today"_s;
    QTest::newRow("a second before today") << at(3, 31, 0).addSecs(-1) << u"Yesterday"_s;
    QTest::newRow("start of yesterday") << at(3, 30, 0) << u"Yesterday"_s;
    QTest::newRow("seven days back") << at(3, 24, 0) << u"Last 7 days"_s;
    QTest::newRow("an hour before that, across the clock change")
        << at(3, 23, 23, 30) << u"Last 30 days"_s;
    QTest::newRow("thirty days back") << at(3, 1, 0) << u"Last 30 days"_s;
    QTest::newRow("thirty-one days back") << at(2, 28, 0) << u"Earlier"_s;
    QTest::newRow("no date") << QDateTime() << u"Earlier"_s;
}

void TestFileGrid::dateBuckets()
{
    QFETCH(QDateTime, date);
    QFETCH(QString, title);
    const QDateTime now(QDate(2026, 3, 31), QTime(15, 0), m_berlin);
    const auto sections = FileGrid::dateSections(
        { file(1, u"a.txt"_s, date.isValid() ? date.toUTC() : QDateTime()) }, now.toUTC(),
        m_berlin);
    QCOMPARE(sections.size(), 1);
    QCOMPARE(sections.first().title, std::optional(title));
}

void TestFileGrid::dateBucketsAtOddMidnights_data()
{
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QDateTime>("now"); // in UTC
    QTest::addColumn<QDateTime>("date"); // in UTC
    QTest::addColumn<QString>("title");
    const auto utc = [](int month, int day, int hour, int minute) {
        return QDateTime(QDate(2026, month, day), QTime(hour, minute), Qt::UTC);
    };
    // Havana skips 8 March's midnight (23:59:59 CST, then 01:00 CDT = 05:00 UTC): the day
    // starts at 01:00, and 23:30 the evening before is yesterday's.
    QTest::newRow("skipped midnight: the evening before")
        << u"America/Havana"_s << utc(3, 8, 5, 5) << utc(3, 8, 4, 30) << u"Yesterday"_s;
    QTest::newRow("skipped midnight: the day's first minute")
        << u"America/Havana"_s << utc(3, 8, 5, 5) << utc(3, 8, 5, 0) << u"Today"_s;
    QTest::newRow("skipped midnight, a day later: its evening before")
        << u"America/Havana"_s << utc(3, 9, 4, 30) << utc(3, 8, 3, 59) << u"Last 7 days"_s;
    QTest::newRow("skipped midnight, a day later: its first minute")
        << u"America/Havana"_s << utc(3, 9, 4, 30) << utc(3, 8, 5, 0) << u"Yesterday"_s;
    // The Azores live 25 October's first hour twice (00:00 +00, then 00:00 -01 at 01:00
    // UTC): both are today's, and 23:59 the evening before is yesterday's.
    QTest::newRow("repeated midnight: the first pass")
        << u"Atlantic/Azores"_s << utc(10, 25, 1, 30) << utc(10, 25, 0, 10) << u"Today"_s;
    QTest::newRow("repeated midnight: the second pass")
        << u"Atlantic/Azores"_s << utc(10, 25, 1, 30) << utc(10, 25, 1, 10) << u"Today"_s;
    QTest::newRow("repeated midnight: the evening before")
        << u"Atlantic/Azores"_s << utc(10, 25, 1, 30) << utc(10, 24, 23, 59) << u"Yesterday"_s;
    QTest::newRow("five past midnight: a file from 23:58")
        << u"Asia/Kolkata"_s << utc(12, 14, 18, 35) << utc(12, 14, 18, 28) << u"Yesterday"_s;
}

void TestFileGrid::dateBucketsAtOddMidnights()
{
    QFETCH(QString, zone);
    QFETCH(QDateTime, now);
    QFETCH(QDateTime, date);
    QFETCH(QString, title);
    const QTimeZone tz(zone.toUtf8());
    QVERIFY(tz.isValid());
    const auto sections = FileGrid::dateSections({ file(1, u"a.txt"_s, date) }, now, tz);
    QCOMPARE(sections.size(), 1);
    QCOMPARE(sections.first().title, std::optional(title));
}

void TestFileGrid::sectionsInFirstOccurrenceOrder()
{
    const QDateTime now(QDate(2026, 6, 10), QTime(12, 0), m_berlin);
    const FileList files = { file(1, u"old.txt"_s, now.addDays(-200)), file(2, u"new.txt"_s, now),
        file(3, u"older.txt"_s, now.addDays(-300)), file(4, u"undated.txt"_s) };
    const auto sections = FileGrid::dateSections(files, now, m_berlin);
    QCOMPARE(sections.size(), 2);
    QCOMPARE(sections[0].title, std::optional(u"Earlier"_s));
    QCOMPARE(sections[0].files.size(), 3);
    QCOMPARE(sections[0].files[1].name, u"older.txt"_s);
    QCOMPARE(sections[1].title, std::optional(u"Today"_s));
    QVERIFY(FileGrid::dateSections({}, now, m_berlin).isEmpty());
}

void TestFileGrid::signature_data()
{
    QTest::addColumn<FileGridSection>("section");
    QTest::addColumn<QString>("expected");
    QTest::newRow("untitled") << FileGridSection { std::nullopt,
        { file(4, u"a.txt"_s), file(9, u"b.txt"_s), file(2, u"c.txt"_s) } }
                              << u":4,9,2;3"_s;
    QTest::newRow("empty today") << FileGridSection { u"Today"_s, {} } << u"Today:;0"_s;
    // Files without an id are not named, but they count.
    QTest::newRow("without ids") << FileGridSection { std::nullopt,
        { file(0, u"x.txt"_s), file(5, u"y.txt"_s) } }
                                 << u":5;2"_s;
}

void TestFileGrid::signature()
{
    QFETCH(FileGridSection, section);
    QFETCH(QString, expected);
    QCOMPARE(FileGridCoordinator::signature(section), expected);
}

void TestFileGrid::reloadOrRefresh()
{
    Grid g;
    FileList files = { file(1, u"a.txt"_s), file(2, u"b.txt"_s), file(3, u"c.txt"_s) };
    const int before = g.coordinator->reloadCount();
    g.grid.setContent(files, false, CellDetail::standard);
    QCOMPARE(g.coordinator->reloadCount(), before + 1);
    QCOMPARE(g.coordinator->numberOfSections(), 1);
    QCOMPARE(g.coordinator->headerSize(0, 1000), QSize(0, 0));

    // A renamed file in place: the cell on screen shows the new name, no reload.
    files[1].name = u"renamed.txt"_s;
    g.grid.setContent(files, false, CellDetail::standard);
    QCOMPARE(g.coordinator->reloadCount(), before + 1);
    QCOMPARE(g.coordinator->refreshCount(), 1);
    QCOMPARE(g.view->cellForItem({ 0, 1 })->title(), u"renamed.txt"_s);

    // The same list again changes nothing.
    g.grid.setContent(files, false, CellDetail::standard);
    QCOMPARE(g.coordinator->refreshCount(), 1);

    // A file without an id comes at the end: the list grew past what it held, so its cells
    // stay and the new one is laid out; gone again, the list is laid out anew.
    files.append(file(0, u"no-id.txt"_s));
    g.grid.setContent(files, false, CellDetail::standard);
    QCOMPARE(g.coordinator->reloadCount(), before + 1);
    QCOMPARE(g.coordinator->extensionCount(), 1);
    QCOMPARE(g.coordinator->numberOfItems(0), 4);
    QCOMPARE(g.view->cellForItem({ 0, 3 })->title(), u"no-id.txt"_s);
    files.removeLast();
    g.grid.setContent(files, false, CellDetail::standard);
    QCOMPARE(g.coordinator->reloadCount(), before + 2);
    QCOMPARE(g.coordinator->numberOfItems(0), 3);

    // Detail and grouping reload.
    g.grid.setContent(files, false, CellDetail::size);
    QCOMPARE(g.coordinator->reloadCount(), before + 3);
    QCOMPARE(g.view->cellForItem({ 0, 0 })->badgeText(), u" 1 KB "_s);
    g.grid.setContent(files, true, CellDetail::size);
    QCOMPARE(g.coordinator->reloadCount(), before + 4);
    QVERIFY(g.view->sectionHeadersPinToVisibleBounds());
    g.grid.setContent({}, true, CellDetail::size);
    QCOMPARE(g.coordinator->numberOfSections(), 0);

    // A cell size that is not a number does not reach the layout.
    g.model.setCellSize(std::nan(""));
    g.grid.setContent(files, false, CellDetail::standard);
    QCOMPARE(g.view->gridLayout().itemSize(), QSize(177, 223));
}

void TestFileGrid::selectionFollowsModel()
{
    Grid g;
    g.grid.setContent({ file(1, u"a.txt"_s), file(2, u"b.txt"_s), file(0, u"c.txt"_s) }, false,
        CellDetail::standard);
    QSignalSpy modelChanges(&g.model, &AppModel::selectedIDsChanged);
    g.model.setSelectedIDs({ 2 });
    QCOMPARE(g.selection(), (QList<IndexPath> { { 0, 1 } }));
    QCOMPARE(modelChanges.size(), 1); // no echo back into the model

    // Ids the grid does not show: the grid selects nothing, the model keeps them.
    g.model.setSelectedIDs({ 77 });
    QVERIFY(g.selection().isEmpty());
    QCOMPARE(g.model.selectedIDs(), (FileIDSet { 77 }));
    // The next click replaces them; a file without an id adds nothing.
    g.click({ 0, 0 });
    QCOMPARE(g.model.selectedIDs(), (FileIDSet { 1 }));
    g.click({ 0, 2 }, Qt::ControlModifier);
    QCOMPARE(g.selection().size(), 2);
    QCOMPARE(g.model.selectedIDs(), (FileIDSet { 1 }));
}

void TestFileGrid::mouseSelection()
{
    Grid g;
    FileList files = textFiles(12);
    g.grid.setContent(files, false, CellDetail::standard);
    g.click({ 0, 2 });
    QCOMPARE(g.model.selectedIDs(), (FileIDSet { 3 }));
    QCOMPARE(g.view->accessibleDescription(), u"f3.txt, Text files, 1 KB"_s);
    g.click({ 0, 6 }, Qt::ShiftModifier);
    QCOMPARE(g.model.selectedIDs(), (FileIDSet { 3, 4, 5, 6, 7 }));
    g.click({ 0, 4 }, Qt::ControlModifier);
    QCOMPARE(g.model.selectedIDs(), (FileIDSet { 3, 4, 6, 7 }));
    // A plain click on a selected cell leaves it alone.
    g.click({ 0, 6 });
    QCOMPARE(g.model.selectedIDs(), (FileIDSet { 7 }));
    // A click on empty space clears.
    QTest::mouseClick(g.view->viewport(), Qt::LeftButton, {}, QPoint(10, 600));
    QVERIFY(g.model.selectedIDs().isEmpty());
    // A double click opens exactly that file, whatever else is selected.
    g.click({ 0, 0 });
    g.click({ 0, 1 }, Qt::ControlModifier);
    QTest::mouseDClick(g.view->viewport(), Qt::LeftButton, Qt::ControlModifier, g.center({ 0, 8 }));
    QCOMPARE(g.opened, (QList<QUrl> { QUrl::fromLocalFile(u"/srv/files/f9.txt"_s) }));
}

void TestFileGrid::rubberBand()
{
    Grid g;
    FileList files = textFiles(10);
    g.grid.setContent(files, false, CellDetail::standard);
    // From the gap left of the first cell to the middle of the third cell of row two.
    const QPoint from(4, 4);
    const QPoint to = g.center({ 0, 7 });
    QTest::mousePress(g.view->viewport(), Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, to, g.view->viewport()->mapToGlobal(to), Qt::NoButton,
        Qt::LeftButton, {});
    QApplication::sendEvent(g.view->viewport(), &move);
    QTest::mouseRelease(g.view->viewport(), Qt::LeftButton, {}, to);
    QCOMPARE(g.model.selectedIDs(), (FileIDSet { 1, 2, 3, 6, 7, 8 }));
}

void TestFileGrid::arrowsAcrossSections()
{
    Grid g;
    const QDateTime now = QDateTime::currentDateTime();
    FileList files;
    for (int i = 1; i <= 7; ++i) // Today: rows of 5 and 2
        files << file(i, u"t%1.txt"_s.arg(i), now);
    for (int i = 8; i <= 10; ++i) // Earlier: one row of 3
        files << file(i, u"e%1.txt"_s.arg(i), now.addYears(-1));
    g.grid.setContent(files, true, CellDetail::standard);
    QCOMPARE(g.coordinator->numberOfSections(), 2);
    g.view->setFocus();
    g.click({ 0, 4 }); // top right
    QTest::keyClick(g.view, Qt::Key_Down); // to the short row: its last cell
    QCOMPARE(g.selection(), (QList<IndexPath> { { 0, 6 } }));
    QTest::keyClick(g.view, Qt::Key_Down); // into the next section, same column clamped
    QCOMPARE(g.selection(), (QList<IndexPath> { { 1, 1 } }));
    QTest::keyClick(g.view, Qt::Key_Left);
    QTest::keyClick(g.view, Qt::Key_Left); // back over the section boundary
    QCOMPARE(g.selection(), (QList<IndexPath> { { 0, 6 } }));
    QTest::keyClick(g.view, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(g.view, Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(g.model.selectedIDs(), (FileIDSet { 7, 8, 9 }));
    QTest::keyClick(g.view, Qt::Key_Up); // from the moved end: the last row above, same column
    QCOMPARE(g.selection(), (QList<IndexPath> { { 0, 6 } }));
    QTest::keyClick(g.view, Qt::Key_Up);
    QCOMPARE(g.selection(), (QList<IndexPath> { { 0, 1 } }));
}

// A long list is split into sections once: moving the selection through it hands the
// grid the same list again, which neither splits nor compares it anew, nor reads it.
void TestFileGrid::movingTheSelectionKeepsTheSections()
{
    Grid g;
    const QDateTime now = QDateTime::currentDateTime();
    FileList files;
    for (int i = 1; i <= 3000; ++i)
        files << file(i, u"f%1.txt"_s.arg(i), now.addDays(-i / 100));
    const FileWindow window(files);
    g.model.setFiles(window);
    g.grid.setContent(window, true, CellDetail::standard);
    // Today, Yesterday, the last 7 and 30 days, and a month where the 30 days end.
    QVERIFY(g.coordinator->numberOfSections() >= 4);
    const int sectionings = g.coordinator->sectioningCount();
    const int reloads = g.coordinator->reloadCount();
    const qsizetype copies = window.cache()->recordsCopied();
    g.view->setFocus();
    g.click({ 0, 0 });
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(g.view, Qt::Key_PageDown);
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(g.view, Qt::Key_Down);
    QCOMPARE(g.model.selectedIDs().size(), 1);
    QVERIFY(*g.model.selectedIDs().begin() > 100);
    QCOMPARE(g.coordinator->sectioningCount(), sectionings);
    QCOMPARE(g.coordinator->reloadCount(), reloads);
    // Only the cells that came into view took their records: no pass over the list.
    QVERIFY(window.cache()->recordsCopied() - copies < files.size());
}

// A step from cell to cell paints again the cell it leaves and the cell it reaches, not
// the whole grid and what floats over it.
void TestFileGrid::aStepPaintsItsTwoCells()
{
    Grid g;
    FileList files = textFiles(40);
    g.grid.setContent(files, false, CellDetail::standard);
    g.grid.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&g.grid));
    g.view->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), g.view);
    g.click({ 0, 1 });
    PaintedRegion painted(g.view->viewport());
    QTRY_VERIFY(!painted.region.isEmpty()); // the click's own painting is done
    painted.region = QRegion();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down); // five columns: a row down
    QCOMPARE(g.selection(), (QList<IndexPath> { { 0, 6 } }));
    QTRY_VERIFY(!painted.region.isEmpty());
    QVERIFY(painted.region.contains(g.view->visualRect({ 0, 1 })));
    QVERIFY(painted.region.contains(g.view->visualRect({ 0, 6 })));
    for (const IndexPath &untouched :
        { IndexPath { 0, 3 }, IndexPath { 0, 8 }, IndexPath { 0, 11 } })
        QVERIFY(!painted.region.intersects(g.view->visualRect(untouched)));
}

// A step by key is painted before the rest of the window is told of it: when the
// model's selection changes, the cell the selection moved to has been painted.
void TestFileGrid::aStepIsOnScreenBeforeTheModelHears_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("before"); // presses of the key first
    QTest::newRow("down, on screen") << int(Qt::Key_Down) << 0;
    QTest::newRow("down, scrolling a row") << int(Qt::Key_Down) << 3;
    QTest::newRow("page down") << int(Qt::Key_PageDown) << 0;
}

void TestFileGrid::aStepIsOnScreenBeforeTheModelHears()
{
    QFETCH(int, key);
    QFETCH(int, before);
    Grid g;
    g.grid.setContent(textFiles(200), false, CellDetail::standard);
    g.grid.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&g.grid));
    g.view->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), g.view);
    g.click({ 0, 0 });
    for (int i = 0; i < before; ++i)
        QTest::keyClick(g.view, Qt::Key(key));
    PaintedRegion painted(g.view->viewport());
    paintPending(); // what is left of the steps before is painted
    painted.region = QRegion();
    QRegion paintedWhenTold;
    bool told = false;
    connect(&g.model, &AppModel::selectedIDsChanged, &g.grid, [&] {
        told = true;
        paintedWhenTold = painted.region;
    });
    const int top = g.view->verticalScrollBar()->value();
    QTest::keyClick(g.view, Qt::Key(key));
    QVERIFY(told);
    QCOMPARE(g.selection().size(), 1);
    const QRect reached = g.view->visualRect(g.selection().first()) & g.view->viewport()->rect();
    QVERIFY(!reached.isEmpty());
    QVERIFY2(paintedWhenTold.contains(reached),
        qPrintable(u"scrolled by %1"_s.arg(g.view->verticalScrollBar()->value() - top)));
}

// Records arrive for the rows on screen and those a screen beyond: the cells off screen
// are made ready without painting, and on screen only a cell whose file changed is.
void TestFileGrid::arrivingRecordsPaintOnlyTheCellsOnScreenThatChanged()
{
    Grid g;
    FileList files = textFiles(40);
    g.grid.setContent(files, false, CellDetail::standard);
    QTRY_VERIFY(g.view->cellForItem({ 0, 20 })); // the margin, prepared on the next turn
    QVERIFY(!g.view->visualRect({ 0, 20 }).intersects(g.view->viewport()->rect()));
    PaintedRegion painted(g.view->viewport());
    paintPending(); // the list's own painting is done
    painted.region = QRegion();

    files[20].name = u"off-screen.txt"_s;
    g.grid.setContent(files, false, CellDetail::standard);
    QCOMPARE(g.view->cellForItem({ 0, 20 })->title(), u"off-screen.txt"_s);
    files[2].name = u"on-screen.txt"_s;
    g.grid.setContent(files, false, CellDetail::standard);
    QTRY_VERIFY(!painted.region.isEmpty());
    QVERIFY(painted.region.contains(g.view->visualRect({ 0, 2 })));
    for (const IndexPath &untouched :
        { IndexPath { 0, 0 }, IndexPath { 0, 4 }, IndexPath { 0, 7 }, IndexPath { 0, 12 } })
        QVERIFY(!painted.region.intersects(g.view->visualRect(untouched)));
}

// A cell of the pool configured again, for another file or for new fields of its own,
// draws what a cell configured once with them draws.
void TestFileGrid::aCellShownAgainDrawsWhatANewOneWould_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("size");
    const QString longName = u"quarterly-report-for-the-whole-department-final.txt"_s;
    QTest::newRow("the same fields") << longName << qint64(1000);
    QTest::newRow("another name") << u"notes.txt"_s << qint64(1000);
    QTest::newRow("another size") << longName << qint64(5'000'000);
}

void TestFileGrid::aCellShownAgainDrawsWhatANewOneWould()
{
    QFETCH(QString, name);
    QFETCH(qint64, size);
    const FileItem first = file(1, u"quarterly-report-for-the-whole-department-final.txt"_s);
    FileItem next = first;
    next.name = name;
    next.size = size;
    const auto drawn = [](const FileCellView &cell) {
        QImage image(200, 250, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        cell.paint(painter, QRect(8, 8, 177, 223), Appearance::light, true);
        return image;
    };
    FileCellView shownAgain;
    shownAgain.configure(first, CellDetail::standard, 168);
    drawn(shownAgain);
    shownAgain.configure(next, CellDetail::standard, 168);
    FileCellView once;
    once.configure(next, CellDetail::standard, 168);
    QVERIFY(drawn(shownAgain) == drawn(once));
}

// The well's border is drawn for the cell's state, also once the plain border of a cell
// of that size has been drawn: a pixel just inside the plain one-point edge is the
// well's fill at rest and the border when selected or under the pointer.
void TestFileGrid::aCellsBorderFollowsItsState_data()
{
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("hovering");
    QTest::newRow("selected") << true << false;
    QTest::newRow("under the pointer") << false << true;
}

void TestFileGrid::aCellsBorderFollowsItsState()
{
    QFETCH(bool, selected);
    QFETCH(bool, hovering);
    FileCellView cell;
    cell.configure(file(1, u"a.txt"_s), CellDetail::standard, 168);
    const QRect frame(8, 8, 177, 223);
    const QPoint inside(frame.left() + 1, frame.top() + frame.width() / 2);
    const auto drawn = [&] {
        QImage image(200, 250, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        cell.paint(painter, frame, Appearance::light, true);
        return image.pixelColor(inside);
    };
    const QColor atRest = drawn();
    cell.setSelected(selected);
    cell.setHovering(hovering);
    QVERIFY(drawn() != atRest);
}

void TestFileGrid::selectAllKeptThroughAReload()
{
    Grid g;
    const QDateTime now = QDateTime::currentDateTime();
    FileList files;
    for (int i = 1; i <= 90; ++i)
        files << file(i, u"f%1.txt"_s.arg(i), now.addDays(-i / 10));
    g.model.setFiles(FileWindow(files));
    g.grid.setContent(FileWindow(files), true, CellDetail::standard);
    QVERIFY(g.coordinator->numberOfSections() >= 3);
    g.view->setFocus();
    QTest::keyClick(g.view, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(g.model.selectedIDs().size(), 90);
    QCOMPARE(g.selection().size(), 90);

    // Every third file leaves the list: the others stay selected, in their new places,
    // and the cells that moved into the places of those gone are not.
    FileList left;
    for (int i = 0; i < files.size(); ++i) {
        if (i % 3)
            left << files[i];
    }
    FileIDSet kept;
    for (const FileItem &f : std::as_const(left))
        kept.insert(*f.id);
    const int reloads = g.coordinator->reloadCount();
    g.model.setFiles(FileWindow(left));
    g.grid.setContent(FileWindow(left), true, CellDetail::standard);
    g.model.setSelectedIDs(kept);
    QCOMPARE(g.coordinator->reloadCount(), reloads + 1);
    QList<IndexPath> expected;
    for (const FileItem &f : std::as_const(left))
        expected << *g.coordinator->pathOf(*f.id);
    std::sort(expected.begin(), expected.end());
    QCOMPARE(g.selection(), expected);
    for (const IndexPath &path : g.selection())
        QVERIFY(kept.contains(*g.coordinator->file(path)->id));

    // The files come back (an undo): they show unselected, the rest as they were.
    g.model.setFiles(FileWindow(files));
    g.grid.setContent(FileWindow(files), true, CellDetail::standard);
    QCOMPARE(g.model.selectedIDs(), kept);
    QCOMPARE(g.selection().size(), left.size());
    for (int i = 0; i < files.size(); ++i)
        QCOMPARE(g.view->isSelected(*g.coordinator->pathOf(*files[i].id)), i % 3 != 0);
    // Ctrl+A selects the grid as laid out now.
    QTest::keyClick(g.view, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(g.model.selectedIDs().size(), 90);
}

void TestFileGrid::keyCommands()
{
    Grid g;
    FileList files = textFiles(25);
    g.grid.setContent(files, false, CellDetail::standard);
    g.view->setFocus();
    // Return with 25 selected opens the first 20 in grid order.
    QTest::keyClick(g.view, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(g.model.selectedIDs().size(), 25);
    QTest::keyClick(g.view, Qt::Key_Return);
    QCOMPARE(g.opened.size(), 20);
    QCOMPARE(g.opened.first(), QUrl::fromLocalFile(u"/srv/files/f1.txt"_s));
    QCOMPARE(g.opened.last(), QUrl::fromLocalFile(u"/srv/files/f20.txt"_s));

    // Space twice opens and closes the preview, starting at the first selected cell.
    g.click({ 0, 7 });
    g.click({ 0, 3 }, Qt::ControlModifier);
    QTest::keyClick(g.view, Qt::Key_Space);
    QCOMPARE(g.model.quickLookURL(), QUrl::fromLocalFile(u"/srv/files/f4.txt"_s));
    // With the preview open, Shift-extending moves it to the last selected cell.
    QTest::keyClick(g.view, Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(g.selection(), (QList<IndexPath> { { 0, 3 }, { 0, 4 } }));
    QCOMPARE(g.model.quickLookURL(), QUrl::fromLocalFile(u"/srv/files/f5.txt"_s));
    // Escape closes it and keeps the selection.
    const FileIDSet selected = g.model.selectedIDs();
    QTest::keyClick(g.view, Qt::Key_Escape);
    QVERIFY(g.model.quickLookURL().isEmpty());
    QCOMPARE(g.model.selectedIDs(), selected);
    // With the preview closed, Escape goes on to the window.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(g.view, &escape);
    QVERIFY(!escape.isAccepted());
    QTest::keyClick(g.view, Qt::Key_Space);
    QVERIFY(!g.model.quickLookURL().isEmpty());
    QTest::keyClick(g.view, Qt::Key_Space);
    QVERIFY(g.model.quickLookURL().isEmpty());
}

void TestFileGrid::trashFromKeyboard()
{
    Grid g;
    for (const QString &name : { u"a.txt"_s, u"b.txt"_s, u"c.txt"_s, u"report.pdf"_s })
        g.scratch.write(u"Docs/"_s + name, "x");
    g.scratch.indexHome();
    g.model.setSelection(SidebarItem::recents);
    QTRY_COMPARE(g.model.files().size(), 4);
    FileList files = g.model.files().items();
    std::sort(files.begin(), files.end(),
        [](const FileItem &a, const FileItem &b) { return a.name < b.name; });
    g.grid.setContent(files, false, CellDetail::standard);
    g.view->setFocus();

    // Backspace without Ctrl, and Alt+Backspace, trash nothing.
    g.click({ 0, 3 });
    QTest::keyClick(g.view, Qt::Key_Backspace);
    QTest::keyClick(g.view, Qt::Key_Backspace, Qt::AltModifier);
    QVERIFY(QFile::exists(files[3].path));

    QSignalSpy finished(&g.model, &AppModel::operationFinished);
    QTest::keyClick(g.view, Qt::Key_Backspace, Qt::ControlModifier);
    QVERIFY(finished.wait());
    QVERIFY(!QFile::exists(files[3].path));
    QTRY_VERIFY(!g.model.batches().isEmpty());
    QCOMPARE(g.model.batches().first().title, u"Moved \u201creport.pdf\u201d to the Trash"_s);

    g.click({ 0, 0 });
    g.click({ 0, 2 }, Qt::ShiftModifier);
    QTest::keyClick(g.view, Qt::Key_Backspace, Qt::ControlModifier);
    QVERIFY(finished.wait());
    QTRY_COMPARE(g.model.batches().first().title, u"Moved 3 items to the Trash"_s);
    QVERIFY(!QFile::exists(files[0].path));
}

void TestFileGrid::rightClickSelectsFirst()
{
    Grid g;
    FileList files = textFiles(6);
    g.grid.setContent(files, false, CellDetail::standard);
    FileIDSet selectedWhenShown;
    int menuRows = -1;
    g.view->menuPresenter = [&](QMenu *menu, const QPoint &) {
        selectedWhenShown = g.model.selectedIDs();
        menuRows = int(menu->actions().size());
        menu->deleteLater();
    };
    g.click({ 0, 0 });
    g.click({ 0, 1 }, Qt::ControlModifier);
    // On an unselected cell: that cell alone, in the model before the menu shows.
    QContextMenuEvent onOther(QContextMenuEvent::Mouse, g.center({ 0, 4 }),
        g.view->viewport()->mapToGlobal(g.center({ 0, 4 })));
    QApplication::sendEvent(g.view->viewport(), &onOther);
    QCOMPARE(selectedWhenShown, (FileIDSet { 5 }));
    QCOMPARE(menuRows, 13); // one file without text
    // On a selected cell of several: the whole selection stays.
    g.click({ 0, 0 }, Qt::ControlModifier);
    QContextMenuEvent onSelected(QContextMenuEvent::Mouse, g.center({ 0, 0 }),
        g.view->viewport()->mapToGlobal(g.center({ 0, 0 })));
    QApplication::sendEvent(g.view->viewport(), &onSelected);
    QCOMPARE(selectedWhenShown, (FileIDSet { 1, 5 }));
    QCOMPARE(menuRows, 11);
    // Over empty space: no menu.
    menuRows = -1;
    QContextMenuEvent onEmpty(QContextMenuEvent::Mouse, QPoint(10, 650),
        g.view->viewport()->mapToGlobal(QPoint(10, 650)));
    QApplication::sendEvent(g.view->viewport(), &onEmpty);
    QCOMPARE(menuRows, -1);
}

void TestFileGrid::menuRows_data()
{
    QTest::addColumn<QList<int>>("ocrStates");
    QTest::addColumn<QStringList>("titles");
    const QString sep = u"-"_s;
    QTest::newRow("one file with text")
        << QList<int> { 1 }
        << QStringList { u"Quick Look"_s, u"Open"_s, u"Open With"_s, u"Show in Files"_s, sep,
               u"Copy"_s, u"Copy Path"_s, u"Copy Text"_s, sep, u"Rename\u2026"_s,
               u"Pin \u201cDesktop\u201d to Sidebar"_s, u"Share\u2026"_s, sep, u"Move to Trash"_s };
    QTest::newRow("one file without text")
        << QList<int> { 0 }
        << QStringList { u"Quick Look"_s, u"Open"_s, u"Open With"_s, u"Show in Files"_s, sep,
               u"Copy"_s, u"Copy Path"_s, sep, u"Rename\u2026"_s,
               u"Pin \u201cDesktop\u201d to Sidebar"_s, u"Share\u2026"_s, sep, u"Move to Trash"_s };
    QTest::newRow("two files without text")
        << QList<int> { 0, 0 }
        << QStringList { u"Quick Look"_s, u"Open"_s, u"Open With"_s, u"Show in Files"_s, sep,
               u"Copy"_s, u"Copy Path"_s, sep, u"Share\u2026"_s, sep, u"Move to Trash"_s };
    QTest::newRow("the second of two with text")
        << QList<int> { 0, 1 }
        << QStringList { u"Quick Look"_s, u"Open"_s, u"Open With"_s, u"Show in Files"_s, sep,
               u"Copy"_s, u"Copy Path"_s, u"Copy Text"_s, sep, u"Share\u2026"_s, sep,
               u"Move to Trash"_s };
}

void TestFileGrid::menuRows()
{
    QFETCH(QList<int>, ocrStates);
    QFETCH(QStringList, titles);
    test::ScratchEngine scratch;
    AppModel model(scratch.engine(), scratch.settings());
    FileList files;
    for (int i = 0; i < ocrStates.size(); ++i) {
        FileItem f = test::listedFile(i + 1, u"/home/me/Desktop/Screenshot %1.png"_s.arg(i), 1000);
        f.ocrState = ocrStates[i];
        files << f;
    }
    QWidget view;
    std::unique_ptr<QMenu> menu(FileMenu::menu(files, model, &view, QPoint(5, 5)));
    QStringList shown;
    for (QAction *a : menu->actions())
        shown << (a->isSeparator() ? u"-"_s : a->text());
    QCOMPARE(shown, titles);
    QVERIFY(menu->actions().at(2)->menu()); // Open With is a submenu, even when empty

    // Quick Look previews the first file; Rename names the first file to the model.
    menu->actions().at(0)->trigger();
    QCOMPARE(model.quickLookURL(), QUrl::fromLocalFile(files.first().path));
    QVERIFY(std::unique_ptr<QMenu>(FileMenu::menu({}, model, &view, {}))->actions().isEmpty());
}

void TestFileGrid::dragCarriesFiles()
{
    Grid g;
    FileList files = { file(1, u"a b.txt"_s), file(2, u"c.pdf"_s), file(3, u"d.png"_s) };
    g.grid.setContent(files, false, CellDetail::standard);
    std::unique_ptr<QMimeData> data(g.coordinator->dragData({ { 0, 0 }, { 0, 2 }, { 0, 9 } }));
    QVERIFY(data);
    QCOMPARE(data->urls(),
        (QList<QUrl> { QUrl::fromLocalFile(u"/srv/files/a b.txt"_s),
            QUrl::fromLocalFile(u"/srv/files/d.png"_s) }));
    QVERIFY(data->hasFormat(u"text/uri-list"_s));
    QCOMPARE(data->data(u"x-special/gnome-copied-files"_s),
        QByteArray("copy\nfile:///srv/files/a%20b.txt\nfile:///srv/files/d.png"));
    QVERIFY(!g.coordinator->dragData({ { 0, 7 } }));
}

void TestFileGrid::lateThumbnailDropped()
{
    Grid g;
    HeldThumbnails thumbs;
    g.grid.setThumbnails(&thumbs);
    FileList files = { file(1, u"a.png"_s), file(2, u"b.png"_s) };
    g.grid.setContent(files, false, CellDetail::standard);
    FileCellView *cell = g.view->cellForItem({ 0, 0 });
    QVERIFY(cell);
    QCOMPARE(thumbs.pending.size(), 2);
    QVERIFY(!cell->hasPicture());

    // The list changes under the cell before the picture of its old file arrives.
    g.grid.setContent({ file(2, u"b.png"_s), file(1, u"a.png"_s) }, false, CellDetail::standard);
    cell = g.view->cellForItem({ 0, 0 });
    QCOMPARE(cell->item()->id, std::optional<qint64>(2));
    thumbs.answer(1); // late: the cell now shows file 2 (or file 1 elsewhere, loaded anew)
    QCoreApplication::processEvents();
    QVERIFY(!cell->hasPicture());
    // Its own picture is taken.
    const int pendingFor2 = int(std::count_if(thumbs.pending.cbegin(), thumbs.pending.cend(),
        [](const auto &p) { return p.first == 2; }));
    QVERIFY(pendingFor2 >= 1);
    while (std::any_of(
        thumbs.pending.cbegin(), thumbs.pending.cend(), [](const auto &p) { return p.first == 2; }))
        thumbs.answer(2);
    QTRY_VERIFY(cell->hasPicture());
    // Same file, same modification date: the picture is kept, nothing asked.
    const int asked = int(thumbs.pending.size());
    FileList again = { file(2, u"b.png"_s), file(1, u"a.png"_s) };
    again[0].name = u"b2.png"_s;
    g.grid.setContent(again, false, CellDetail::standard);
    QVERIFY(cell->hasPicture());
    QCOMPARE(int(thumbs.pending.size()), asked);
}

// The grid as the window builds it, on the shared cache over the data directory: a
// photo's cell gets its picture and the picture is kept in "Thumbs". Two grids ask for
// the same picture at once; both cells get it from one production.
void TestFileGrid::cellsGetPicturesFromTheCache()
{
    Grid g;
    ThumbnailCache &cache = ThumbnailCache::shared();
    QCOMPARE(cache.diskDir(), DataDirectory::thumbnails());
    const QString path = g.scratch.write(u"Pictures/beach.png"_s);
    QImage photo(900, 600, QImage::Format_RGB32);
    photo.fill(QColor(20, 140, 200));
    QVERIFY(photo.save(path, "PNG"));
    FileItem item = test::recordOf(path, 0);
    item.id = 4242;

    FileGrid other(g.model);
    other.resize(600, 400);
    other.show();
    QSignalSpy ready(&cache, &ThumbnailCache::thumbnailReady);
    const int productions = cache.productions();
    g.grid.setContent({ item }, false, CellDetail::standard);
    other.setContent({ item }, false, CellDetail::standard);
    FileCellView *cell = g.view->cellForItem({ 0, 0 });
    FileCellView *otherCell = other.collectionView()->cellForItem({ 0, 0 });
    QVERIFY(cell && otherCell);
    QVERIFY(ready.wait(20000));
    QTRY_VERIFY(cell->hasPicture());
    QTRY_VERIFY(otherCell->hasPicture());
    QVERIFY(cell->pictureFills());
    QCOMPARE(cache.productions(), productions + 1);

    // Made for the cell as laid out, at least as large as the pixels it fills.
    const QString key = ThumbnailCache::key(
        item, ThumbnailCache::bucket(ThumbnailCache::coveringPoints(cell->pointSize())));
    QCOMPARE(ready.first().first().toString(), key);
    QFile kept(DataDirectory::thumbnails() + u'/' + key + u".jpg"_s);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.read(2), QByteArray("\xFF\xD8", 2));

    // A grid built afterwards finds the picture in memory at once.
    FileGrid third(g.model);
    third.resize(600, 400);
    third.setContent({ item }, false, CellDetail::standard);
    third.show();
    QVERIFY(third.collectionView()->cellForItem({ 0, 0 })->hasPicture());
}

void TestFileGrid::selfTestReadings()
{
    Grid g;
    const QDateTime now = QDateTime::currentDateTime();
    FileList files;
    for (int i = 1; i <= 40; ++i)
        files << file(i, u"t%1.txt"_s.arg(i), i <= 30 ? now : now.addYears(-1));
    g.grid.setContent(files, true, CellDetail::standard);
    QCOMPARE(g.view->visibleWidth(), 1000);
    const QList<QRect> frames = g.view->itemFrames(0);
    QCOMPARE(frames.size(), 30);
    QCOMPARE(frames.first().size(), QSize(177, 223));
    QVERIFY(frames[4].right() < g.view->visibleWidth());
    QCOMPARE(g.view->property("allowedPocketEdges").toInt(), 0);
    QCOMPARE(g.view->headerViews().size(), 1);
    QCOMPARE(g.view->headerViews().first()->title(), u"Today"_s);
    QCOMPARE(g.view->headerViews().first()->meta(), u"30 items \u00b7 30 KB"_s);
    QCOMPARE(g.view->pinnedHeaderOffset(), 0);
    // Scrolled into the section, its header stays at the top, opaque over the cells.
    g.view->verticalScrollBar()->setValue(500);
    QCOMPARE(g.view->pinnedHeaderOffset(), 500);
    QCOMPARE(g.view->headerViews().first()->y(), 0);
    QVERIFY(g.view->headerViews().first()->testAttribute(Qt::WA_OpaquePaintEvent));
}

void TestFileGrid::headersSumTheSizesOfTheListShown()
{
    Grid g;
    const QDateTime now = QDateTime::currentDateTime();
    FileList files;
    for (int i = 1; i <= 30; ++i)
        files << file(i, u"t%1.txt"_s.arg(i), now);
    g.grid.setContent(files, true, CellDetail::standard);
    QCOMPARE(g.view->headerViews().first()->meta(), u"30 items \u00b7 30 KB"_s);
    // The same files in the same places, one of them grown: the cells stay, the sum is new.
    const int reloads = g.coordinator->reloadCount();
    files[4].size = 31'000;
    g.grid.setContent(files, true, CellDetail::standard);
    QCOMPARE(g.coordinator->reloadCount(), reloads);
    QCOMPARE(g.view->headerViews().first()->meta(), u"30 items \u00b7 60 KB"_s);
    // One file gone: the grid is laid out again and its header counts what is left.
    files.removeAt(4);
    g.grid.setContent(files, true, CellDetail::standard);
    QCOMPARE(g.view->headerViews().first()->meta(), u"29 items \u00b7 29 KB"_s);
}

// A long list's sections and their sizes come made with its keys, on the worker that read
// them: the grid takes them as they are while it is the same day, and works them out
// again once the day they were made for has gone.
void TestFileGrid::sectionsReadWithTheKeysHoldForTheirDayOnly()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDate today = now.date();
    FileList files;
    files << file(1, u"a.txt"_s, now) << file(2, u"b.txt"_s, now)
          << file(3, u"c.txt"_s, QDateTime(today.addDays(-1), QTime(12, 0)));
    const QList<FileKey> keys = FileWindow::keysOf(files);
    auto cache = std::make_shared<FileItemCache>();
    cache->insert(files);
    // The headers of a grid shown the list with these sections.
    const auto headersWith = [&](const std::shared_ptr<const DateSections> &sections) {
        Grid g;
        g.grid.setContent(FileWindow(keys, cache, nullptr, sections), true, CellDetail::standard);
        QStringList shown;
        for (GridSectionHeader *header : g.view->headerViews())
            shown << header->title() + u" | "_s + header->meta();
        return shown;
    };

    // Made today: taken whole, sizes included (these were written apart to tell).
    auto made
        = std::make_shared<DateSections>(*DateSections::of(keys, now, QTimeZone::systemTimeZone()));
    made->bytes = { 7'000, 9'000 };
    QCOMPARE(headersWith(made),
        QStringList({ u"Today | 2 items \u00b7 7 KB"_s, u"Yesterday | 1 item \u00b7 9 KB"_s }));

    // Made a day earlier, when yesterday's file was "Today": worked out again.
    const auto stale = DateSections::of(keys, now.addDays(-1), QTimeZone::systemTimeZone());
    QCOMPARE(stale->rows.size(), 1);
    QCOMPARE(headersWith(stale),
        QStringList({ u"Today | 2 items \u00b7 2 KB"_s, u"Yesterday | 1 item \u00b7 1 KB"_s }));

    // Sections of other keys are not kept with these.
    QVERIFY(!FileWindow(keys.mid(1), cache, nullptr, made).dateSections());
}

// A first page followed by its whole list: the cells on screen stay as they are and are
// not painted again; the scroll range and the header's count follow the whole list.
void TestFileGrid::aListThatGrowsPastItsFirstPageKeepsItsCells_data()
{
    QTest::addColumn<bool>("grouped");
    QTest::newRow("one section") << false;
    QTest::newRow("by date") << true;
}

void TestFileGrid::aListThatGrowsPastItsFirstPageKeepsItsCells()
{
    QFETCH(bool, grouped);
    Grid g;
    const QDateTime now = QDateTime::currentDateTime();
    FileList files;
    for (int i = 1; i <= 120; ++i)
        files << file(i, u"t%1.txt"_s.arg(i), now);
    g.grid.setContent(files.mid(0, 50), grouped, CellDetail::standard);
    QTRY_VERIFY(g.view->cellForItem({ 0, 20 }));
    PaintedRegion painted(g.view->viewport());
    paintPending();
    painted.region = QRegion();
    FileCellView *shown = g.view->cellForItem({ 0, 2 });
    const int range = g.view->verticalScrollBar()->maximum();
    const int reloads = g.coordinator->reloadCount();

    g.grid.setContent(files, grouped, CellDetail::standard);
    paintPending();
    QCOMPARE(g.coordinator->reloadCount(), reloads);
    QCOMPARE(g.view->cellForItem({ 0, 2 }), shown);
    QCOMPARE(shown->title(), u"t3.txt"_s);
    for (const IndexPath &path : { IndexPath { 0, 0 }, IndexPath { 0, 2 }, IndexPath { 0, 7 } })
        QVERIFY(!painted.region.intersects(g.view->visualRect(path)));
    QVERIFY(g.view->verticalScrollBar()->maximum() > range);
    if (grouped)
        QCOMPARE(g.view->headerViews().first()->meta(), u"120 items \u00b7 120 KB"_s);
    // A click selects the file at its place in the whole list.
    g.click({ 0, 2 });
    QCOMPARE(g.model.selectedIDs(), FileIDSet({ 3 }));
}

// A long list leaves a scroll bar. The one file shown after it is laid out for the width
// that the bar then frees, as it is when shown first: two cells to a row would fit with no
// bar, while one cell beside the bar is too tall for the view and would keep the bar.
void TestFileGrid::aShortListAfterALongOneTakesTheWholeWidth()
{
    Grid g;
    g.view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QScrollBar *bar = g.view->verticalScrollBar();
    g.grid.setContent({}, false, CellDetail::standard);
    // A view 404 wide and 300 high: two cells of 170 to a row without the bar, one with it.
    g.grid.resize(g.grid.width() - (g.view->viewport()->width() - 404), 300);
    QCOMPARE(g.view->viewport()->width(), 404);
    const int height = g.view->viewport()->height();
    g.grid.resize(g.grid.width(), g.grid.height() + 300 - height);
    QTRY_COMPARE(g.view->viewport()->height(), 300);

    for (int round = 0; round < 2; ++round) {
        g.grid.setContent(textFiles(40), false, CellDetail::standard);
        QTRY_VERIFY(bar->isVisible());
        QCOMPARE(g.view->gridLayout().currentFit().columns, 1);
        QCOMPARE(g.view->gridLayout().width(), g.view->viewport()->width());

        g.grid.setContent({ file(100 + round, u"readme.txt"_s) }, false, CellDetail::standard);
        QTRY_VERIFY(!bar->isVisible());
        QCOMPARE(g.view->viewport()->width(), 404);
        QCOMPARE(g.view->gridLayout().currentFit().columns, 2);
        QCOMPARE(g.view->gridLayout().itemSize().width(), 170);
        QCOMPARE(g.view->visualRect({ 0, 0 }).width(), 170);
    }
}

QTEST_MAIN(TestFileGrid)
#include "tst_filegrid.moc"
