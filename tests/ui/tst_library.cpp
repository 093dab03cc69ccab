/*
 * Drives the library screen's widgets from a scratch AppModel and checks both what they show and
 * what they write back. A typical test puts files, a search or a selection into the model, builds
 * one widget or the whole LibraryView on it, then reads the result through accessors, object names
 * or the model itself. The model is the shared state and widgets take it by reference, so a test
 * declares its Scratch before them and it outlives them. Functions ending in _data supply the rows
 * for the test they are named after. Loading ends on a later turn of the event loop, so tests that
 * depend on the list wait for isLoadingFiles to drop first.
 */
#include "FolbyCore/ByteFormat.h"
#include "FolbyCore/EnrichState.h"
#include "FolbyCore/FileKind.h"
#include "FolbyCore/NameState.h"
#include "FolbyEngine/Engine.h"
#include "FolbyUI/Desktop/FolderPicker.h"
#include "FolbyUI/FileGrid/FileCellView.h"
#include "FolbyUI/FileGrid/GridCollectionView.h"
#include "FolbyUI/Kit/ChipLabel.h"
#include "FolbyUI/Kit/EmptyStateView.h"
#include "FolbyUI/Kit/ThemedLabel.h"
#include "FolbyUI/Library/BarButton.h"
#include "FolbyUI/Library/FileTable.h"
#include "FolbyUI/Library/FileTableModel.h"
#include "FolbyUI/Library/LibraryContent.h"
#include "FolbyUI/Library/LibraryHeader.h"
#include "FolbyUI/Library/LibraryHeaderRules.h"
#include "FolbyUI/Library/LibraryView.h"
#include "FolbyUI/Library/SelectionBar.h"
#include "FolbyUI/Library/SelectionBarRules.h"
#include "FolbyUI/Library/UnderstoodRow.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Theme/Theme.h"
#include "tests/support/FileFixture.h"
#include "tests/support/ui/ScratchModel.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QtTest>

using namespace folby;
using namespace Qt::Literals::StringLiterals;
using folby::test::ScratchModel;

namespace {

// Builds a file that counts as listed, with its id and its path under /home/u/. The default size
// of 1000 bytes is relied on by the subtitle test, where two selected files must add up to 2000.
FileItem file(qint64 id, const QString &name, qint64 size = 1000)
{
    // The category is what the Kind column falls back to when the extension names no kind, so
    // "report.xyz" reads as "Documents".
    FileItem f = test::listedFile(id, u"/home/u/"_s + name, size);
    f.category = FileCategory::documents;
    return f;
}

// A scratch model with short delays, so that tests waiting on a refresh or on a content search
// don't sit through the normal ones.
struct Scratch : ScratchModel
{
    Scratch()
    {
        ModelTimings t;
        t.refreshMs = 20;
        t.contentSearchDelayMs = 10;
        model->setTimings(t);
    }
    // Goes to a destination and waits for its list.
    void go(const SidebarItem &item)
    {
        // qWaitFor tests its condition before it turns the event loop, so this depends on the
        // loading flag being up by the time setSelection returns. The wait ends as soon as the
        // flag drops, with ten seconds as the limit.
        model->setSelection(item);
        QVERIFY(QTest::qWaitFor([&] { return !model->isLoadingFiles(); }, 10000));
    }
};

// The ids come in the order of row.chips(), so an index found in this list can be used in
// row.chips().at(). Any change to the query can shift the positions, so take a fresh list after
// one.
QStringList chipIDs(const UnderstoodRow &row)
{
    QStringList ids;
    for (ChipLabel *c : row.chips())
        ids << c->chip().id;
    return ids;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and runs a test that has a _data
// function once for each of its rows. Every slot builds its own model and widgets, so no state
// passes from one test to the next except the installed theme and what FolderPicker holds.
class TestLibrary : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first test, so widgets are built and text is measured with the theme's
    // fonts and colours in place.
    void initTestCase() { Theme::install(); }

    void tableColumns()
    {
        // The tester listens to the model for as long as both live and turns a broken row count,
        // index or reset signal into a test failure. It is attached while the model is still
        // empty, so the filling and the later clearing are both checked.
        FileTableModel rows;
        QAbstractItemModelTester tester(
            &rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The three rows cover the fallbacks: the first has no source and was not opened, the
        // second has both, and the third has lost its id.
        FileItem never = file(1, u"report.xyz"_s, 2048);
        FileItem download = file(2, u"setup.deb"_s);
        download.sourceName = u"example.org"_s;
        download.lastOpenedAt = QDateTime::currentDateTimeUtc().addDays(-2);
        FileItem orphan = file(3, u"loose.txt"_s);
        orphan.id.reset();
        rows.setFiles({ never, download, orphan });

        QCOMPARE(rows.columnCount(), 6);
        QStringList titles;
        for (int c = 0; c < rows.columnCount(); ++c)
            titles << rows.headerData(c, Qt::Horizontal).toString();
        QCOMPARE(titles,
            (QStringList {
                u"Name"_s, u"Kind"_s, u"Size"_s, u"Date Added"_s, u"Last Opened"_s, u"From"_s }));
        QCOMPARE(FileTableModel::minimumWidth(FileTableModel::name), 220);
        QCOMPARE(FileTableModel::idealWidth(FileTableModel::from), 120);

        // Asks for no role, so it reads the display text, the string a cell paints.
        auto text
            = [&](int row, int column) { return rows.data(rows.index(row, column)).toString(); };
        QCOMPARE(text(0, FileTableModel::name), u"report.xyz"_s);
        QCOMPARE(text(0, FileTableModel::kind), u"Documents"_s); // no kind claims "xyz"
        QCOMPARE(text(0, FileTableModel::size), ByteFormat::shortString(2048));
        QCOMPARE(text(0, FileTableModel::lastOpened), u"Never"_s);
        QCOMPARE(text(0, FileTableModel::from), u"\u2014"_s);
        QCOMPARE(text(0, FileTableModel::dateAdded), u"\u2014"_s);
        QCOMPARE(text(1, FileTableModel::from), u"example.org"_s);
        QVERIFY(text(1, FileTableModel::lastOpened) != u"Never"_s);
        QVERIFY(rows.flags(rows.index(0, 0)) & Qt::ItemIsSelectable);
        QVERIFY(!(rows.flags(rows.index(2, 0)) & Qt::ItemIsSelectable)); // no id: not selectable
        // rowOf takes a file id and gives a row: ids here start at 1 and rows at 0, so id 2 is
        // found in row 1.
        QCOMPARE(rows.rowOf(2), 1);
        rows.setFiles({});
        QCOMPARE(rows.rowCount(), 0);
    }

    // The table and the model share one selection; Space previews the first selected
    // file in list order and is always taken; a click on an unselected row acts on it.
    void tableSelectionAndKeys()
    {
        Scratch s;
        // The ids 10 to 12 lie well away from the rows 0 to 2, so code that mixed up an id and a
        // row would fail here.
        const FileList files { file(10, u"a.txt"_s), file(11, u"b.txt"_s), file(12, u"c.txt"_s) };
        // The table stands alone here, without a LibraryView to pass it the model's list, so both
        // are given the same files by hand.
        s.model->setFiles(files);
        FileTable table(*s.model);
        table.setFiles(files);
        table.resize(800, 300);
        table.show();

        // The ids are given against the list order to show that the order of selecting has no
        // effect: Space must still preview a.txt, id 10, because it comes first in the list.
        s.model->setSelectedIDs({ 12, 10 });
        QCOMPARE(table.selectionModel()->selectedRows().size(), 2);
        QTest::keyClick(&table, Qt::Key_Space);
        QCOMPARE(s.model->quickLookURL(), QUrl::fromLocalFile(u"/home/u/a.txt"_s));
        // The files arrive through a callback that may run on a later turn of the event loop. The
        // optional tells "not called yet" apart from "called with an empty list", and it is reset
        // before the second click.
        std::optional<FileList> clicked;
        const auto keep = [&clicked](const FileList &f) { clicked = f; };
        // Row 2 is id 12, which is selected, so the click acts on the whole selection of two
        // files.
        table.withFilesForClick(2, keep);
        QTRY_VERIFY(clicked.has_value());
        QCOMPARE(clicked->size(), 2);
        clicked.reset();
        // Row 1 is id 11, outside the selection, so the click acts on b.txt instead.
        table.withFilesForClick(1, keep);
        QTRY_VERIFY(clicked.has_value());
        QCOMPARE(clicked->first().name, u"b.txt"_s);

        // The other direction of the shared selection: choosing a row in the table has to replace
        // the model's ids, here 10 and 12, with 11.
        table.selectRow(1);
        QCOMPARE(s.model->selectedIDs(), FileIDSet({ 11 }));
        s.model->setSelectedIDs({});
        // The earlier preview is cleared first. Otherwise the final check could not tell a Space
        // that did nothing from a URL left over from before.
        s.model->setQuickLookURL({});
        QTest::keyClick(&table, Qt::Key_Space);
        QVERIFY(s.model->quickLookURL().isEmpty());
    }

    void headerSubtitle_data()
    {
        QTest::addColumn<int>("listed");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("expected");
        const QString kb = ByteFormat::shortString(1000);
        QTest::newRow("one file") << 1 << qint64(1) << 0
                                  << u"1 item \u00B7 "_s + ByteFormat::shortString(1000);
        // Three files are listed out of 250,000. The size must come from the model's total of
        // 5,000,000 bytes, not from the 3000 bytes of the listed files, and the text must say that
        // the list is cut short.
        QTest::newRow("cut short") << 3 << qint64(250000) << 0
                                   << u"250,000 items \u00B7 "_s
                + ByteFormat::shortString(5'000'000) + u" \u00B7 showing the first 3"_s;
        // With a selection the size is that of the selected files, 2 times 1000 bytes, while the
        // count is still given against the full total. The note about the first 3 gives way.
        QTest::newRow("selection")
            << 3 << qint64(250000) << 2
            << u"2 of 250,000 selected \u00B7 "_s + ByteFormat::shortString(2000);
    }
    void headerSubtitle()
    {
        QFETCH(int, listed);
        QFETCH(qint64, total);
        QFETCH(int, selected);
        QFETCH(QString, expected);
        Scratch s;
        FileList files;
        for (int i = 0; i < listed; ++i)
            files << file(i + 1, u"f%1.txt"_s.arg(i));
        s.model->setFiles(files);
        // The totals are set apart from the list because a list can hold fewer files than the
        // destination has. For a single file the size is 1000 bytes, which agrees with the one
        // file listed.
        s.model->setFilesTotal({ total, total == 1 ? 1000 : 5'000'000 });
        FileIDSet ids;
        for (int i = 0; i < selected; ++i)
            ids << i + 1;
        ids << 999; // an id no longer listed does not count
        // With nothing to select the set is not applied at all, so the stray 999 cannot turn the
        // subtitle into its selection form.
        if (selected)
            s.model->setSelectedIDs(ids);
        // A fixed locale keeps the digit grouping in "250,000" independent of the machine that
        // runs the test.
        QCOMPARE(LibraryHeaderRules::subtitle(
                     *s.model, QLocale(QLocale::English, QLocale::UnitedStates)),
            expected);
    }

    void headerControls()
    {
        Scratch s;
        // The spaces around the query must not reach the title, which is expected to quote "beach
        // photos" alone.
        s.model->search(u"  beach photos  "_s);
        QVERIFY(QTest::qWaitFor([&] { return !s.model->isLoadingFiles(); }, 10000));
        LibraryHeader header(*s.model);
        header.resize(1000, header.sizeHint().height()); // wide enough for every control
        header.show();
        QCOMPARE(header.findChild<QLabel *>(u"libraryHeader.title"_s)->text(),
            u"Results for \u201Cbeach photos\u201D"_s);
        QVERIFY(header.findChild<QWidget *>(u"libraryHeader.done"_s)->isVisible());
        QVERIFY(header.findChild<QWidget *>(u"libraryHeader.saveSmartShelf"_s)->isVisible());

        s.model->setIsIndexing(true);
        QVERIFY(!header.findChild<QWidget *>(u"libraryHeader.refresh"_s)->isEnabled());
        s.model->setIsIndexing(false);
        QVERIFY(header.findChild<QWidget *>(u"libraryHeader.refresh"_s)->isEnabled());

        // The thumbnail slider belongs to the grid: it shows in grid mode and hides again in list
        // mode. Its range of 80 to 320 is the range of cell sizes the model can get from it.
        s.model->setViewMode(ViewMode::grid);
        auto *slider = header.findChild<QSlider *>(u"libraryHeader.thumbnailSlider"_s);
        QVERIFY(slider->isVisible());
        QCOMPARE(slider->minimum(), 80);
        QCOMPARE(slider->maximum(), 320);
        slider->setValue(200);
        QCOMPARE(s.model->cellSize(), 200.0);
        s.model->setViewMode(ViewMode::list);
        QVERIFY(!slider->isVisible());

        // A sort choice is one order for every destination and reloads, even when chosen again.
        QSignalSpy reloads(s.model.get(), &AppModel::isLoadingFilesChanged);
        // Actions are looked up by object name, so renaming one in the header breaks these lookups
        // even if its text stays the same.
        QAction *largest = header.findChild<QAction *>(u"libraryHeader.sort.largest"_s);
        largest->trigger();
        QCOMPARE(s.model->sortOverride(), OptionalSort(ResultSort::largest));
        QVERIFY(largest->isChecked());
        QVERIFY(LibraryContent::showsSizes(*s.model));
        QVERIFY(reloads.size() >= 1);
        QVERIFY(QTest::qWaitFor([&] { return !s.model->isLoadingFiles(); }, 10000));
        // Counted once the first reload has finished, so a higher count afterwards can only come
        // from the second trigger. The check follows without a wait, so the loading flag has to
        // change within trigger() itself.
        const qsizetype before = reloads.size();
        largest->trigger();
        QVERIFY(reloads.size() > before);
        header.findChild<QAction *>(u"libraryHeader.sort.name"_s)->trigger();
        QVERIFY(!LibraryContent::showsSizes(*s.model));
        QAction *group = header.findChild<QAction *>(u"libraryHeader.groupByDate"_s);
        // The action is set to the opposite of the model's present value, so the two agree
        // afterwards only if the model followed the toggle.
        group->setChecked(!s.model->groupByDate());
        QCOMPARE(group->isChecked(), s.model->groupByDate());
    }

    // In a narrow detail column (the smallest window with the inspector open) the
    // header's controls give way so the title shows whole, and nothing overlaps.
    void headerTitleShowsWholeWhenNarrow_data()
    {
        // The widths come to 404, 650, 710 and 462 pixels. The first is 940 for the window, less
        // 246 for the sidebar and 290 for the inspector; the last also takes off 2 pixels from
        // 1000.
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("search"); // none: the Screenshots destination
        // The detail column: the window less the sidebar (none while searching) and
        // the inspector at their first widths.
        QTest::newRow("minimum window, screenshots") << 940 - 246 - 290 << QString();
        QTest::newRow("minimum window, results") << 940 - 290 << u"tax"_s;
        QTest::newRow("1000 px, results") << 1000 - 290 << u"tax"_s;
        // A title that needs its second line, with the sidebar shown: the header, laid
        // out in its screen's column, grows for that line and must then stay as it is.
        QTest::newRow("1000 px with the sidebar, a longer word's results")
            << 1000 - 2 - 246 - 290 << u"report"_s;
    }
    void headerTitleShowsWholeWhenNarrow()
    {
        QFETCH(int, width);
        QFETCH(QString, search);
        Scratch s;
        // Grid mode brings in the thumbnail slider, so the title has one more control to compete
        // with for room.
        s.model->setViewMode(ViewMode::grid);
        if (!search.isEmpty())
            s.model->search(search);
        else
            s.model->setSelection(SidebarItem(SidebarItem::screenshots));
        // On its screen, so that the header's height follows its title.
        LibraryView view(*s.model);
        LibraryHeader &header = *view.header();
        view.resize(width, 600);
        view.show();
        // A window that is not yet on screen may not have its final layout, so measuring waits for
        // it to be exposed and then for the load to end.
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_VERIFY(!s.model->isLoadingFiles());
        auto *title = header.findChild<QLabel *>(u"libraryHeader.title"_s);
        // On one line, or wrapped onto lines that all show.
        const auto showsWhole = [title] {
            // Without wrapping, the text is whole when the label is at least as wide as the text's
            // advance.
            if (!title->wordWrap())
                return title->width() >= title->fontMetrics().horizontalAdvance(title->text());
            // Lays the text out at the label's own width in a space 10000 high, so height puts no
            // limit on the measurement. The width is compared too, because word wrap does not
            // break inside a word, and a long one can stick out of a label that is tall enough.
            const QRect needed = title->fontMetrics().boundingRect(
                QRect(0, 0, title->width(), 10000), Qt::TextWordWrap, title->text());
            return needed.height() <= title->height() && needed.width() <= title->width();
        };
        QTRY_VERIFY(showsWhole());
        // Settled: more turns of the event loop lay it out again a few times at most (a late
        // load may), never at every turn.
        int relayouts = 0;
        // Counts the events that accompany a new layout of the header. It returns false so the
        // header still receives them; returning true would stop the very layout being observed.
        struct Counter : QObject
        {
            int *count;
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)
                    ++*count;
                return false;
            }
        } filter;
        filter.count = &relayouts;
        header.installEventFilter(&filter);
        // A header that laid itself out again at each turn would reach about 50 here, well over
        // the limit of 10, while a late load adds just a few.
        for (int turn = 0; turn < 50; ++turn)
            QCoreApplication::processEvents();
        QVERIFY2(relayouts < 10, qPrintable(QString::number(relayouts)));
        QVERIFY(showsWhole());
        // A change of height alone (what the title's second line makes) does not fit the
        // row again: no control is shown and hidden again on the way.
        int toggles = 0;
        // Counts shows and hides one by one, so a control that is hidden and shown again adds two,
        // even though it ends up looking unchanged.
        struct Toggles : QObject
        {
            int *count;
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
                    ++*count;
                return false;
            }
        } toggled;
        toggled.count = &toggles;
        QList<QWidget *> controls;
        // The filter goes on all descendants, not just direct children, so a control nested inside
        // another is watched too. The list is kept so that the filter comes off exactly the same
        // widgets.
        for (QWidget *control : header.findChildren<QWidget *>()) {
            controls << control;
            control->installEventFilter(&toggled);
        }
        // Grows the header by 24 pixels and puts it back at the same width. A visible widget gets
        // its resize event within resize(), so any toggling has been counted by the time the
        // filters come off.
        header.resize(header.width(), header.height() + 24);
        header.resize(header.width(), header.height() - 24);
        for (QWidget *control : controls)
            control->removeEventFilter(&toggled);
        QVERIFY2(toggles == 0, qPrintable(u"%1 controls shown or hidden"_s.arg(toggles)));
        // The title's area is mapped into the header's coordinates, because the title may sit
        // inside a nested widget.
        const QRect titleArea(title->mapTo(&header, QPoint(0, 0)), title->size());
        for (QWidget *control : header.findChildren<QWidget *>()) {
            // geometry() is relative to the parent, so it can be compared with the title's area
            // only for direct children of the header. Hidden controls take no room and are passed
            // over.
            if (control->parentWidget() != &header || !control->isVisible() || control == title)
                continue;
            if (control->objectName() == u"libraryHeader.subtitle"
                || control->objectName() == u"libraryHeader.icon")
                continue;
            QVERIFY2(!control->geometry().intersects(titleArea), qPrintable(control->objectName()));
            // right() is the last pixel inside the rectangle, so it must be less than the width:
            // in a header 404 wide, the furthest it may be is 403.
            QVERIFY2(
                control->geometry().right() < header.width(), qPrintable(control->objectName()));
        }
    }

    // A search's title in the detail column of the smallest window: one or two lines
    // show it whole; a longer one keeps two lines, the second ending in "…" with as much
    // as fits, the whole title in the tooltip. Widened, every title shows whole again.
    void headerCutsATitleTooLongForTwoLines_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<int>("lines"); // in the narrow header
        QTest::addColumn<bool>("cut");
        QTest::newRow("one line") << u"tax"_s << 1 << false;
        QTest::newRow("two lines") << u"screenshots with wifi"_s << 2 << false;
        QTest::newRow("a word too long for a line")
            << u"IMG_20240101_123456_screenshot_of_the_router.png"_s << 2 << true;
        QTest::newRow("too long") << u"screenshots with wifi password from the old laptop"_s << 2
                                  << true;
    }
    void headerCutsATitleTooLongForTwoLines()
    {
        QFETCH(QString, search);
        QFETCH(int, lines);
        QFETCH(bool, cut);
        Scratch s;
        s.model->search(search);
        LibraryView view(*s.model);
        // 650 pixels wide, the same detail column as in the narrow header test.
        view.resize(940 - 290, 600); // the smallest window with the inspector open
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_VERIFY(!s.model->isLoadingFiles());
        auto *title = view.findChild<ThemedLabel *>(u"libraryHeader.title"_s);
        QVERIFY(title);
        // Not const: the last part of the test assigns another title, and check, which captures by
        // reference, then compares with that one.
        QString whole = u"Results for \u201C"_s + search + u"\u201D"_s;
        // The label keeps the full text even when it shows less. What was cut can be seen only
        // through shownLines().
        QCOMPARE(title->text(), whole);
        QCOMPARE(title->toolTip(), whole);
        // What the title shows, measured against what is wanted: empty when it holds.
        const QChar ellipsis(0x2026);
        // Returns the first rule that is broken together with the lines seen, or an empty string.
        // Comparing that with an empty string lets QTRY_COMPARE retry until the layout settles,
        // and prints the reason if it does not.
        const auto check = [&](int wantedLines, bool wantedCut) -> QString {
            const QStringList shown = title->shownLines();
            const QFontMetrics metrics = title->fontMetrics();
            const int width = title->contentsRect().width();
            const QString seen = shown.join(u'|') + u" in "_s + QString::number(width) + u"x"_s
                + QString::number(title->height());
            if (shown.size() != wantedLines)
                return u"lines: "_s + seen;
            // The label can hold the right number of lines and still be too low to paint them, so
            // its height must be at least that of the wanted lines.
            if (title->height() < wantedLines * metrics.height())
                return u"clipped: "_s + seen;
            for (const QString &line : shown)
                if (metrics.horizontalAdvance(line) > width)
                    return u"wider than the label: "_s + seen;
            // Wrapping uses up the space at the break, so joining the lines with one space must
            // give back the title exactly.
            if (!wantedCut)
                return shown.join(u' ') == whole ? QString() : u"not whole: "_s + seen;
            if (!shown.last().endsWith(ellipsis))
                return u"no ellipsis: "_s + seen;
            // Drops the ellipsis from the joined lines. Two lines "Results for “ab" and "cd…"
            // would give "Results for “ab cd", which must be how the full title begins.
            const QString start = shown.join(u' ').chopped(1);
            if (!whole.startsWith(start))
                return u"not the title's start: "_s + seen;
            // As much as fits: with one more of the title's characters it would not.
            const QString more = shown.last().chopped(1) + whole.at(start.size()) + ellipsis;
            // The longer trial line is the last one without its ellipsis, plus the title's next
            // character, plus the ellipsis again. If that still fits the label, text was cut too
            // early.
            if (metrics.horizontalAdvance(more) <= width)
                return u"could show more: "_s + seen;
            return {};
        };
        QTRY_COMPARE(check(lines, cut), QString());

        view.resize(1400, 600);
        // At 1400 pixels all the titles in the rows fit on one line, including those that were
        // cut.
        QTRY_COMPARE(check(1, false), QString());
        // Narrow again, then another search: the title follows both.
        view.resize(940 - 290, 600);
        QTRY_COMPARE(check(lines, cut), QString());
        // Changes the title while the width stays put, so the label has to drop its second line
        // and its ellipsis because of the text alone.
        s.model->search(u"tax"_s);
        whole = u"Results for \u201Ctax\u201D"_s;
        QTRY_COMPARE(check(1, false), QString());
        QCOMPARE(title->toolTip(), whole);
    }

    // As the search is typed, the title grows and shrinks in a header of one width: the
    // sort button gives up its label and the title wraps for a long one, and both come
    // back for a short one, the header refitted for each title it shows.
    void headerRefitsAsTheTitleChanges()
    {
        Scratch s;
        s.model->setViewMode(ViewMode::grid);
        s.model->search(u"tax"_s);
        LibraryView view(*s.model);
        // The width stays at 900 for the whole test, so whatever changes in the header comes from
        // the title.
        view.resize(900, 600);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_VERIFY(!s.model->isLoadingFiles());
        auto *sort = view.findChild<QToolButton *>(u"libraryHeader.sort"_s);
        auto *title = view.findChild<ThemedLabel *>(u"libraryHeader.title"_s);
        auto *size = view.findChild<QWidget *>(u"libraryHeader.thumbnailSize"_s);
        // The state with room to spare: the sort button shows its label, the title is on one line
        // and the thumbnail size control is visible.
        const auto roomy = [&] {
            return sort->toolButtonStyle() == Qt::ToolButtonTextBesideIcon && !title->wordWrap()
                && size->isVisible();
        };
        QVERIFY(roomy());
        // The second round shows that going back to a short title leaves nothing behind that would
        // stop the next long one from being fitted.
        for (int round = 0; round < 2; ++round) {
            s.model->search(u"screenshots with wifi password from the old laptop"_s);
            // Checked straight after the search with no wait, so the header has to refit while the
            // model is still inside search(). Putting the refit off to a later turn would fail
            // here.
            QCOMPARE(sort->toolButtonStyle(), Qt::ToolButtonIconOnly);
            QVERIFY(title->wordWrap());
            s.model->search(u"tax"_s);
            QVERIFY(roomy());
        }
    }

    // Every kind's name fits its column at the column's narrowest.
    void kindColumnFitsEveryKind()
    {
        const QFont font = Theme::plainFont(13);
        QStringList titles;
        // The titles of kinds and of categories are both measured, since a file whose extension
        // matches no kind shows its category's title in this column.
        for (const FileKind &k : FileKind::allCases())
            titles << k.title();
        for (const FileCategory c : FileCategory::allCases())
            titles << c.title();
        const int room
            = FileTableModel::minimumWidth(FileTableModel::kind) - 14; // the cell's padding
        for (const QString &t : std::as_const(titles))
            QVERIFY2(QFontMetrics(font).horizontalAdvance(t) <= room, qPrintable(t));
    }

    // Removing a chip takes its constraint out of the search; the date chip has no
    // cross and is changed or cleared through its menu.
    void chipRemovalChangesTheQuery()
    {
        Scratch s;
        s.model->search(u"screenshots from last month larger than 1 mb"_s);
        QVERIFY(QTest::qWaitFor([&] { return !s.model->isLoadingFiles(); }, 10000));
        UnderstoodRow row(*s.model);
        row.show();
        // The query gives a date chip and a size chip, and it may give others, so the test looks
        // for the two it needs by id and not by position.
        const QStringList ids = chipIDs(row);
        QVERIFY2(ids.contains(u"date"_s) && ids.contains(u"size"_s), qPrintable(ids.join(u',')));

        ChipLabel *size = row.chips().at(ids.indexOf(u"size"_s));
        QVERIFY(size->removeButton());
        QCOMPARE(size->removeButton()->accessibleName(), u"Remove "_s + size->chip().label);
        size->removeButton()->click();
        // Both bounds are checked, so the chip stands for the size constraint as a whole,
        // whichever end the query had set.
        QVERIFY(!s.model->searchSpec().minSize && !s.model->searchSpec().maxSize);
        QVERIFY(!chipIDs(row).contains(u"size"_s));

        // The index is looked up again, because removing the size chip may have moved the date
        // chip.
        ChipLabel *date = row.chips().at(chipIDs(row).indexOf(u"date"_s));
        QVERIFY(!date->removeButton());
        QVERIFY(date->showsMenu());
        // A divider is an action too in a QMenu, so the count is 10 plus 1 plus 1.
        QCOMPARE(date->menu()->actions().size(), 12); // ten presets, a divider, "Any date"
        QCOMPARE(date->menu()->actions().first()->text(), u"Today"_s);
        // Index 6 is the seventh preset. The label checked on the next line is what shows that the
        // position still means this preset.
        date->menu()->actions().at(6)->trigger(); // "This year"
        QCOMPARE(s.model->searchSpec().date->label, u"This year"_s);
        // Choosing a preset changes the query and so the row, so the chip is fetched again before
        // its menu is used.
        date = row.chips().at(chipIDs(row).indexOf(u"date"_s));
        date->menu()->actions().last()->trigger(); // "Any date"
        QVERIFY(!s.model->searchSpec().date);
        QVERIFY(!chipIDs(row).contains(u"date"_s));
    }

    // As a query is typed its chips change in place ("rep" becomes "report", pdfs become
    // images): a chip of the same sort in the same place is the same widget, and then
    // shows, names and removes what the query holds now, not what it held when made.
    void chipsFollowTheQueryInPlace()
    {
        Scratch s;
        UnderstoodRow row(*s.model);
        row.show();
        s.model->search(u"pdfs rep"_s);
        QCOMPARE(chipIDs(row).size(), 2);
        const QString firstID = chipIDs(row).first();
        // These pointers are kept across the next search. Comparing them with the row's chips
        // afterwards shows whether the widgets were reused or rebuilt.
        ChipLabel *kind = row.chips().first();
        ChipLabel *term = row.chips().last();
        // A term's id comes from its place among the terms, so it stays "term:0" when the word
        // changes. The kind chip's id changes with the kind.
        QCOMPARE(term->chip().id, u"term:0"_s);

        s.model->search(u"images report"_s);
        QCOMPARE(chipIDs(row).size(), 2);
        QCOMPARE(row.chips().first(), kind);
        QCOMPARE(row.chips().last(), term);
        QCOMPARE(term->chip().label, u"“report”"_s);
        QCOMPARE(term->accessibleName(), u"“report”"_s);
        QVERIFY(term->sizeHint().width() > 0);
        const QString imagesID = kind->chip().id;
        QVERIFY(imagesID != firstID);
        // Object names have to follow the chip a widget now shows; the lookup of the cross by name
        // below depends on it.
        QCOMPARE(kind->objectName(), u"chip."_s + imagesID);

        // The cross found by the name of the chip it now shows removes that chip.
        auto *cross = row.findChild<QAbstractButton *>(u"chip.remove."_s + imagesID);
        QVERIFY(cross);
        QCOMPARE(cross, kind->removeButton());
        QCOMPARE(cross->accessibleName(), u"Remove "_s + kind->chip().label);
        QTest::mouseClick(cross, Qt::LeftButton);
        // The kind's chip is gone and the term's is left. A cross still bound to the id it was
        // made with would have looked for a constraint that the query no longer has.
        QCOMPARE(chipIDs(row), QStringList { u"term:0"_s });
        QVERIFY(!s.model->searchSpec().terms.isEmpty());
        // The search can hold "images" as a kind or as a category, so both lists must be empty.
        QVERIFY(
            s.model->searchSpec().kinds.isEmpty() && s.model->searchSpec().categories.isEmpty());

        // A date chip takes the place of the term's: another sort, another widget.
        s.model->search(u"from last month"_s);
        QCOMPARE(chipIDs(row), QStringList { u"date"_s });
        QVERIFY(row.chips().first()->showsMenu());
        row.chips().first()->menu()->actions().last()->trigger(); // "Any date"
        QVERIFY(chipIDs(row).isEmpty());
    }

    void selectionBarButtons_data()
    {
        QTest::addColumn<FileList>("selected");
        QTest::addColumn<QStringList>("buttons");
        FileItem plain = file(1, u"a.png"_s);
        FileItem read = file(2, u"b.png"_s);
        // Finished text recognition is what brings in the Copy Text button; one such file among
        // those selected is enough.
        read.ocrState = EnrichState::done;
        FileItem suggested = file(3, u"Screenshot 1.png"_s);
        // Both the state and the suggested name are set, because Auto-name needs a name that is
        // waiting and a text to rename to.
        suggested.nameState = NameState::suggested;
        suggested.suggestedName = u"Invoice.png"_s;
        // The buttons on either side stay the same for every selection here, and the one between
        // them depends on the files: rename for a single file, copyText when one has text,
        // autoName when a name is suggested.
        const QStringList common { u"quickLook"_s, u"open"_s, u"share"_s };
        const QStringList tail { u"move"_s, u"zip"_s, u"reveal"_s, u"trash"_s };
        QTest::newRow("one file") << FileList { plain }
                                  << common + QStringList { u"rename"_s } + tail;
        QTest::newRow("two, one with text")
            << FileList { plain, read } << common + QStringList { u"copyText"_s } + tail;
        QTest::newRow("with a suggested name")
            << FileList { plain, suggested } << common + QStringList { u"autoName"_s } + tail;
    }
    void selectionBarButtons()
    {
        QFETCH(FileList, selected);
        QFETCH(QStringList, buttons);
        Scratch s;
        // One more file is listed but not selected. It shows that the bar goes by the selection
        // and not by the list.
        s.model->setFiles(selected + FileList { file(50, u"other.txt"_s) });
        SelectionBar bar(*s.model);
        QVERIFY(!bar.hasSelection());
        FileIDSet ids;
        for (const FileItem &f : selected)
            ids << *f.id;
        s.model->setSelectedIDs(ids);
        QVERIFY(bar.hasSelection());
        // Compares the list as a whole, so the order of the buttons counts as well as which ones
        // are there.
        QCOMPARE(bar.buttonNames(), buttons);
        QCOMPARE(bar.button(u"trash"_s)->accessibleName(), u"Move to Trash"_s);
        QCOMPARE(bar.button(u"trash"_s)->tint(), Theme::danger);

        // A cancelled move changes nothing; clearing empties the selection.
        FolderPicker::setNextAnswer(QStringList {});
        // The answer has to be set before the click, because it takes the place of the dialog. An
        // empty list stands for a cancelled choice, and the request that was made can be read back
        // afterwards.
        bar.button(u"move"_s)->click();
        QCOMPARE(FolderPicker::lastRequest().prompt, u"Move Here"_s);
        QVERIFY(!FolderPicker::lastRequest().several);
        QCOMPARE(s.model->selectedIDs(), ids);
        bar.findChild<QAbstractButton *>(u"selectionBar.clear"_s)->click();
        QVERIFY(s.model->selectedIDs().isEmpty());
        QVERIFY(!bar.hasSelection());
    }

    void selectionBarTexts()
    {
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        QCOMPARE(SelectionBarRules::countText(1, us), u"1 selected"_s);
        QCOMPARE(SelectionBarRules::countText(1234, us), u"1,234 selected"_s);
        QCOMPARE(SelectionBarRules::moveMessage(1),
            u"Choose where to move this file. You can undo this from History."_s);
        // The number in this message is not grouped, "1234", while the count text above gives
        // "1,234".
        QCOMPARE(SelectionBarRules::moveMessage(1234),
            u"Choose where to move these 1234 files. You can undo this from History."_s);

        // Auto-name renames only the files whose name is waiting as a suggestion.
        FileItem waiting = file(1, u"Screenshot 1.png"_s);
        waiting.nameState = NameState::suggested;
        waiting.suggestedName = u"Receipt.png"_s;
        // This file still carries a suggested name, but its state is settled, so it must be left
        // out: the state decides, not the mere presence of a name. The third file has no
        // suggestion at all.
        FileItem settled = file(2, u"Screenshot 2.png"_s);
        settled.nameState = NameState::settled;
        settled.suggestedName = u"Old idea.png"_s;
        FileItem pending = file(3, u"Screenshot 3.png"_s);
        const auto pairs = SelectionBarRules::autoNamePairs({ waiting, settled, pending });
        QCOMPARE(pairs.size(), 1);
        QCOMPARE(pairs.first().first.id, waiting.id);
        QCOMPARE(pairs.first().second, u"Receipt.png"_s);
    }

    void emptyStates_data()
    {
        QTest::addColumn<bool>("search");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("indexing");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        // The rows show the order of precedence: loading comes before everything, then an active
        // search, then indexing, and "nothing here" is what remains. The first row has all three
        // set and must still be loading, with no title.
        QTest::newRow("loading wins")
            << true << true << true << int(LibraryContent::loading) << QString();
        QTest::newRow("no matches, even while indexing")
            << true << false << true << int(LibraryContent::noMatches) << u"No matches"_s;
        QTest::newRow("still looking")
            << false << false << true << int(LibraryContent::stillLooking)
            << u"Still looking\u2026"_s;
        QTest::newRow("nothing here")
            << false << false << false << int(LibraryContent::nothingHere) << u"Nothing here"_s;
    }
    void emptyStates()
    {
        QFETCH(bool, search);
        QFETCH(bool, loading);
        QFETCH(bool, indexing);
        QFETCH(int, kind);
        QFETCH(QString, title);
        Scratch s;
        // Both branches wait for the real load to end. If it were still running it could change
        // the loading flag that the test sets by hand further down.
        if (search) {
            s.model->search(u"zebra"_s);
            QVERIFY(QTest::qWaitFor([&] { return !s.model->isLoadingFiles(); }, 10000));
        } else {
            s.go(SidebarItem::screenshots);
        }
        LibraryView view(*s.model);
        view.resize(900, 600);
        view.show();
        s.model->setIsIndexing(indexing);
        s.model->setIsLoadingFiles(loading);
        const LibraryContent content = LibraryContent::of(*s.model);
        QCOMPARE(int(content.kind), kind);
        QCOMPARE(content.title, title);
        // The loading page is a page of its own. The other three kinds share the "empty" page and
        // differ in their title and symbol.
        QCOMPARE(view.currentPage(), loading ? u"loading"_s : u"empty"_s);
        if (!loading) {
            auto *empty = view.findChild<EmptyStateView *>(u"library.emptyState"_s);
            QVERIFY(empty && empty->isVisible());
            QVERIFY(!empty->actionButton());
        }
        // An empty destination shows its own symbol, so the expected value is taken from the same
        // sidebar item the test went to.
        if (kind == LibraryContent::nothingHere)
            QCOMPARE(content.symbol, SidebarItem(SidebarItem::screenshots).symbol());
        // The row of chips is shown and hidden through its container, so it is the parent's
        // visibility that must match whether there is a search.
        QCOMPARE(view.understoodRow()->parentWidget()->isVisible(), search);
    }

    // While another screen shows, the view builds no page for what the model passes
    // through; shown again, it shows the page of the model as it is then.
    void hiddenViewChoosesItsPageWhenShown()
    {
        Scratch s;
        s.go(SidebarItem::recents);
        s.model->setViewMode(ViewMode::list);
        s.model->setFiles({});
        LibraryView view(*s.model);
        view.resize(1000, 700);
        s.model->setIsLoadingFiles(false);
        s.model->setFiles({ file(1, u"a.txt"_s), file(2, u"b.txt"_s) });
        // The empty page is built when first needed, so finding no such widget proves that the
        // hidden view did not react to the model's empty list.
        QVERIFY(!view.findChild<EmptyStateView *>(u"library.emptyState"_s));
        // The model already holds two files, but the table of a view that has not been shown yet
        // is still empty.
        QCOMPARE(view.table()->model()->rowCount(), 0);
        view.show();
        // Read straight after show() with no wait, so the view has to choose and fill its page
        // while it is being shown.
        QCOMPARE(view.currentPage(), u"table"_s);
        QCOMPARE(view.table()->model()->rowCount(), 2);

        view.hide();
        // The model passes through empty, one file and empty again while the view is hidden. Only
        // the last of these may have an effect, once the view is shown.
        s.model->setFiles({});
        s.model->setFiles({ file(3, u"c.txt"_s) });
        s.model->setFiles({});
        QVERIFY(!view.findChild<EmptyStateView *>(u"library.emptyState"_s));
        QCOMPARE(view.table()->model()->rowCount(), 2); // as last shown
        view.show();
        QCOMPARE(view.currentPage(), u"empty"_s);
        auto *empty = view.findChild<EmptyStateView *>(u"library.emptyState"_s);
        QVERIFY(empty && empty->isVisible());
        QCOMPARE(view.table()->model()->rowCount(), 0);
    }

    // Files show as the table in list mode; the selection bar sits above a toast.
    void filesAndSelectionBar()
    {
        Scratch s;
        // The destination's own load must end first, or its result could replace the files set by
        // hand below.
        s.go(SidebarItem::recents);
        LibraryView view(*s.model);
        view.resize(1000, 700);
        view.show();
        s.model->setViewMode(ViewMode::list);
        s.model->setFiles({ file(1, u"a.txt"_s), file(2, u"b.txt"_s) });
        QCOMPARE(view.currentPage(), u"table"_s);
        QCOMPARE(view.table()->model()->rowCount(), 2);
        QVERIFY(!view.selectionBar()->isVisible());
        s.model->setSelectedIDs({ 2 });
        // The bar comes and goes with a motion, so its visibility is awaited here and at the end,
        // while the texts are read directly.
        QTRY_VERIFY(view.selectionBar()->isVisible());
        QCOMPARE(view.selectionBar()->countText(), u"1 selected"_s);
        QCOMPARE(view.barBottomPadding(), 18);
        s.model->showToast(Toast::info(u"Hello"_s));
        // The toast lifts the bar by 56 pixels, from 18 to 74, to keep the two apart.
        QCOMPARE(view.barBottomPadding(), 74);
        s.model->setSelectedIDs({});
        QTRY_VERIFY(!view.selectionBar()->isVisible());
    }

    // The slider from the smallest cells to the largest: the cells left on screen ask
    // for pictures as large as they now are, not the small ones they had.
    void largerCellsAskForLargerPictures()
    {
        Scratch s;
        s.go(SidebarItem::recents);
        s.model->setViewMode(ViewMode::grid);
        // The grid starts at its smallest cells, so the first pictures are asked for at a small
        // size and one that was not asked for again would show up below.
        s.model->setCellSize(80);
        LibraryView view(*s.model);
        view.resize(1000, 700);
        view.show();
        // The window must be active, because the test goes on to check keyboard focus and send a
        // key to the focused widget.
        QVERIFY(QTest::qWaitForWindowActive(&view));
        FileList files;
        for (int i = 1; i <= 40; ++i)
            files << file(i, u"note-%1.txt"_s.arg(i));
        s.model->setFiles(files);
        auto *grid = view.findChild<GridCollectionView *>();
        QVERIFY(grid);
        QTRY_VERIFY(!grid->indexPathsForPreparedItems().isEmpty());
        auto *slider = view.findChild<QSlider *>(u"libraryHeader.thumbnailSlider"_s);
        QVERIFY(slider && slider->isVisible());
        // Clicks near the left end, halfway down, to give the slider focus as a user would. The
        // End key then takes it to its maximum of 320.
        QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(4, slider->height() / 2));
        QCOMPARE(QApplication::focusWidget(), slider);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        QCOMPARE(s.model->cellSize(), 320.0);
        // The layout may make cells wider than the size asked for so as to fill the row, so
        // pictures are measured against this width and not against 320.
        const int laidOut = grid->gridLayout().itemSize().width();
        QVERIFY(laidOut >= 320);
        const QList<IndexPath> shown = grid->indexPathsForPreparedItems();
        QVERIFY(!shown.isEmpty());
        // These are the cells the grid keeps ready after the change. Each must ask for a picture
        // at least as wide as its place in the layout.
        for (const IndexPath &path : shown)
            QVERIFY2(grid->cellForItem(path)->pointSize() >= laidOut,
                qPrintable(u"%1 < %2"_s.arg(grid->cellForItem(path)->pointSize()).arg(laidOut)));
    }

    void rendersInLightAndDark_data()
    {
        QTest::addColumn<Appearance>("appearance");
        QTest::newRow("light") << Appearance::light;
        QTest::newRow("dark") << Appearance::dark;
    }
    void rendersInLightAndDark()
    {
        QFETCH(Appearance, appearance);
        Scratch s;
        s.model->search(u"screenshots from last month"_s);
        QVERIFY(QTest::qWaitFor([&] { return !s.model->isLoadingFiles(); }, 10000));
        QWidget window;
        // The appearance is set on the window before the view is added, so the view is polished
        // and painted with it from the start.
        Theme::setWindowAppearance(&window, appearance);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // Needs no delete: adding it to the layout makes the window its parent, and the window
        // destroys it before the model goes.
        auto *view = new LibraryView(*s.model);
        layout->addWidget(view);
        window.resize(1100, 640);
        window.show();
        s.model->setViewMode(ViewMode::list);
        FileList files;
        for (int i = 0; i < 8; ++i) {
            // The sizes run from 120,000 to 960,000 bytes. They add up to 36 times 120,000, or
            // 4,320,000, which is the total given to the model below.
            FileItem f = file(i + 1, u"Quarterly report %1.pdf"_s.arg(i), 120000 * (i + 1));
            f.createdAt = QDateTime::currentDateTimeUtc().addDays(-i);
            // Files 0, 3 and 6 get a source, so the From column is drawn both with and without
            // one.
            if (i % 3 == 0)
                f.sourceName = u"mail.example.com"_s;
            files << f;
        }
        s.model->setFiles(files);
        s.model->setFilesTotal({ 8, 4'320'000 });
        s.model->setSelectedIDs({ 2, 3 });
        QTRY_VERIFY(view->selectionBar()->isVisible());
        // The bar slides in past its place and back: read where it comes to rest.
        const auto *motion = view->findChild<QVariantAnimation *>(u"library.selectionBarMotion"_s);
        QVERIFY(motion);
        // The geometry is read only once the motion has stopped, since a position taken on the way
        // could fail the check or pass it by chance.
        QTRY_COMPARE(motion->state(), QAbstractAnimation::Stopped);
        // The bar's widget is larger than what it draws, with room for a shadow all round. Taking
        // the margin off each side leaves the visible capsule.
        const QRect capsule = view->selectionBar()->geometry().adjusted(SelectionBar::shadowMargin,
            SelectionBar::shadowMargin, -SelectionBar::shadowMargin, -SelectionBar::shadowMargin);
        // The capsule must lie fully inside the view and end more than 10 pixels above its bottom
        // edge.
        QVERIFY2(capsule.top() > 0 && capsule.bottom() < view->height() - 10,
            qPrintable(u"capsule from %1 to %2 in a view %3 high"_s.arg(capsule.top())
                           .arg(capsule.bottom())
                           .arg(view->height())));
        // Lets pending layout and paint events run first, so the picture shows the settled window.
        QApplication::processEvents();
        const QImage image = window.grab().toImage();
        QVERIFY(!image.isNull());
        // Pictures are saved only when the variable names a folder, as library-light.png and
        // library-dark.png; an ordinary run writes nothing.
        if (qEnvironmentVariableIsSet("FOLBY_SHOTS"))
            image.save(qEnvironmentVariable("FOLBY_SHOTS") + u"/library-"_s
                + (appearance == Appearance::dark ? u"dark"_s : u"light"_s) + u".png"_s);
    }
};

QTEST_MAIN(TestLibrary)
#include "tst_library.moc"
