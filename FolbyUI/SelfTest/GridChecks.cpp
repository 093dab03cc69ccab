#include "FolbyUI/SelfTest/SelfTestSections.h"

#include "FolbyCore/FileCategory.h"
#include "FolbyUI/FileGrid/FileGrid.h"
#include "FolbyUI/FileGrid/GridCollectionView.h"
#include "FolbyUI/FileGrid/GridSectionHeader.h"
#include "FolbyUI/Model/AppModel.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QGraphicsBlurEffect>
#include <QScrollBar>
#include <QWidget>

namespace folby::SelfTestSections {

namespace {

// The file grid of the hosted window, once it is on screen with cells laid out.
GridCollectionView *gridOnScreen(const SelfTest::Context &c)
{
    GridCollectionView *found = nullptr;
    SelfTest::waitUntil(4, [&] {
        for (auto *grid : c.window->findChildren<GridCollectionView *>()) {
            if (grid->isVisible() && !grid->indexPathsForVisibleItems().isEmpty()) {
                found = grid;
                return true;
            }
        }
        return false;
    });
    return found;
}

void showList(AppModel &model, const SidebarItem &item)
{
    model.setSelection(item);
    model.setViewMode(ViewMode::grid);
    SelfTest::waitUntil(5, [&] { return !model.isLoadingFiles() && !model.files().isEmpty(); });
}

} // namespace

void gridScrolling(const SelfTest::Context &c)
{
    SelfTest::section(QStringLiteral("Grid scrolling"));
    AppModel &model = *c.model;
    showList(model, SidebarItem::recents);
    GridCollectionView *grid = gridOnScreen(c);
    if (!grid) {
        SelfTest::check(false, QStringLiteral("file grid is on screen"));
        return;
    }
    const QList<IndexPath> visible = grid->indexPathsForVisibleItems();
    const int w = visible.isEmpty() ? 0 : grid->visualRect(visible.first()).width();
    const double size = model.cellSize();
    SelfTest::check(w >= 0.8 * size && w <= 1.7 * size,
        QStringLiteral("cells follow the size slider (%1 pt for %2 pt)").arg(w).arg(qRound(size)));
    // Through the whole grid in steps of 120, each step drawn before the next.
    QScrollBar *bar = grid->verticalScrollBar();
    int steps = 0;
    for (int y = 0; y <= bar->maximum(); y += 120) {
        bar->setValue(y);
        grid->viewport()->repaint();
        ++steps;
    }
    bar->setValue(bar->maximum());
    grid->viewport()->repaint();
    SelfTest::check(bar->value() == bar->maximum() && !grid->indexPathsForVisibleItems().isEmpty(),
        QStringLiteral("grid scrolls to its end in %1 steps with cells on screen").arg(steps));
}

void dateSections(const SelfTest::Context &c)
{
    SelfTest::section(QStringLiteral("Date sections and Large Files details"));
    AppModel &model = *c.model;
    showList(model, SidebarItem::recents);
    const QList<FileGrid::Section> sections = FileGrid::dateSections(model.files(), QDateTime::currentDateTime());
    QStringList summaries;
    for (const FileGrid::Section &s : sections)
        summaries << QStringLiteral("%1 (%2)").arg(s.title.value_or(QString())).arg(s.files.size());
    SelfTest::check(sections.size() >= 3 && sections.first().title == QStringLiteral("Today"),
        QStringLiteral("Recents grouped: %1").arg(summaries.join(QStringLiteral(", "))));
    SelfTest::check(model.showsDateSections(), QStringLiteral("date sections on when sorted by date"));
    if (GridCollectionView *grid = gridOnScreen(c)) {
        SelfTest::check(grid->numberOfSections() == sections.size(),
            QStringLiteral("grid shows %1 sections").arg(grid->numberOfSections()));
        grid->verticalScrollBar()->setValue(0);
        grid->viewport()->repaint();
        const auto headers = grid->headerViews();
        SelfTest::check(!headers.isEmpty() && headers.first()->title() == QStringLiteral("Today"),
            QStringLiteral("\u201CToday\u201D header is on screen"));
        // Scrolled a little into the grid, the top header stays at the visible top.
        if (grid->verticalScrollBar()->maximum() > 140) {
            grid->verticalScrollBar()->setValue(140);
            grid->viewport()->repaint();
            const auto pinned = grid->headerViews();
            const int y = pinned.isEmpty() ? -1 : pinned.first()->y();
            SelfTest::check(!pinned.isEmpty() && qAbs(y) < 2,
                QStringLiteral("\u201C%1\u201D header stays pinned while scrolling (header y %2, visible top 0)")
                    .arg(pinned.isEmpty() ? QString() : pinned.first()->title())
                    .arg(y));
            grid->verticalScrollBar()->setValue(0);
        }
    }
}

void noScrollEdgeBlur(const SelfTest::Context &c)
{
    SelfTest::section(QStringLiteral("Grid has no scroll-edge blur"));
    showList(*c.model, SidebarItem::forCategory(FileCategory::images));
    GridCollectionView *grid = gridOnScreen(c);
    if (!grid) {
        SelfTest::check(false, QStringLiteral("grid on screen for the blur check"));
        return;
    }
    // A blur over the first row would be a graphics effect on the grid or a view in it.
    QStringList pockets;
    const auto blurs = [](const QWidget *w) { return qobject_cast<QGraphicsBlurEffect *>(w->graphicsEffect()); };
    if (blurs(grid))
        pockets << QString::fromLatin1(grid->metaObject()->className());
    for (const QWidget *w : grid->findChildren<QWidget *>()) {
        if (blurs(w))
            pockets << QStringLiteral("\"%1\"").arg(QString::fromLatin1(w->metaObject()->className()));
    }
    const int edges = grid->property("allowedPocketEdges").toInt();
    SelfTest::check(pockets.isEmpty() && edges == 0,
        QStringLiteral("no blur band over the first row (pockets: [%1], edges: %2)")
            .arg(pockets.join(QStringLiteral(", ")))
            .arg(edges));
}

} // namespace folby::SelfTestSections
