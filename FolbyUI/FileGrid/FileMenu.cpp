#include "FolbyUI/FileGrid/FileMenu.h"

#include "FolbyCore/PathText.h"
#include "FolbyUI/FileGrid/FileGridCoordinator.h"
#include "FolbyUI/FileGrid/FileMenuItem.h"
#include "FolbyUI/FileGrid/GridFileActions.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Shell/CopyText.h"
#include "FolbyUI/Theme/Symbols.h"
#include "FolbyUI/Theme/Theme.h"

#include <QFileInfo>
#include <QMenu>
#include <QPointer>

#include <algorithm>

namespace folby {

FileMenuItem::FileMenuItem(const QString &title, const QString &symbol, std::function<void()> run, QObject *parent)
    : QAction(title, parent)
    , handler(std::move(run))
{
    if (!symbol.isEmpty())
        setIcon(Symbols::icon(symbol, Theme::color(Theme::text, nullptr)));
    connect(this, &QAction::triggered, this, &FileMenuItem::run);
}

void FileMenuItem::run()
{
    if (handler)
        handler();
}

QString FileMenu::pinTitle(const FileItem &file)
{
    return QStringLiteral("Pin \u201c") + PathText::lastComponent(file.dirPath) + QStringLiteral("\u201d to Sidebar");
}

namespace {

QIcon applicationIcon(const DesktopApplication &app)
{
    QIcon icon;
    if (QFileInfo(app.icon).isAbsolute())
        icon = QIcon(app.icon);
    else if (!app.icon.isEmpty())
        icon = QIcon::fromTheme(app.icon);
    if (icon.isNull())
        return {};
    return QIcon(icon.pixmap(16, 16));
}

} // namespace

QMenu *FileMenu::menu(const FileList &files, AppModel &model, QWidget *view, const QPoint &pos)
{
    auto *menu = new QMenu(view);
    menu->setObjectName(QStringLiteral("fileMenu"));
    menu->setAccessibleName(QStringLiteral("File menu"));
    if (files.isEmpty())
        return menu;
    const FileItem first = files.first();
    QPointer<AppModel> modelRef(&model);
    QPointer<QWidget> viewRef(view);
    const auto add = [menu](const QString &id, const QString &title, const QString &symbol, std::function<void()> run) {
        auto *item = new FileMenuItem(title, symbol, std::move(run), menu);
        item->setObjectName(id);
        menu->addAction(item);
        return item;
    };

    add(QStringLiteral("fileMenu.quickLook"), QStringLiteral("Quick Look"), QStringLiteral("eye"), [modelRef, first] {
        if (modelRef)
            modelRef->setQuickLookURL(QUrl::fromLocalFile(first.path));
    });
    add(QStringLiteral("fileMenu.open"), QStringLiteral("Open"), QStringLiteral("arrow.up.forward.app"),
        [files] { GridFileActions::openFiles(files); });

    auto *openWith = new QMenu(QStringLiteral("Open With"), menu);
    openWith->setObjectName(QStringLiteral("fileMenu.openWith"));
    openWith->setIcon(Symbols::icon(QStringLiteral("square.grid.2x2"), Theme::color(Theme::text, nullptr)));
    for (const DesktopApplication &app : DesktopApplications::forFile(first.path)) {
        auto *item = new FileMenuItem(app.name, QString(), [files, app] { GridFileActions::openWith(files, app); }, openWith);
        item->setIcon(applicationIcon(app));
        item->setObjectName(QStringLiteral("fileMenu.openWith.") + app.id);
        openWith->addAction(item);
    }
    menu->addMenu(openWith);

    add(QStringLiteral("fileMenu.showInFiles"), QStringLiteral("Show in Files"), QStringLiteral("folder"),
        [files] { GridFileActions::revealInFiles(files); });
    menu->addSeparator();
    add(QStringLiteral("fileMenu.copy"), QStringLiteral("Copy"), QStringLiteral("doc.on.doc"),
        [files] { GridFileActions::copyFiles(files); });
    add(QStringLiteral("fileMenu.copyPath"), QStringLiteral("Copy Path"), QStringLiteral("link"),
        [files] { GridFileActions::copyPaths(files); });
    if (std::any_of(files.cbegin(), files.cend(), [](const FileItem &f) { return f.ocrState == 1; })) {
        add(QStringLiteral("fileMenu.copyText"), QStringLiteral("Copy Text"), QStringLiteral("text.viewfinder"),
            [files, modelRef] {
                if (modelRef)
                    CopyText::run(files, *modelRef);
            });
    }
    menu->addSeparator();
    if (files.size() == 1) {
        add(QStringLiteral("fileMenu.rename"), QStringLiteral("Rename\u2026"), QStringLiteral("pencil"),
            [modelRef, first] {
                if (modelRef)
                    modelRef->setRenameTarget(first);
            });
        add(QStringLiteral("fileMenu.pin"), pinTitle(first), QStringLiteral("pin"), [modelRef, first] {
            if (modelRef)
                modelRef->addFolders({first.dirPath});
        });
    }
    add(QStringLiteral("fileMenu.share"), QStringLiteral("Share\u2026"), QStringLiteral("square.and.arrow.up"),
        [files, viewRef, pos] {
            if (!viewRef)
                return;
            // The ways to share this desktop offers, at the click.
            auto *picker = new QMenu(viewRef);
            picker->setObjectName(QStringLiteral("sharePicker"));
            picker->setAttribute(Qt::WA_DeleteOnClose);
            QAction *mail = picker->addAction(Symbols::icon(QStringLiteral("envelope"), Theme::color(Theme::text, viewRef)),
                QStringLiteral("Email"), [files] { GridFileActions::shareByMail(files); });
            mail->setEnabled(GridFileActions::canShareByMail());
            picker->addAction(Symbols::icon(QStringLiteral("doc.on.doc"), Theme::color(Theme::text, viewRef)),
                QStringLiteral("Copy"), [files] { GridFileActions::copyFiles(files); });
            picker->popup(viewRef->mapToGlobal(pos));
        });
    menu->addSeparator();
    add(QStringLiteral("fileMenu.trash"), QStringLiteral("Move to Trash"), QStringLiteral("trash"), [modelRef, files] {
        if (modelRef)
            modelRef->trash(files, FileGridCoordinator::trashTitle(files));
    });
    return menu;
}

} // namespace folby
