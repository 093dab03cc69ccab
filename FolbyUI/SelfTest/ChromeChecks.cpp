#include "FolbyUI/SelfTest/SelfTestSections.h"

#include "FolbyCore/ByteFormat.h"
#include "FolbyCore/FileCategory.h"
#include "FolbyCore/ResultSort.h"
#include "FolbyUI/FileGrid/FileCellView.h"
#include "FolbyUI/FileGrid/GridCollectionView.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Model/DetailScreenWidget.h"
#include "FolbyUI/SelfTest/SelfTestInput.h"
#include "FolbyUI/SelfTest/SelfTestScreen.h"
#include "FolbyUI/SelfTest/SnapshotViews.h"
#include "FolbyUI/Shell/DetailScreens.h"
#include "FolbyUI/Theme/Theme.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QRegularExpression>
#include <QSlider>
#include <QSplitter>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace folby::SelfTestSections {

namespace I = SelfTestInput;
namespace S = SelfTestScreen;

namespace {

QString quoted(const QString &text) { return QStringLiteral("\u201C%1\u201D").arg(text); }

// The width of the first cell the grid draws.
int firstCellWidth(GridCollectionView *grid)
{
    const QList<IndexPath> visible = grid ? grid->indexPathsForVisibleItems() : QList<IndexPath>();
    return visible.isEmpty() ? 0 : grid->visualRect(visible.first()).width();
}

} // namespace

void gridAndSelection(const SelfTest::Context &c)
{
    SelfTest::section(QStringLiteral("Grid, list, selection, Inspector"));
    AppModel &model = *c.model;
    S::ListLoads loads(model);
    int before = loads.count();
    S::openDestination(SidebarItem::forCategory(FileCategory::images));
    I::click(I::find(QStringLiteral("viewModeGrid"), 1));
    loads.settled(before);

    // The slider's two ends, from the keyboard: the cells follow each.
    auto *slider
        = qobject_cast<QSlider *>(I::find(QStringLiteral("libraryHeader.thumbnailSlider"), 2));
    GridCollectionView *grid = S::grid();
    int small = 0, large = 0;
    if (slider && grid) {
        const int start = slider->value();
        I::press(slider, Qt::Key_Home);
        SelfTest::waitUntil(1, [&] { return firstCellWidth(grid) < 140; });
        small = firstCellWidth(grid);
        I::press(slider, Qt::Key_End);
        SelfTest::waitUntil(1, [&] { return firstCellWidth(grid) > 250; });
        large = firstCellWidth(grid);
        I::press(slider, Qt::Key_Home);
        for (int v = slider->minimum(); v < start; ++v)
            QTest::keyClick(slider, Qt::Key_Right);
    }
    SelfTest::check(
        small >= 0.8 * 80 && small <= 1.7 * 80 && large >= 0.8 * 320 && large <= 1.7 * 320,
        QStringLiteral("thumbnail size slider 80\u2013320 (cells %1 and %2 pt wide)")
            .arg(small)
            .arg(large));

    // The one screenshot whose words were read, found as a person would: by searching.
    before = loads.count();
    S::search(QStringLiteral("screenshots with wifi password"));
    loads.settled(before);
    grid = S::grid();
    const QStringList titles = S::cellTitles(grid);
    if (titles.size() != 1) {
        SelfTest::check(false,
            QStringLiteral("found an OCR'd screenshot to inspect (%1 shown)").arg(titles.size()));
    } else {
        const QString name = titles.first();
        S::clickCell(grid, grid->indexPathsForVisibleItems().first());
        const auto inspectorNames
            = [&] { return I::text(I::find(QStringLiteral("inspectorName"), 0)) == name; };
        SelfTest::check(SelfTest::waitUntil(4, inspectorNames),
            QStringLiteral("selecting a file fills the Inspector (%1)").arg(quoted(name)));
        QClipboard *clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        // The Inspector's "Copy Text" action: the words read off the screenshot land on the
        // clipboard.
        const bool copied = I::click(I::find(QStringLiteral("inspectorCopyText"), 2));
        SelfTest::check(copied
                && SelfTest::waitUntil(5,
                    [&] { return clipboard->text().contains(QStringLiteral("mango-tree-4471")); }),
            QStringLiteral("Copy Text puts the screenshot's words on the clipboard"));
        // Space over the grid opens the preview; Escape closes it.
        I::press(grid, Qt::Key_Space);
        // Its window names the file and paints its picture (drawn once the image has loaded).
        QWidget *preview = I::find(QStringLiteral("previewWindow"), 4);
        const auto previewShown = [&] {
            return I::text(I::find(QStringLiteral("preview.name"), 0, preview)) == name
                && I::ink(preview) > 0.01;
        };
        SelfTest::check(preview && SelfTest::waitUntil(4, previewShown),
            QStringLiteral("Quick Look opens on it (%1)")
                .arg(quoted(I::text(I::find(QStringLiteral("preview.name"), 0, preview)))));
        I::press(grid, Qt::Key_Escape);
        SelfTest::check(SelfTest::waitUntil(
                            3, [&] { return I::shown(QStringLiteral("previewWindow")).isEmpty(); }),
            QStringLiteral("Quick Look closes"));
        // A right click on the cell shows its menu.
        grid->menuPresenter = [](QMenu *menu, const QPoint &at) { menu->popup(at); };
        const QList<IndexPath> cells = grid->indexPathsForVisibleItems();
        if (!cells.isEmpty())
            I::contextMenu(grid->viewport(), grid->visualRect(cells.first()).center());
        QMenu *menu = I::menu(QStringLiteral("fileMenu"));
        qsizetype n = 0;
        if (menu) {
            for (QAction *a : menu->actions())
                n += !a->isSeparator() && a->isVisible() && !menu->actionGeometry(a).isEmpty();
            menu->close();
        }
        SelfTest::check(n >= 10, QStringLiteral("context menu has its actions (%1)").arg(n));
    }
    I::click(I::find(QStringLiteral("viewModeList"), 1));
    const bool table = SelfTest::waitUntil(2, [&] {
        return !I::shown(QStringLiteral("fileTable")).isEmpty()
            && I::shown(QStringLiteral("fileGrid")).isEmpty();
    });
    I::click(I::find(QStringLiteral("viewModeGrid"), 1));
    SelfTest::check(
        table && S::grid(2) != nullptr && I::shown(QStringLiteral("fileTable")).isEmpty(),
        QStringLiteral("grid \u21C4 list"));
    S::search(QString());
}

void largeFiles(const SelfTest::Context &c)
{
    AppModel &model = *c.model;
    S::ListLoads loads(model);
    const int before = loads.count();
    S::openDestination(SidebarItem::largeFiles);
    loads.settled(before);
    GridCollectionView *grid = S::grid();
    // Sorted by size, as its sort button says; the largest file first, and no headers.
    const QStringList titles = S::cellTitles(grid);
    const bool headers = grid && !grid->headerViews().isEmpty();
    const QString sort = I::text(I::find(QStringLiteral("libraryHeader.sort"), 1));
    SelfTest::check(grid && !headers && sort == ResultSort(ResultSort::largest).title()
            && !model.files().isEmpty() && titles.size() == model.files().size()
            && titles.first() == model.files().first().displayName(),
        QStringLiteral("Large Files sorts by size (%1), no date sections").arg(quoted(sort)));
    if (grid && !grid->indexPathsForVisibleItems().isEmpty()) {
        const FileCellView *cell = grid->cellForItem(grid->indexPathsForVisibleItems().first());
        const QString meta
            = cell ? cell->meta() + QStringLiteral(" \u00B7 ") + cell->badgeText() : QString();
        const FileItem &first = model.files().first();
        SelfTest::check(cell && meta.contains(ByteFormat::shortString(first.size))
                && cell->title() == first.displayName(),
            QStringLiteral("Large Files shows type and size (%1)").arg(quoted(meta)));
    }
}

void chrome(const SelfTest::Context &c)
{
    SelfTest::section(QStringLiteral("Selection bar, sidebar toggle, refresh"));
    AppModel &model = *c.model;
    S::ListLoads loads(model);
    const int before = loads.count();
    S::openDestination(SidebarItem::forCategory(FileCategory::documents));
    loads.settled(before);
    GridCollectionView *grid = S::grid();
    const QList<IndexPath> cells = grid ? grid->indexPathsForVisibleItems() : QList<IndexPath>();
    if (cells.size() >= 2) {
        S::clickCell(grid, cells.at(0));
        S::clickCell(grid, cells.at(1), Qt::ControlModifier);
    }
    // The bar slides up from the window's bottom edge: read once it has come to rest inside it.
    QWidget *count = nullptr;
    QWidget *bar = nullptr;
    SelfTest::waitUntil(3, [&] {
        count = I::find(QStringLiteral("selectionBar.count"), 0);
        bar = I::find(QStringLiteral("selectionBar"), 0);
        return I::text(count).startsWith(QStringLiteral("2 ")) && I::onScreen(bar)
            && I::ink(bar) > 0.05;
    });
    SelfTest::check(
        I::onScreen(bar) && I::text(count).startsWith(QStringLiteral("2 ")) && I::ink(bar) > 0.05,
        QStringLiteral("selection bar has 2 selected (%1)").arg(quoted(I::text(count))));
    I::click(I::find(QStringLiteral("selectionBar.clear"), 1));
    SelfTest::check(
        SelfTest::waitUntil(2, [&] { return I::shown(QStringLiteral("selectionBar")).isEmpty(); }),
        QStringLiteral("clearing the selection hides the bar"));

    // The sidebar's own hide button: the sidebar leaves the window and the toolbar
    // offers it back; that button brings it back as wide as it was.
    QWidget *sidebar = c.window->findChild<QWidget *>(QStringLiteral("sidebar"));
    const int width = sidebar ? sidebar->width() : 0;
    I::click(I::find(QStringLiteral("sidebarHide"), 1));
    const bool hidden = SelfTest::waitUntil(2, [&] {
        return sidebar && (!sidebar->isVisible() || sidebar->width() == 0)
            && I::onScreen(I::find(QStringLiteral("sidebarToggle"), 0));
    });
    I::click(I::find(QStringLiteral("sidebarToggle"), 1));
    const bool back = SelfTest::waitUntil(2, [&] {
        return I::onScreen(sidebar) && sidebar->width() >= width - 2 && I::ink(sidebar) > 0.02
            && I::shown(QStringLiteral("sidebarToggle")).isEmpty();
    });
    SelfTest::check(width > 0 && hidden && back,
        QStringLiteral("sidebar hides and shows (%1 pt wide)").arg(sidebar ? sidebar->width() : 0));

    // The footer's refresh button starts a crawl (seen however short it is) that ends.
    bool started = false;
    const auto watch = QObject::connect(
        &model, &AppModel::isIndexingChanged, [&] { started |= model.isIndexing(); });
    const bool clicked = I::click(I::find(QStringLiteral("footer.refresh"), 1));
    SelfTest::waitUntil(3, [&] { return started; });
    QObject::disconnect(watch);
    SelfTest::check(
        clicked && started && SelfTest::waitUntil(30, [&] { return !model.isIndexing(); }),
        QStringLiteral("refresh rescans and finishes"));
}

void theme(const SelfTest::Context &c)
{
    SelfTest::section(QStringLiteral("Theme"));
    // Quick settings' appearance picker, and what the window paints after each choice.
    I::click(I::find(QStringLiteral("footer.quickSettings"), 1));
    QWidget *detail = c.window->findChild<QWidget *>(QStringLiteral("detail"));
    const auto choose = [&](const char *look) {
        QWidget *popover = I::find(QStringLiteral("quickSettings"), 1);
        if (!popover || !popover->isVisible())
            I::click(I::find(QStringLiteral("footer.quickSettings"), 1));
        return I::click(
            I::find(QStringLiteral("quickSettings.appearance.") + QLatin1String(look), 1));
    };
    const auto paints = [&](bool dark) {
        SelfTest::waitUntil(1, [&] {
            const int l = I::lightness(detail);
            return dark ? (l >= 0 && l < 90) : l > 170;
        });
        const int l = I::lightness(detail);
        return dark ? (l >= 0 && l < 90) : l > 170;
    };
    bool chose = choose("dark");
    SelfTest::check(chose && paints(true),
        QStringLiteral("Dark (window lightness %1)").arg(I::lightness(detail)));
    chose = choose("light");
    SelfTest::check(chose && paints(false),
        QStringLiteral("Light (window lightness %1)").arg(I::lightness(detail)));
    chose = choose("system");
    const bool desktopDark = Theme::applicationAppearance() == Appearance::dark;
    SelfTest::check(chose && !Theme::applicationOverride() && paints(desktopDark),
        QStringLiteral("System (window lightness %1)").arg(I::lightness(detail)));
    if (QWidget *popover = I::find(QStringLiteral("quickSettings"), 0))
        popover->close();
}

void otherScreens(const SelfTest::Context &c)
{
    SelfTest::section(QStringLiteral("Other screens render"));
    AppModel &model = *c.model;
    using namespace SnapshotViews;
    const auto detail
        = [&model](DetailScreen type) -> QWidget * { return DetailScreens::make(type, model); };
    struct Screen
    {
        QString name;
        std::function<QWidget *()> make;
        QString title; // the object name of the label (or field) that names the screen
    };
    const QList<Screen> screens {
        { QStringLiteral("Settings"), [&] { return settings(model); },
            QStringLiteral("settings.tabs") },
        { QStringLiteral("Sensitive"), [&] { return detail(DetailScreen::sensitive); },
            QStringLiteral("screenTitle") },
        { QStringLiteral("Search home"), [&] { return detail(DetailScreen::searchHome); },
            QStringLiteral("searchHome.title") },
        { QStringLiteral("Home"), [&] { return detail(DetailScreen::home); },
            QStringLiteral("home.headline") },
        { QStringLiteral("Auto-name"), [&] { return detail(DetailScreen::autoName); },
            QStringLiteral("screenTitle") },
        { QStringLiteral("Do it"), [&] { return commandPalette(model); },
            QStringLiteral("commandField") },
        { QStringLiteral("Quick settings"), [&] { return quickSettings(model); },
            QStringLiteral("quickSettings.title") },
        { QStringLiteral("Inspector"), [&] { return inspector(model); },
            QStringLiteral("inspectorPrompt") },
        { QStringLiteral("Onboarding welcome"), [&] { return welcomeStep(model); },
            QStringLiteral("stepTitle") },
        { QStringLiteral("Onboarding scope"), [&] { return scopeStep(model); },
            QStringLiteral("stepTitle") },
        { QStringLiteral("Onboarding reveal"), [&] { return revealStep(model); },
            QStringLiteral("reveal.finish") },
        { QStringLiteral("Menu bar"), [&] { return menuBar(model); }, QStringLiteral("trayOpen") },
    };
    // The least share of a screen's pixels that differ from its background: a lone
    // prompt on an empty Inspector paints about half a percent.
    constexpr double minimumInk = 0.002;
    for (const Screen &screen : screens) {
        QWidget *view = screen.make();
        auto window = std::make_unique<QWidget>(nullptr, Qt::Window);
        window->setAttribute(Qt::WA_DontShowOnScreen);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        if (view)
            layout->addWidget(view);
        window->resize(900, 640);
        window->show();
        // Laid out and drawn: its picture differs from a blank one, and its title label
        // shows its words, painted, inside the window.
        QWidget *title = nullptr;
        const auto drawn = [&] {
            title = I::find(screen.title, 0, window.get());
            return view && I::ink(view) > minimumInk && I::onScreen(title)
                && !I::text(title).isEmpty() && I::ink(title) > 0;
        };
        const bool shown = SelfTest::waitUntil(2, drawn);
        const double ink = I::ink(view);
        const QString text = I::text(title);
        window->hide();
        SelfTest::check(shown,
            QStringLiteral("%1 (%2, %3% painted)")
                .arg(screen.name, view ? quoted(text) : QStringLiteral("not built"))
                .arg(ink * 100, 0, 'f', 1));
    }
}

} // namespace folby::SelfTestSections
