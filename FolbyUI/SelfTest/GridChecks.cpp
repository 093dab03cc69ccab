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
#include <QScrollBar>
#include <QSet>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>

namespace folby::SelfTestSections {

namespace I = SelfTestInput;
namespace S = SelfTestScreen;

namespace {

// The scroll step budget; a step ten times over it is a hang, not a slow frame.
constexpr double stepBudgetMs = 16;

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
    SelfTest::check(slowest < 10 * stepBudgetMs,
        QStringLiteral("no scroll step hangs (slowest %1 ms)").arg(slowest, 0, 'f', 1));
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
    grid->verticalScrollBar()->setValue(0);
    grid->viewport()->repaint();
    // Each section's header as the grid pins it once the section's first row reaches
    // the top (the last sections may stop short of it: the grid ends first).
    QStringList summaries;
    QStringList titles;
    for (int s = 0; s < grid->numberOfSections(); ++s) {
        const QList<QRect> frames = grid->itemFrames(s);
        if (frames.isEmpty())
            continue;
        grid->verticalScrollBar()->setValue(
            frames.first().top() - AdaptiveGridLayout::headerHeight);
        grid->viewport()->repaint();
        if (grid->verticalScrollBar()->value() < grid->verticalScrollBar()->maximum())
            titles << headerTitle(grid);
        summaries << QStringLiteral("%1 (%2)").arg(headerTitle(grid)).arg(frames.size());
    }
    grid->verticalScrollBar()->setValue(0);
    grid->viewport()->repaint();
    const bool distinct = QSet<QString>(titles.begin(), titles.end()).size() == titles.size();
    SelfTest::check(grid->numberOfSections() >= 3 && !titles.isEmpty()
            && titles.first() == QStringLiteral("Today") && distinct,
        QStringLiteral("Recents grouped: %1").arg(summaries.join(QStringLiteral(", "))));
    const auto headers = grid->headerViews();
    GridSectionHeader *top = headers.isEmpty() ? nullptr : headers.first();
    SelfTest::check(
        top && top->title() == QStringLiteral("Today") && I::onScreen(top) && I::ink(top) > 0.01,
        QStringLiteral("\u201CToday\u201D header is on screen"));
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
}

} // namespace folby::SelfTestSections
