#include "FolbyUI/SelfTest/SelfTestSections.h"

#include "FolbyCore/ByteFormat.h"
#include "FolbyCore/FileCategory.h"
#include "FolbyCore/ResultSort.h"
#include "FolbyEngine/CleanupKind.h"
#include "FolbyUI/FileGrid/FileCellView.h"
#include "FolbyUI/FileGrid/GridCollectionView.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Model/DetailScreenWidget.h"
#include "FolbyUI/SelfTest/SelfTestInput.h"
#include "FolbyUI/SelfTest/SelfTestProbes.h"
#include "FolbyUI/SelfTest/SelfTestScreen.h"
#include "FolbyUI/SelfTest/SnapshotViews.h"
#include "FolbyUI/Shell/DetailScreens.h"
#include "FolbyUI/Theme/Theme.h"

#include <QApplication>
#include <QClipboard>
#include <QDirIterator>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QSlider>
#include <QSplitter>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace folby::SelfTestSections {

namespace I = SelfTestInput;
namespace P = SelfTestProbes;
namespace S = SelfTestScreen;

namespace {

QString quoted(const QString &text) { return QStringLiteral("\u201C%1\u201D").arg(text); }

// The width of the first cell the grid draws.
int firstCellWidth(GridCollectionView *grid)
{
    const QList<IndexPath> visible = grid ? grid->indexPathsForVisibleItems() : QList<IndexPath>();
    return visible.isEmpty() ? 0 : grid->visualRect(visible.first()).width();
}

// The texts `widgets` paint, each against its background in the window, as
// "“text” 2.1:1" for those below the contrast a person reads them at; `lowest` the
// least ratio found, `count` how many texts were read. Captions, in the palette's
// tertiary colour, are held to 3:1 as large text is; all other text to 4.5:1.
QStringList unreadable(const QList<QWidget *> &widgets, double *lowest, int *count)
{
    const QColor caption = Theme::textTertiary.resolve(Appearance::dark);
    const auto isCaption = [&](const QColor &pen) {
        return qAbs(pen.red() - caption.red()) + qAbs(pen.green() - caption.green())
            + qAbs(pen.blue() - caption.blue())
            <= 6;
    };
    QStringList poor;
    *lowest = 21;
    *count = 0;
    for (QWidget *w : widgets) {
        for (const I::TextContrast &t : I::contrasts(w)) {
            ++*count;
            *lowest = qMin(*lowest, t.ratio);
            if (t.ratio < (isCaption(t.color) ? 3.0 : t.required()))
                poor << QStringLiteral("\u201C%1\u201D %2 on %3 %4:1")
                            .arg(t.text.left(24), t.color.name(), t.background.name())
                            .arg(t.ratio, 0, 'f', 1);
        }
    }
    return poor;
}

// In the dark appearance, the Inspector's values and a review's rows are painted in
// colours that read against their background: WCAG's 4.5:1 for body text, 3:1 for large.
void readableInDark(const SelfTest::Context &c)
{
    AppModel &model = *c.model;
    S::ListLoads loads(model);
    const int before = loads.count();
    S::openDestination(SidebarItem::forCategory(FileCategory::documents));
    loads.settled(before);
    GridCollectionView *grid = S::grid();
    const QList<IndexPath> cells = grid ? grid->indexPathsForVisibleItems() : QList<IndexPath>();
    const QString name = cells.isEmpty() ? QString() : grid->cellForItem(cells.first())->title();
    if (!cells.isEmpty())
        S::clickCell(grid, cells.first());
    QList<QWidget *> values;
    SelfTest::waitUntil(4, [&] {
        values = I::shown(QStringLiteral("factRow"));
        for (const char *part : { "inspectorName", "inspectorKind" }) {
            if (QWidget *w = I::find(QLatin1String(part), 0))
                values << w;
        }
        return !name.isEmpty() && I::text(I::find(QStringLiteral("inspectorName"), 0)) == name
            && values.size() >= 4;
    });
    // The name, its kind and each fact row (its label and its value).
    double lowest = 0;
    int read = 0;
    QStringList poor = unreadable(values, &lowest, &read);
    SelfTest::check(values.size() >= 4 && read >= 2 * values.size() - 2 && poor.isEmpty(),
        QStringLiteral("Dark: the Inspector's %1 texts read against their background "
                       "(lowest %2:1%3)")
            .arg(read)
            .arg(lowest, 0, 'f', 1)
            .arg(poor.isEmpty() ? QString()
                                : QStringLiteral("; ") + poor.join(QStringLiteral(", "))));
    I::click(I::find(QStringLiteral("selectionBar.clear"), 1));

    S::openDestination(SidebarItem::cleanup);
    const QString card
        = QStringLiteral("cleanup.card.") + CleanupKind(CleanupKind::oldScreenshots).id();
    if (!I::find(card, 2))
        I::click(I::find(QStringLiteral("cleanup.scan"), 1));
    I::click(I::find(card, 15));
    SelfTest::waitUntil(5, [] { return !I::shown(QStringLiteral("review.row")).isEmpty(); });
    const QList<QWidget *> rows = I::shown(QStringLiteral("review.row"));
    poor = unreadable(rows, &lowest, &read);
    SelfTest::check(!rows.isEmpty() && read >= 2 * rows.size() && poor.isEmpty(),
        QStringLiteral("Dark: the review's %1 rows read against their background "
                       "(%2 texts, lowest %3:1%4)")
            .arg(rows.size())
            .arg(read)
            .arg(lowest, 0, 'f', 1)
            .arg(poor.isEmpty() ? QString()
                                : QStringLiteral("; ") + poor.join(QStringLiteral(", "))));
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

    // The slider's two ends, from the keyboard once a click has given it the focus: the
    // cells follow each.
    auto *slider
        = qobject_cast<QSlider *>(I::find(QStringLiteral("libraryHeader.thumbnailSlider"), 2));
    GridCollectionView *grid = S::grid();
    int small = 0, large = 0;
    if (slider && grid) {
        const int start = slider->value();
        I::click(slider);
        I::key(Qt::Key_Home);
        SelfTest::waitUntil(1, [&] { return firstCellWidth(grid) < 140; });
        small = firstCellWidth(grid);
        I::key(Qt::Key_End);
        SelfTest::waitUntil(1, [&] { return firstCellWidth(grid) > 250; });
        large = firstCellWidth(grid);
        I::key(Qt::Key_Home);
        for (int v = slider->minimum(); v < start; ++v)
            I::key(Qt::Key_Right);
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
        // Back on the cell, Space opens the preview; Escape closes it.
        S::clickCell(grid, grid->indexPathsForVisibleItems().first());
        I::key(Qt::Key_Space);
        // Its window names the file and paints its picture (drawn once the image has loaded).
        QWidget *preview = I::find(QStringLiteral("previewWindow"), 4);
        const auto previewShown = [&] {
            return I::text(I::find(QStringLiteral("preview.name"), 0, preview)) == name
                && I::ink(preview) > 0.01;
        };
        SelfTest::check(preview && SelfTest::waitUntil(4, previewShown),
            QStringLiteral("Quick Look opens on it (%1)")
                .arg(quoted(I::text(I::find(QStringLiteral("preview.name"), 0, preview)))));
        I::key(Qt::Key_Escape);
        SelfTest::check(SelfTest::waitUntil(
                            3, [&] { return I::shown(QStringLiteral("previewWindow")).isEmpty(); }),
            QStringLiteral("Quick Look closes"));
        // A right click on the cell shows its menu.
        grid->menuPresenter = [](QMenu *menu, const QPoint &at) { menu->popup(at); };
        const QList<IndexPath> cells = grid->indexPathsForVisibleItems();
        if (!cells.isEmpty())
            I::contextMenu(grid->viewport(), grid->visualRect(cells.first()).center());
        // The menu counts once it is shown with its rows laid out (a loaded machine may
        // take a while to show it).
        QPointer<QMenu> menu;
        qsizetype n = 0;
        SelfTest::waitUntil(4, [&] {
            menu = qobject_cast<QMenu *>(I::find(QStringLiteral("fileMenu"), 0));
            n = 0;
            if (menu && menu->isVisible()) {
                for (QAction *a : menu->actions())
                    n += !a->isSeparator() && a->isVisible() && !menu->actionGeometry(a).isEmpty();
            }
            return n >= 10;
        });
        if (menu)
            menu->close();
        SelfTest::check(n >= 10, QStringLiteral("context menu has its actions (%1)").arg(n));
    }
    S::leaveSearch();

    // From one file to another: the Inspector follows, with the second file's name, its
    // kind and its size on disk (the files are the fixture's, found by the names drawn on
    // the first cells on screen: a text file, then a PDF).
    before = loads.count();
    S::openDestination(SidebarItem::forCategory(FileCategory::documents));
    loads.settled(before);
    grid = S::grid();
    const QList<std::pair<QString, QString>> kinds { { QStringLiteral(".txt"),
                                                         QStringLiteral("Text") },
        { QStringLiteral(".pdf"), QStringLiteral("PDF") } };
    bool followed = kinds.size() == 2;
    for (const auto &[ext, kind] : kinds) {
        std::optional<IndexPath> cell;
        QString name;
        for (const IndexPath &path :
            grid ? grid->indexPathsForVisibleItems() : QList<IndexPath>()) {
            const FileCellView *view = grid->cellForItem(path);
            if (!cell && view && view->title().endsWith(ext)
                && grid->viewport()->rect().contains(grid->visualRect(path))) {
                cell = path;
                name = view->title();
            }
        }
        const QString size = ByteFormat::shortString(QFileInfo(P::inFixture(c.home, name)).size());
        const auto shows = [&] {
            const QString line = I::text(I::find(QStringLiteral("inspectorKind"), 0));
            return I::text(I::find(QStringLiteral("inspectorName"), 0)) == name
                && line.contains(kind) && line.contains(size);
        };
        followed = cell && S::clickCell(grid, *cell) && SelfTest::waitUntil(4, shows) && followed;
    }
    SelfTest::check(followed,
        QStringLiteral("the Inspector follows the selection (%1: %2)")
            .arg(quoted(I::text(I::find(QStringLiteral("inspectorName"), 0))),
                quoted(I::text(I::find(QStringLiteral("inspectorKind"), 0)))));
    I::click(I::find(QStringLiteral("selectionBar.clear"), 1));

    I::click(I::find(QStringLiteral("viewModeList"), 1));
    const bool table = SelfTest::waitUntil(2, [&] {
        return !I::shown(QStringLiteral("fileTable")).isEmpty()
            && I::shown(QStringLiteral("fileGrid")).isEmpty();
    });
    I::click(I::find(QStringLiteral("viewModeGrid"), 1));
    SelfTest::check(
        table && S::grid(2) != nullptr && I::shown(QStringLiteral("fileTable")).isEmpty(),
        QStringLiteral("grid \u21C4 list"));
    S::leaveSearch();
}

void largeFiles(const SelfTest::Context &c)
{
    AppModel &model = *c.model;
    S::ListLoads loads(model);
    const int before = loads.count();
    S::openDestination(SidebarItem::largeFiles);
    loads.settled(before);
    GridCollectionView *grid = S::grid();
    // Sorted by size, as its sort button says; the fixture's largest file first, and
    // no headers.
    QFileInfo largest;
    for (QDirIterator it(c.home, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QFileInfo file(it.next());
        if (file.size() > largest.size() || !largest.exists())
            largest = file;
    }
    const QStringList titles = S::cellTitles(grid);
    const bool headers = grid && !grid->headerViews().isEmpty();
    const QString sort = I::text(I::find(QStringLiteral("libraryHeader.sort"), 1));
    SelfTest::check(grid && !headers && sort == ResultSort(ResultSort::largest).title()
            && !titles.isEmpty() && titles.first() == largest.fileName(),
        QStringLiteral("Large Files sorts by size (%1), no date sections, %2 first")
            .arg(quoted(sort), quoted(titles.value(0))));
    if (grid && !grid->indexPathsForVisibleItems().isEmpty()) {
        const FileCellView *cell = grid->cellForItem(grid->indexPathsForVisibleItems().first());
        const QString meta
            = cell ? cell->meta() + QStringLiteral(" \u00B7 ") + cell->badgeText() : QString();
        // Its type in a person's word for the fixture's largest file (a video), and its
        // size on disk.
        const QString type
            = QStringList { QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("mkv") }
                  .contains(largest.suffix())
            ? QStringLiteral("Video")
            : QStringLiteral("(not a video: %1)").arg(largest.suffix());
        SelfTest::check(cell && meta.contains(type)
                && meta.contains(ByteFormat::shortString(largest.size()))
                && cell->title() == largest.fileName(),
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
    // Before any choice the window follows the desktop: what "System" must come back to.
    const int desktopLightness = I::lightness(detail);
    const bool desktopDark = desktopLightness >= 0 && desktopLightness < 90;
    bool chose = choose("dark");
    SelfTest::check(chose && paints(true),
        QStringLiteral("Dark (window lightness %1)").arg(I::lightness(detail)));
    if (QWidget *popover = I::find(QStringLiteral("quickSettings"), 0))
        popover->close();
    readableInDark(c);
    chose = choose("light");
    SelfTest::check(chose && paints(false),
        QStringLiteral("Light (window lightness %1)").arg(I::lightness(detail)));
    chose = choose("system");
    SelfTest::check(chose && !Theme::applicationOverride() && paints(desktopDark),
        QStringLiteral("System (window lightness %1, %2 before any choice)")
            .arg(I::lightness(detail))
            .arg(desktopLightness));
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
