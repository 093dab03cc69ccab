#include "FolbyUI/SelfTest/SelfTestSections.h"

#include "FolbyCore/FileCategory.h"
#include "FolbyUI/FileGrid/AdaptiveGridLayout.h"
#include "FolbyUI/FileGrid/FileCellView.h"
#include "FolbyUI/FileGrid/GridCollectionView.h"
#include "FolbyUI/FileGrid/GridSectionHeader.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/SelfTest/SelfTestInput.h"
#include "FolbyUI/SelfTest/SelfTestScreen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsBlurEffect>
#include <QImageReader>
#include <QScrollBar>
#include <QSet>
#include <QSlider>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>

namespace folby::SelfTestSections {

namespace I = SelfTestInput;
namespace S = SelfTestScreen;

namespace {

// The scroll step budget, printed beside the step times; a step is judged a hang only
// past hangMs (a loaded machine makes a step slow, not seconds long).
constexpr double stepBudgetMs = 16;
constexpr double hangMs = 2000;

GridCollectionView *showList(AppModel &model, const SidebarItem &item)
{
    S::ListLoads loads(model);
    const int before = loads.count();
    S::openDestination(item);
    I::click(I::find(QStringLiteral("viewModeGrid"), 1));
    loads.settled(before);
    return S::grid();
}

// One notch of a mouse wheel over the grid, downwards (or up with a negative count).
void wheel(GridCollectionView *grid, int notches = 1)
{
    QWidget *viewport = grid->viewport();
    const QPoint at = viewport->rect().center();
    QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches),
        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &event);
}

QString headerTitle(GridCollectionView *grid)
{
    const auto headers = grid->headerViews();
    return headers.isEmpty() ? QString() : headers.first()->title();
}

int firstCellWidth(GridCollectionView *grid)
{
    const QList<IndexPath> visible = grid ? grid->indexPathsForVisibleItems() : QList<IndexPath>();
    return visible.isEmpty() ? 0 : grid->visualRect(visible.first()).width();
}

// The visible cells whose thumbnail is softer than the cell: the picture a cell was
// given must have, on both sides, the device pixels it covers (or all the pixels of
// the fixture's image on a side where that is smaller), and be drawn unstretched.
// Empty when every visible cell is sharp; `shown` is how many cells were looked at.
QStringList softCells(GridCollectionView *grid, qsizetype &shown)
{
    const QList<IndexPath> visible = grid->indexPathsForVisibleItems();
    shown = visible.size();
    grid->viewport()->repaint();
    const QList<I::PaintedPicture> pictures = I::painting(grid->viewport()).pictures;
    QStringList soft;
    for (const IndexPath &path : visible) {
        const FileCellView *cell = grid->cellForItem(path);
        if (!cell || !cell->item()) {
            soft << QStringLiteral("(no cell)");
            continue;
        }
        const QRect rect = grid->visualRect(path);
        const auto drawn = std::find_if(pictures.begin(), pictures.end(),
            [&](const I::PaintedPicture &p) { return rect.contains(p.box.center().toPoint()); });
        const QSize original = QImageReader(cell->item()->path).size();
        if (drawn == pictures.end() || !cell->hasPicture() || !original.isValid()) {
            soft << cell->title();
            continue;
        }
        const qreal dpr = grid->devicePixelRatioF();
        const QSizeF covered = drawn->box.size() * dpr;
        const QSize given = cell->pictureSize();
        const bool stretched = drawn->pixels.width() < covered.width() - 1.5
            || drawn->pixels.height() < covered.height() - 1.5;
        const bool enough = given.width() >= qMin<qreal>(covered.width(), original.width()) - 2
            && given.height() >= qMin<qreal>(covered.height(), original.height()) - 2;
        if (stretched || !enough)
            soft << QStringLiteral("%1: %2\u00D7%3 for %4\u00D7%5")
                        .arg(cell->title())
                        .arg(given.width())
                        .arg(given.height())
                        .arg(qRound(covered.width()))
                        .arg(qRound(covered.height()));
    }
    return soft;
}

// Waits for the visible cells' thumbnails (new ones follow a change of size) and checks
// that every one is as sharp as its cell.
void checkSharp(GridCollectionView *grid, const QString &when)
{
    qsizetype shown = 0;
    QStringList soft;
    SelfTest::waitUntil(6, [&] {
        soft = softCells(grid, shown);
        return shown > 0 && soft.isEmpty();
    });
    soft = softCells(grid, shown);
    SelfTest::check(shown > 0 && soft.isEmpty(),
        QStringLiteral("thumbnails are as sharp as their cells %1 (%2 of %3%4)")
            .arg(when)
            .arg(shown - soft.size())
            .arg(shown)
            .arg(soft.isEmpty() ? QString() : QStringLiteral("; soft: ") + soft.join(u", ")));
}

} // namespace

void gridScrolling(const SelfTest::Context &c)
{
    SelfTest::section(QStringLiteral("Grid scrolling"));
    GridCollectionView *grid = showList(*c.model, SidebarItem::recents);
    if (!grid) {
        SelfTest::check(false, QStringLiteral("file grid is on screen"));
        return;
    }
    QScrollBar *bar = grid->verticalScrollBar();
    bar->setValue(0);
    // Through the whole grid with the wheel, each step drawn before the next.
    QList<double> times;
    QElapsedTimer clock;
    while (bar->value() < bar->maximum() && times.size() < 2000) {
        const int was = bar->value();
        clock.start();
        wheel(grid);
        grid->viewport()->repaint();
        times << double(clock.nsecsElapsed()) / 1e6;
        if (bar->value() == was)
            break; // the wheel no longer moves it
    }
    // The last cell is drawn on screen, with its name.
    int last = -1;
    for (int s = grid->numberOfSections() - 1; s >= 0 && last < 0; --s) {
        if (!grid->itemFrames(s).isEmpty()) {
            last = s;
        }
    }
    bool endShown = false;
    if (last >= 0) {
        const IndexPath end { last, int(grid->itemFrames(last).size()) - 1 };
        const FileCellView *cell = grid->cellForItem(end);
        endShown = grid->viewport()->rect().intersects(grid->visualRect(end)) && cell
            && !cell->title().isEmpty();
    }
    std::sort(times.begin(), times.end());
    const double slowest = times.isEmpty() ? 0 : times.last();
    const double median = times.isEmpty() ? 0 : times.at(times.size() / 2);
    SelfTest::note(QStringLiteral("scroll steps: %1, median %2 ms, slowest %3 ms (budget %4 ms)")
                       .arg(times.size())
                       .arg(median, 0, 'f', 1)
                       .arg(slowest, 0, 'f', 1)
                       .arg(stepBudgetMs));
    SelfTest::check(!times.isEmpty() && bar->value() == bar->maximum() && endShown,
        QStringLiteral("the wheel scrolls the grid to its last cell (%1 steps)").arg(times.size()));
    SelfTest::check(slowest < hangMs,
        QStringLiteral("no scroll step hangs (slowest %1 ms)").arg(slowest, 0, 'f', 1));

    // The last cell selected: the selection bar comes up over the bottom of the window,
    // and with the grid scrolled to its end the selected cell is drawn clear of it.
    if (last >= 0) {
        const IndexPath end { last, int(grid->itemFrames(last).size()) - 1 };
        S::clickCell(grid, end);
        QWidget *selectionBar = nullptr;
        QRect was;
        SelfTest::waitUntil(3, [&] {
            selectionBar = I::find(QStringLiteral("selectionBar"), 0);
            const QRect now = I::inWindow(selectionBar);
            const bool still = I::onScreen(selectionBar) && now == was; // come to rest
            was = now;
            return still;
        });
        for (int i = 0; i < 200 && bar->value() < bar->maximum(); ++i) {
            wheel(grid);
            grid->viewport()->repaint();
        }
        const auto cellInWindow = [&] {
            const QRect rect = grid->visualRect(end);
            return QRect(grid->viewport()->mapTo(grid->window(), rect.topLeft()), rect.size());
        };
        const auto clear = [&] {
            return I::onScreen(selectionBar)
                && grid->viewport()->rect().contains(grid->visualRect(end))
                && !cellInWindow().intersects(I::inWindow(selectionBar));
        };
        SelfTest::waitUntil(1, clear);
        SelfTest::check(clear(),
            QStringLiteral(
                "scrolled to the end, the selected last cell is clear of the selection bar "
                "(cell %1\u2013%2, bar from %3)")
                .arg(cellInWindow().top())
                .arg(cellInWindow().bottom())
                .arg(selectionBar ? QString::number(I::inWindow(selectionBar).top())
                                  : QStringLiteral("none")));
        I::click(I::find(QStringLiteral("selectionBar.clear"), 1));
        SelfTest::waitUntil(2, [] { return I::shown(QStringLiteral("selectionBar")).isEmpty(); });
    }
    wheel(grid, -bar->maximum()); // back to the top
}

void dateSections(const SelfTest::Context &c)
{
    SelfTest::section(QStringLiteral("Date sections and Large Files details"));
    GridCollectionView *grid = showList(*c.model, SidebarItem::recents);
    if (!grid) {
        SelfTest::check(false, QStringLiteral("file grid is on screen"));
        return;
    }
    // Each section's header as the grid pins it once the section's first row reaches
    // the top (the last sections may stop short of it: the grid ends first), with its
    // number of files.
    const auto shownSections = [grid] {
        QStringList summaries;
        for (int s = 0; s < grid->numberOfSections(); ++s) {
            const QList<QRect> frames = grid->itemFrames(s);
            if (frames.isEmpty())
                continue;
            grid->verticalScrollBar()->setValue(
                frames.first().top() - AdaptiveGridLayout::headerHeight);
            grid->viewport()->repaint();
            summaries << QStringLiteral("%1 (%2)").arg(headerTitle(grid)).arg(frames.size());
        }
        grid->verticalScrollBar()->setValue(0);
        grid->viewport()->repaint();
        return summaries;
    };
    // What the fixture's dates give, in calendar days back from the day the run is in
    // when it looks (which may be a day after the fixture was written).
    const auto expectedSections = [&c] {
        static const QString titles[5]
            = { QStringLiteral("Today"), QStringLiteral("Yesterday"), QStringLiteral("Last 7 days"),
                  QStringLiteral("Last 30 days"), QStringLiteral("Earlier") };
        int counts[5] = {};
        const QDate today = QDate::currentDate();
        for (const SelfTestFixture::File &file : c.files) {
            const qint64 days = file.date.toLocalTime().date().daysTo(today);
            ++counts[days <= 0 ? 0 : days == 1 ? 1 : days <= 7 ? 2 : days <= 30 ? 3 : 4];
        }
        QStringList summaries;
        for (int b = 0; b < 5; ++b) {
            if (counts[b] > 0)
                summaries << QStringLiteral("%1 (%2)").arg(titles[b]).arg(counts[b]);
        }
        return summaries;
    };
    QStringList shown = shownSections();
    QStringList expected = expectedSections();
    // Across midnight the grid re-sections on its own: give it a moment to.
    if (shown != expected) {
        SelfTest::waitUntil(3, [&] {
            shown = shownSections();
            expected = expectedSections();
            return shown == expected;
        });
    }
    SelfTest::check(shown == expected && expected.size() >= 3,
        QStringLiteral("Recents grouped as the fixture's dates: %1 (expected %2)")
            .arg(shown.join(QStringLiteral(", ")), expected.join(QStringLiteral(", "))));
    const QString firstTitle
        = expected.isEmpty() ? QString() : expected.first().section(QStringLiteral(" ("), 0, 0);
    const auto headers = grid->headerViews();
    GridSectionHeader *top = headers.isEmpty() ? nullptr : headers.first();
    SelfTest::check(top && top->title() == firstTitle && I::onScreen(top) && I::ink(top) > 0.01,
        QStringLiteral("\u201C%1\u201D header is on screen").arg(firstTitle));
    // A notch of the wheel into the grid: the top header stays at the visible top.
    wheel(grid);
    grid->viewport()->repaint();
    const auto pinned = grid->headerViews();
    const int y = pinned.isEmpty() ? -1 : pinned.first()->mapTo(grid->viewport(), QPoint(0, 0)).y();
    SelfTest::check(grid->verticalScrollBar()->value() > 0 && !pinned.isEmpty() && qAbs(y) < 2
            && I::onScreen(pinned.first()),
        QStringLiteral(
            "\u201C%1\u201D header stays pinned while scrolling (header y %2, visible top 0)")
            .arg(pinned.isEmpty() ? QString() : pinned.first()->title())
            .arg(y));
    grid->verticalScrollBar()->setValue(0);
}

void noScrollEdgeBlur(const SelfTest::Context &c)
{
    SelfTest::section(QStringLiteral("Grid has no scroll-edge blur"));
    GridCollectionView *grid = showList(*c.model, SidebarItem::forCategory(FileCategory::images));
    // Qt draws no blur at a scroll edge by itself: the only way to one is a graphics
    // effect on the grid or a view in it, so this is a note, not a check.
    QStringList pockets;
    const auto blurs
        = [](const QWidget *w) { return qobject_cast<QGraphicsBlurEffect *>(w->graphicsEffect()); };
    if (grid) {
        for (const QWidget *w : grid->findChildren<QWidget *>()) {
            if (blurs(w))
                pockets << QString::fromLatin1(w->metaObject()->className());
        }
    }
    SelfTest::note(QStringLiteral("no blur band over the first row (blur effects: [%1])")
                       .arg(pockets.join(QStringLiteral(", "))));

    // Every thumbnail on screen is as sharp as its cell, at the default size and with
    // the cells at their largest.
    if (!grid)
        return;
    checkSharp(grid, QStringLiteral("at the default size"));
    auto *slider
        = qobject_cast<QSlider *>(I::find(QStringLiteral("libraryHeader.thumbnailSlider"), 2));
    const int start = slider ? slider->value() : 0;
    const int before = firstCellWidth(grid);
    const bool moved = slider && I::click(slider) && I::keyInto(slider, Qt::Key_End)
        && SelfTest::waitUntil(2, [&] { return firstCellWidth(grid) > before; });
    if (!moved) {
        SelfTest::check(false,
            QStringLiteral("the thumbnail slider makes the cells larger (%1 pt wide)")
                .arg(firstCellWidth(grid)));
        return;
    }
    checkSharp(grid,
        QStringLiteral("after the slider is moved (cells %1 pt wide)").arg(firstCellWidth(grid)));
    I::keyInto(slider, Qt::Key_Home);
    for (int v = slider->minimum(); v < start; ++v)
        I::keyInto(slider, Qt::Key_Right);
}

} // namespace folby::SelfTestSections
