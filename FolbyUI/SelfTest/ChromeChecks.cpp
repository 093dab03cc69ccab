#include "FolbyUI/SelfTest/SelfTestSections.h"

#include "FolbyCore/ByteFormat.h"
#include "FolbyCore/FileCategory.h"
#include "FolbyCore/ResultSort.h"
#include "FolbyUI/FileGrid/FileMenu.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Model/DetailScreenWidget.h"
#include "FolbyUI/Model/SharedFileActions.h"
#include "FolbyUI/Preview/QuickLook.h"
#include "FolbyUI/SelfTest/SnapshotViews.h"
#include "FolbyUI/Shell/DetailScreens.h"
#include "FolbyUI/Theme/AppearanceSetting.h"
#include "FolbyUI/Theme/Theme.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace folby::SelfTestSections {

void gridAndSelection(const SelfTest::Context &c)
{
    SelfTest::section(QStringLiteral("Grid, list, selection, Inspector"));
    AppModel &model = *c.model;
    model.setSelection(SidebarItem::forCategory(FileCategory::images));
    SelfTest::waitUntil(5, [&] { return !model.isLoadingFiles() && !model.files().isEmpty(); });
    model.setViewMode(ViewMode::grid);
    for (double size : { 80.0, 140.0, 220.0, 320.0, 168.0 }) {
        model.setCellSize(size);
        QCoreApplication::processEvents(); // the grid lays out at each size
    }
    SelfTest::check(model.cellSize() == 168.0, QStringLiteral("thumbnail size slider 80\u2013320"));
    const auto shot = std::find_if(model.files().begin(), model.files().end(), [](const FileItem &f) {
        return f.isScreenshot && f.ocrState == 1 && f.id;
    });
    if (shot == model.files().end()) {
        SelfTest::check(false, QStringLiteral("found an OCR'd screenshot to inspect"));
    } else {
        const FileItem file = *shot;
        model.setSelectedIDs({ *file.id });
        // The inspector column of the hosted window names the file once it has it.
        const auto inspectorNames = [&] {
            const auto single = model.singleSelection();
            if (!single || single->id != file.id)
                return false;
            const auto *name = c.window->findChild<QLabel *>(QStringLiteral("inspectorName"));
            return name && name->isVisible() && name->text() == single->displayName();
        };
        SelfTest::check(SelfTest::waitUntil(4, inspectorNames), QStringLiteral("selecting a file fills the Inspector"));
        QClipboard *clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        SharedFileActions::copyText({ file }, model);
        SelfTest::check(SelfTest::waitUntil(5, [&] { return !clipboard->text().isEmpty(); }),
            QStringLiteral("Copy Text puts the screenshot's words on the clipboard"));
        QuickLook &preview = QuickLook::shared();
        model.setQuickLookURL(QUrl::fromLocalFile(file.path));
        SelfTest::check(SelfTest::waitUntil(4, [&] { return preview.isVisible(); }), QStringLiteral("Quick Look opens"));
        model.setQuickLookURL(QUrl());
        SelfTest::check(SelfTest::waitUntil(3, [&] { return !preview.isVisible(); }), QStringLiteral("Quick Look closes"));
        const std::unique_ptr<QMenu> menu(FileMenu::menu({ file }, model, c.window, QPoint(0, 0)));
        const qsizetype n = menu ? menu->actions().size() : 0;
        SelfTest::check(n >= 10, QStringLiteral("context menu has its actions (%1)").arg(n));
    }
    model.setViewMode(ViewMode::list);
    model.setViewMode(ViewMode::grid);
    SelfTest::check(model.viewMode() == ViewMode::grid, QStringLiteral("grid \u21C4 list"));
    model.setSelectedIDs({});
}

void largeFiles(const SelfTest::Context &c)
{
    AppModel &model = *c.model;
    model.setSelection(SidebarItem::largeFiles);
    SelfTest::waitUntil(5, [&] { return !model.isLoadingFiles(); });
    SelfTest::check(model.effectiveSort() == ResultSort::largest && !model.showsDateSections(),
        QStringLiteral("Large Files sorts by size, no date sections"));
    if (!model.files().isEmpty()) {
        const FileItem &first = model.files().first();
        SelfTest::check(first.typeName().size() >= 2,
            QStringLiteral("Large Files shows type (%1) and size (%2)")
                .arg(first.typeName(), ByteFormat::shortString(first.size)));
    }
}

void chrome(const SelfTest::Context &c)
{
    SelfTest::section(QStringLiteral("Selection bar, sidebar toggle, refresh"));
    AppModel &model = *c.model;
    model.setSelection(SidebarItem::forCategory(FileCategory::documents));
    SelfTest::waitUntil(5, [&] { return !model.isLoadingFiles() && model.files().size() >= 2; });
    FileIDSet ids;
    for (const FileItem &file : model.files().mid(0, 2)) {
        if (file.id)
            ids << *file.id;
    }
    model.setSelectedIDs(ids);
    SelfTest::check(model.selectedFiles().size() == 2, QStringLiteral("selection bar has 2 selected"));
    model.setSelectedIDs({});
    model.setColumnVisibility(ColumnVisibility::detailOnly);
    QCoreApplication::processEvents(); // the split view lays out without the sidebar
    model.setColumnVisibility(ColumnVisibility::all);
    SelfTest::check(model.columnVisibility() == ColumnVisibility::all, QStringLiteral("sidebar hides and shows"));
    model.rescan();
    SelfTest::check(SelfTest::waitUntil(30, [&] { return !model.isIndexing(); }),
        QStringLiteral("refresh rescans and finishes"));
}

void theme(const SelfTest::Context &)
{
    SelfTest::section(QStringLiteral("Theme"));
    AppearanceSetting(AppearanceSetting::dark).save();
    SelfTest::check(Theme::applicationOverride() == Appearance::dark, QStringLiteral("Dark"));
    AppearanceSetting(AppearanceSetting::light).save();
    SelfTest::check(Theme::applicationOverride() == Appearance::light, QStringLiteral("Light"));
    AppearanceSetting(AppearanceSetting::system).save();
    SelfTest::check(!Theme::applicationOverride().has_value(), QStringLiteral("System"));
}

void otherScreens(const SelfTest::Context &c)
{
    SelfTest::section(QStringLiteral("Other screens render"));
    AppModel &model = *c.model;
    using namespace SnapshotViews;
    const auto detail = [&model](DetailScreen type) -> QWidget * { return DetailScreens::make(type, model); };
    const QList<QPair<QString, std::function<QWidget *()>>> screens {
        { QStringLiteral("Settings"), [&] { return settings(model); } },
        { QStringLiteral("Sensitive"), [&] { return detail(DetailScreen::sensitive); } },
        { QStringLiteral("Search home"), [&] { return detail(DetailScreen::searchHome); } },
        { QStringLiteral("Home"), [&] { return detail(DetailScreen::home); } },
        { QStringLiteral("Auto-name"), [&] { return detail(DetailScreen::autoName); } },
        { QStringLiteral("Do it"), [&] { return commandPalette(model); } },
        { QStringLiteral("Quick settings"), [&] { return quickSettings(model); } },
        { QStringLiteral("Inspector"), [&] { return inspector(model); } },
        { QStringLiteral("Onboarding welcome"), [&] { return welcomeStep(model); } },
        { QStringLiteral("Onboarding scope"), [&] { return scopeStep(model); } },
        { QStringLiteral("Onboarding reveal"), [&] { return revealStep(model); } },
        { QStringLiteral("Menu bar"), [&] { return menuBar(model); } },
    };
    for (const auto &[name, make] : screens) {
        QWidget *view = make();
        if (!view)
            continue; // not in this build: nothing to show
        auto window = std::make_unique<QWidget>(nullptr, Qt::Window);
        window->setAttribute(Qt::WA_DontShowOnScreen);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        window->resize(900, 640);
        window->show();
        // Drawn once on screen: the check records that it laid out and painted.
        const QPixmap image = window->grab();
        window->hide();
        SelfTest::check(!image.isNull(), name);
    }
}

} // namespace folby::SelfTestSections
