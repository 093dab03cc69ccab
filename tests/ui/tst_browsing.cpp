#include "FolbyUI/Desktop/DesktopSettings.h"
#include "FolbyUI/FileGrid/FileCellView.h"
#include "FolbyUI/FileGrid/FileGridCoordinator.h"
#include "FolbyUI/FileGrid/GridCollectionView.h"
#include "FolbyUI/Inspector/FileInspector.h"
#include "FolbyUI/Inspector/InspectorView.h"
#include "FolbyUI/Kit/WrappingText.h"
#include "FolbyUI/Library/FileTable.h"
#include "FolbyUI/Library/LibraryView.h"
#include "FolbyUI/Library/SelectionBar.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Shell/MainWindow.h"
#include "FolbyUI/Theme/Theme.h"
#include "tests/support/ui/BrowsingModel.h"
#include "tests/support/ui/Keyboard.h"

#include <QApplication>
#include <QScrollBar>
#include <QWheelEvent>
#include <QtTest>

using namespace folby;
using namespace Qt::Literals::StringLiterals;
using folby::test::press;

namespace {

// A scratch library of files written and indexed by the test, its lists in one section.
struct Scratch : test::BrowsingModel
{
    std::unique_ptr<MainWindow> window;

    explicit Scratch(const QStringList &names)
        : BrowsingModel(names, 100)
    {
        model->setOnboardingNeeded(false);
        model->setGroupByDate(false);
    }

    // Shows the main window, waits until it is active, and opens a destination there.
    [[nodiscard]] bool openWindow(const SidebarItem &item, qsizetype count)
    {
        window = std::make_unique<MainWindow>(model.get());
        window->resize(1300, 800);
        window->show();
        return QTest::qWaitForWindowActive(window.get()) && go(item, count);
    }
};

// The library view of 40 listed notes in the grid or in the list, its first file
// clicked, so that the selection bar shows.
struct SelectedNotes
{
    Scratch lib { QStringList() };
    std::unique_ptr<LibraryView> view;
    ViewMode mode = ViewMode::grid;
    GridCollectionView *grid = nullptr;
    FileTable *table = nullptr;
    QAbstractScrollArea *files = nullptr; // the grid or the list, whichever shows

    [[nodiscard]] bool open(ViewMode viewMode, int width)
    {
        mode = viewMode;
        if (!lib.go(SidebarItem::recents, 0))
            return false;
        lib.model->setViewMode(mode);
        view = std::make_unique<LibraryView>(*lib.model);
        view->resize(width, 640);
        view->show();
        if (!QTest::qWaitForWindowExposed(view.get()))
            return false;
        lib.model->setFiles(test::listedNotes(40));
        grid = view->findChild<GridCollectionView *>();
        table = view->table();
        files = mode == ViewMode::grid ? static_cast<QAbstractScrollArea *>(grid) : table;
        if (!files || !QTest::qWaitFor([&] { return files->isVisible(); }))
            return false;
        QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, rectOf(0).center());
        return QTest::qWaitFor([&] { return view->selectionBar()->isVisible(); });
    }

    // Where the i-th file is drawn, in the viewport of the files.
    QRect rectOf(int i) const
    {
        return mode == ViewMode::grid ? grid->visualRect(IndexPath { 0, i })
                                      : table->visualRect(table->model()->index(i, 0));
    }
};

QStringList numbered(const QString &pattern, int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << pattern.arg(i, 3, 10, QLatin1Char('0'));
    return names;
}

// One notch of a mouse wheel, away from the person.
void wheelDown(QWidget *viewport)
{
    const QPoint at = viewport->rect().center();
    QWheelEvent notch(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &notch);
}

QAbstractScrollArea *shownFiles(QWidget *window)
{
    for (const QString &name : { u"fileGrid"_s, u"fileTable"_s }) {
        auto *view = window->findChild<QAbstractScrollArea *>(name);
        if (view && view->isVisible())
            return view;
    }
    return nullptr;
}

} // namespace

class TestBrowsing : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        Theme::install();
        DesktopSettings::instance().overrideReduceMotion(true);
    }

    // Images scrolled to its end, then Screenshots from the sidebar: Screenshots opens
    // at its top, in the grid and in the list.
    void destinationOpensAtItsTop_data()
    {
        QTest::addColumn<ViewMode>("mode");
        QTest::newRow("grid") << ViewMode::grid;
        QTest::newRow("list") << ViewMode::list;
    }
    void destinationOpensAtItsTop()
    {
        QFETCH(ViewMode, mode);
        Scratch lib(numbered(u"Pictures/Screenshot 2026-12-14 at 09.41.%1.png"_s, 60)
            + numbered(u"Pictures/photo %1.png"_s, 60));
        AppModel &m = *lib.model;
        m.setViewMode(mode);
        QVERIFY(lib.openWindow(SidebarItem::forCategory(FileCategory::images), 120));
        MainWindow &window = *lib.window;
        QAbstractScrollArea *view = nullptr;
        QTRY_VERIFY((view = shownFiles(&window)));
        QScrollBar *scroll = view->verticalScrollBar();
        QTRY_VERIFY(scroll->maximum() > 0);
        for (int i = 0; i < 400 && scroll->value() < scroll->maximum(); ++i)
            wheelDown(view->viewport());
        QCOMPARE(scroll->value(), scroll->maximum());

        auto *row = window.findChild<QWidget *>(u"sidebarRow.screenshots"_s);
        QVERIFY(row && row->isVisible());
        QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
        QTRY_VERIFY(m.selection() == SidebarItem(SidebarItem::screenshots));
        QTRY_COMPARE(m.files().size(), 60);
        QTRY_VERIFY((view = shownFiles(&window)));
        QApplication::processEvents();
        QVERIFY(view->verticalScrollBar()->maximum() > 0);
        QCOMPARE(view->verticalScrollBar()->value(), 0);
    }

    // A cell or a row selected, then End, or ↓ until the last row: the selected file
    // stays clear of the selection bar floating over the files' bottom edge, and End
    // goes to the last file (in the list, with its name in sight, not to the last
    // column).
    void keyboardKeepsTheSelectedCellClearOfTheBar_data()
    {
        QTest::addColumn<ViewMode>("mode");
        QTest::addColumn<int>("key");
        QTest::newRow("grid, End") << ViewMode::grid << int(Qt::Key_End);
        QTest::newRow("grid, Down to the last row") << ViewMode::grid << int(Qt::Key_Down);
        QTest::newRow("list, End") << ViewMode::list << int(Qt::Key_End);
        QTest::newRow("list, Down to the last row") << ViewMode::list << int(Qt::Key_Down);
    }
    void keyboardKeepsTheSelectedCellClearOfTheBar()
    {
        QFETCH(ViewMode, mode);
        QFETCH(int, key);
        SelectedNotes notes;
        // The list narrower than its columns, so it can scroll sideways.
        QVERIFY(notes.open(mode, mode == ViewMode::grid ? 1000 : 760));
        AppModel &m = *notes.lib.model;
        QCOMPARE(QApplication::focusWidget(), notes.files);
        // Until the selection moves no further: the last file, or the last row.
        for (FileIDSet before; before != m.selectedIDs();) {
            before = m.selectedIDs();
            press(key);
        }
        QCOMPARE(m.selectedIDs().size(), 1);
        const qint64 last = m.files().id(39);
        const QRect shown = notes.rectOf(int(m.files().rowOf(*m.selectedIDs().cbegin())));
        QCOMPARE(shown.top(), notes.rectOf(39).top());
        if (mode == ViewMode::list) {
            QCOMPARE(*m.selectedIDs().cbegin(), last);
            QCOMPARE(notes.table->horizontalScrollBar()->value(), 0);
            QVERIFY(notes.table->horizontalScrollBar()->maximum() > 0);
        }
        const int bottom = notes.files->viewport()->mapTo(notes.view.get(), shown.bottomLeft()).y();
        const int capsuleTop
            = notes.view->selectionBar()->geometry().top() + SelectionBar::shadowMargin;
        QVERIFY2(bottom < capsuleTop, qPrintable(u"file %1, bar %2"_s.arg(bottom).arg(capsuleTop)));
    }

    // A click a few points above the selection bar's capsule, on its shadow: the file
    // under it is selected, as only what is drawn takes a click; the capsule itself still
    // takes its own.
    void clickAboveTheBarReachesTheFileUnderIt_data()
    {
        QTest::addColumn<ViewMode>("mode");
        QTest::addColumn<int>("above");
        QTest::newRow("grid, 3 above") << ViewMode::grid << 3;
        QTest::newRow("grid, 10 above") << ViewMode::grid << 10;
        QTest::newRow("list, 3 above") << ViewMode::list << 3;
        QTest::newRow("list, 10 above") << ViewMode::list << 10;
    }
    void clickAboveTheBarReachesTheFileUnderIt()
    {
        QFETCH(ViewMode, mode);
        QFETCH(int, above);
        // The bar at its place at once, not sliding in.
        DesktopSettings::instance().overrideReduceMotion(true);
        const auto motionBack
            = qScopeGuard([] { DesktopSettings::instance().overrideReduceMotion(std::nullopt); });
        SelectedNotes notes;
        QVERIFY(notes.open(mode, 1000));
        AppModel &m = *notes.lib.model;
        LibraryView &view = *notes.view;
        const auto fileAt = [&](const QPoint &inView) -> qint64 {
            const QPoint at = notes.files->viewport()->mapFrom(&view, inView);
            if (mode == ViewMode::grid) {
                const auto path = notes.grid->indexPathForItemAt(at);
                return path && notes.grid->visualRect(*path).contains(at) ? m.files().id(path->item)
                                                                          : 0;
            }
            const QModelIndex index = notes.table->indexAt(at);
            return index.isValid() ? m.files().id(index.row()) : 0;
        };
        SelectionBar *bar = view.selectionBar();
        const int capsuleTop = bar->geometry().top() + SelectionBar::shadowMargin;
        // Along the capsule's top edge, the first point over a file not selected yet.
        QPoint target;
        qint64 expected = 0;
        for (int x = bar->geometry().left() + SelectionBar::shadowMargin + 20;
             x < bar->geometry().right() - SelectionBar::shadowMargin - 20 && !expected; x += 8) {
            const QPoint at(x, capsuleTop - above);
            const qint64 id = fileAt(at);
            if (id && !m.selectedIDs().contains(id)) {
                target = at;
                expected = id;
            }
        }
        QVERIFY2(expected, "no file under the bar's top edge");
        QTest::mouseClick(
            view.windowHandle(), Qt::LeftButton, {}, view.mapTo(view.window(), target));
        QTRY_COMPARE(m.selectedIDs(), FileIDSet { expected });
        // A click on the capsule's edge, just inside it, is the bar's: the selection stays.
        QTest::mouseClick(view.windowHandle(), Qt::LeftButton, {},
            view.mapTo(view.window(), QPoint(target.x(), capsuleTop + 2)));
        QCOMPARE(m.selectedIDs(), FileIDSet { expected });
    }

    // ↓ and PageDown through the list: the inspector stays the same widget from file to
    // file and shows the selected file's name and path each time.
    void inspectorFollowsTheKeys_data()
    {
        QTest::addColumn<ViewMode>("mode");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("steps");
        QTest::newRow("grid, Down") << ViewMode::grid << int(Qt::Key_Down) << 3;
        QTest::newRow("list, Down") << ViewMode::list << int(Qt::Key_Down) << 3;
        QTest::newRow("list, PageDown") << ViewMode::list << int(Qt::Key_PageDown) << 1;
    }
    void inspectorFollowsTheKeys()
    {
        QFETCH(ViewMode, mode);
        QFETCH(int, key);
        QFETCH(int, steps);
        QStringList names;
        for (int i = 0; i < 30; ++i)
            names << u"Documents/report %1.txt"_s.arg(i, 2, 10, QLatin1Char('0'));
        Scratch lib(names);
        AppModel &m = *lib.model;
        m.setViewMode(mode);
        QVERIFY(lib.openWindow(SidebarItem::recents, 30));
        MainWindow &window = *lib.window;
        auto *grid = window.findChild<GridCollectionView *>();
        auto *table = window.findChild<FileTable *>();
        QAbstractScrollArea *files
            = mode == ViewMode::grid ? static_cast<QAbstractScrollArea *>(grid) : table;
        QTRY_VERIFY(files && files->isVisible());
        const QPoint first = mode == ViewMode::grid
            ? grid->visualRect(IndexPath { 0, 0 }).center()
            : table->visualRect(table->model()->index(0, 0)).center();
        QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, first);
        auto *pane = window.findChild<InspectorView *>();
        QVERIFY(pane);
        QTRY_VERIFY(pane->fileInspector());
        QPointer<FileInspector> inspector = pane->fileInspector();
        QCOMPARE(QApplication::focusWidget(), files);
        const auto shows = [&](const FileItem &file) {
            auto *name = inspector->findChild<WrappingText *>(u"inspectorName"_s);
            auto *path = inspector->findChild<WrappingText *>(u"inspectorPath"_s);
            return name && path && name->text() == file.displayName()
                && path->text().endsWith(u'/' + file.name) && inspector->item() == file;
        };
        for (int step = 0; step < steps; ++step) {
            const FileIDSet before = m.selectedIDs();
            press(key);
            QTRY_VERIFY(m.selectedIDs() != before && m.selectedIDs().size() == 1);
            const qint64 id = *m.selectedIDs().cbegin();
            const qsizetype row = m.files().rowOf(id);
            QVERIFY(row >= 0 && m.files().record(row));
            QCOMPARE(pane->fileInspector(), inspector.data());
            QTRY_VERIFY(shows(*m.files().record(row)));
        }
    }

    // The grid and the list share where the selection was drawn from and where it moved
    // last: a move after switching goes on from the selected file, a Shift-click draws
    // from the same file in both, whichever view set it. Steps: "grid" and "list" switch
    // with the View menu's keys; "click:N", "ctrl:N" and "shift:N" click row N of the list
    // order; "key:K" and "shiftkey:K" press Right or Down (Shift held).
    void oneSelectionAnchor_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QList<int>>("selected");
        QTest::newRow("grid range, then ↓ in the list")
            << u"grid click:2 shiftkey:Right list key:Down"_s << QList<int> { 4 };
        QTest::newRow("list range, then → in the grid")
            << u"list click:1 shiftkey:Down grid key:Right"_s << QList<int> { 3 };
        QTest::newRow("grid click, Shift-click in the list")
            << u"grid click:5 list shift:2"_s << QList<int> { 2, 3, 4, 5 };
        QTest::newRow("list range upwards, Shift-click in the grid")
            << u"list click:3 shift:1 grid shift:5"_s << QList<int> { 3, 4, 5 };
        QTest::newRow("Ctrl-click then Shift-click, grid")
            << u"grid click:1 ctrl:4 shift:6"_s << QList<int> { 4, 5, 6 };
        QTest::newRow("Ctrl-click then Shift-click, list")
            << u"list click:1 ctrl:4 shift:6"_s << QList<int> { 4, 5, 6 };
    }
    void oneSelectionAnchor()
    {
        QFETCH(QString, steps);
        QFETCH(QList<int>, selected);
        Scratch lib(numbered(u"Documents/note %1.txt"_s, 12));
        AppModel &m = *lib.model;
        m.setViewMode(ViewMode::grid);
        m.setShowInspector(false);
        QVERIFY(lib.openWindow(SidebarItem::recents, 12));
        MainWindow &window = *lib.window;
        auto *grid = window.findChild<GridCollectionView *>();
        auto *table = window.findChild<FileTable *>();
        QVERIFY(grid && table);
        QTRY_VERIFY(grid->isVisible());

        const auto idOf = [&](int row) { return m.files().id(row); };
        for (const QString &step : steps.split(u' ')) {
            const QString verb = step.section(u':', 0, 0);
            const QString arg = step.section(u':', 1);
            if (verb == u"grid" || verb == u"list") {
                const bool toGrid = verb == u"grid";
                press(toGrid ? Qt::Key_1 : Qt::Key_2, Qt::ControlModifier);
                QTRY_VERIFY((toGrid ? static_cast<QWidget *>(grid) : table)->isVisible());
                continue;
            }
            if (verb == u"key" || verb == u"shiftkey") {
                const Qt::KeyboardModifiers mods
                    = verb == u"key" ? Qt::NoModifier : Qt::ShiftModifier;
                press(arg == u"Right" ? Qt::Key_Right : Qt::Key_Down, mods);
                continue;
            }
            const int row = arg.toInt();
            const Qt::KeyboardModifiers mods = verb == u"ctrl" ? Qt::ControlModifier
                : verb == u"shift"                             ? Qt::ShiftModifier
                                                               : Qt::NoModifier;
            if (grid->isVisible()) {
                const auto path = grid->coordinator()->pathOf(idOf(row));
                QVERIFY(path);
                grid->scrollToItem(*path);
                QTest::mouseClick(
                    grid->viewport(), Qt::LeftButton, mods, grid->visualRect(*path).center());
            } else {
                const QModelIndex index = table->model()->index(row, 0);
                table->scrollTo(index);
                QTest::mouseClick(
                    table->viewport(), Qt::LeftButton, mods, table->visualRect(index).center());
            }
        }
        FileIDSet expected;
        for (int row : selected)
            expected.insert(idOf(row));
        QTRY_COMPARE(m.selectedIDs(), expected);
    }

    // A list longer than a screen, its first cell clicked, then the wheel down to its end:
    // every cell on screen shows its file's name once its record is read, also the
    // last ones, which were read while waiting just below the screen.
    void cellsShowTheirRecordsAfterScrolling_data()
    {
        QTest::addColumn<bool>("waitEachNotch");
        QTest::newRow("notch by notch") << true;
        QTest::newRow("150 notches at once") << false;
    }
    void cellsShowTheirRecordsAfterScrolling()
    {
        QFETCH(bool, waitEachNotch);
        const int count = 300;
        Scratch lib(numbered(u"Documents/report %1.txt"_s, count));
        AppModel &m = *lib.model;
        m.setViewMode(ViewMode::grid);
        LibraryView view(m);
        view.resize(1000, 640);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(lib.go(SidebarItem::recents, count));
        auto *grid = view.findChild<GridCollectionView *>();
        QVERIFY(grid);
        QTRY_VERIFY(grid->isVisible() && grid->cellForItem({ 0, 0 }));
        QTest::mouseClick(
            grid->viewport(), Qt::LeftButton, {}, grid->visualRect(IndexPath { 0, 0 }).center());

        // Whether every cell drawn or ready around the screen has its record read.
        const auto preparedRead = [&] {
            for (int i = 0; i < count; ++i)
                if (grid->cellForItem({ 0, i }) && !m.files().isRead(i))
                    return false;
            return true;
        };
        QScrollBar *scroll = grid->verticalScrollBar();
        for (int i = 0; i < 400 && scroll->value() < scroll->maximum(); ++i) {
            wheelDown(grid->viewport());
            if (waitEachNotch)
                QTRY_VERIFY(preparedRead());
        }
        QCOMPARE(scroll->value(), scroll->maximum());
        const auto shownAsRead = [&] {
            const QList<IndexPath> shown = grid->indexPathsForVisibleItems();
            if (shown.isEmpty())
                return false;
            for (const IndexPath &path : shown) {
                const FileCellView *cell = grid->cellForItem(path);
                if (!cell || !m.files().isRead(path.item)
                    || cell->title() != m.files().at(path.item).displayName())
                    return false;
            }
            return true;
        };
        QTRY_VERIFY_WITH_TIMEOUT(shownAsRead(), 10000);
        QVERIFY(grid->indexPathsForVisibleItems().contains(IndexPath { 0, count - 1 }));
    }
};

QTEST_MAIN(TestBrowsing)
#include "tst_browsing.moc"
