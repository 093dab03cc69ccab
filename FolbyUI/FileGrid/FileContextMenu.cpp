/*
 * Builds the context menu once, in the constructor, and ties its entries to SharedFileActions
 * functions or to calls on the model. The handlers hold their own copy of the file list, so a
 * choice acts on the files the menu was built for. Handlers that need the model reach it through a
 * guarded pointer and do nothing once it is gone. The Open With submenu is put in place empty and
 * filled when the application lookup delivers its result.
 */
#include "FolbyUI/FileGrid/FileContextMenu.h"

#include "FolbyCore/EnrichState.h"
#include "FolbyCore/PathText.h"
#include "FolbyUI/Kit/FutureResult.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Model/SharedFileActions.h"
#include "FolbyUI/Model/ToastText.h"
#include "FolbyUI/Theme/Symbols.h"
#include "FolbyUI/Theme/Theme.h"

#include <QCursor>
#include <QFileInfo>
#include <QPointer>

namespace folby {

namespace {

// The application's own icon, a theme name or a file, at menu size.
QIcon applicationIcon(const DesktopApp &app)
{
    // An absolute path is loaded as an image file and any other non-empty text, such as
    // "text-editor", is looked up in the icon theme. An empty string does neither, so the icon
    // stays null and an empty one is returned.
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

// Takes the folder from dirPath, the same path the pin entry passes to addFolders, so the title
// names the folder that gets added.
QString FileContextMenu::pinTitle(const FileItem &item)
{
    return QStringLiteral("Pin \u201C") + PathText::lastComponent(item.dirPath)
        + QStringLiteral("\u201D to Sidebar");
}

bool FileContextMenu::hasRecognisedText(const FileList &items)
{
    // One finished file is enough, so a mixed selection still offers Copy Text, and an empty list
    // gives false.
    return std::any_of(items.cbegin(), items.cend(),
        [](const FileItem &f) { return f.ocrState == EnrichState::done; });
}

QAction *FileContextMenu::add(const QString &name, const QString &text, const QString &symbol)
{
    // Actions are appended, so the order of the add() calls in the constructor is the order of the
    // entries on screen.
    QAction *action = addAction(text);
    if (m_look == Look::withSymbols) {
        action->setIcon(Symbols::icon(symbol, Theme::color(Theme::text, parentWidget())));
        // Set per action because some platforms and styles hide menu icons by default.
        action->setIconVisibleInMenu(true);
    }
    action->setObjectName(name);
    return action;
}

QAction *FileContextMenu::entry(const QString &objectName) const
{
    // Looks at this menu's direct actions only: "fileMenu.openWithEntry" is found, while the
    // applications inside the submenu are not.
    for (QAction *a : actions())
        if (a->objectName() == objectName)
            return a;
    return nullptr;
}

FileContextMenu::FileContextMenu(AppModel &model, const FileList &items, QWidget *parent,
    std::optional<QPoint> shareAt, Look look)
    : QMenu(parent)
    , m_look(look)
{
    setObjectName(QStringLiteral("fileContextMenu"));
    setAccessibleName(QStringLiteral("File actions"));
    // Leaves m_openWith null and the menu without entries; the code below calls items.first() and
    // relies on this check.
    if (items.isEmpty())
        return;
    // The handlers capture this guard by value, since the model could be destroyed before an entry
    // is triggered.
    QPointer<AppModel> guard(&model);

    connect(add(QStringLiteral("fileMenu.quickLook"), QStringLiteral("Quick Look"),
                QStringLiteral("eye")),
        &QAction::triggered, this, [guard, items] {
            // With several files selected, only the first is handed to Quick Look.
            if (guard)
                guard->setQuickLookURL(QUrl::fromLocalFile(items.first().path));
        });
    connect(add(QStringLiteral("fileMenu.open"), QStringLiteral("Open"),
                QStringLiteral("arrow.up.forward.app")),
        &QAction::triggered, this, [items] { SharedFileActions::openFiles(items); });
    // Created before the applications are known, so that it keeps its position between Open and
    // Show in Files.
    m_openWith = addMenu(QStringLiteral("Open With"));
    m_openWith->setObjectName(QStringLiteral("fileMenu.openWith"));
    // The submenu and the action that opens it are separate objects and get separate names;
    // entry() finds the action's.
    m_openWith->menuAction()->setObjectName(QStringLiteral("fileMenu.openWithEntry"));
    if (m_look == Look::withSymbols) {
        m_openWith->setIcon(
            Symbols::icon(QStringLiteral("square.grid.2x2"), Theme::color(Theme::text, parent)));
        m_openWith->menuAction()->setIconVisibleInMenu(true);
    }
    // The applications are looked up for the first file alone, yet the chosen one receives the
    // whole list: with three files selected, the first decides what is offered and all three are
    // passed to openWith. The guard covers a result that arrives after the submenu was deleted.
    QPointer<QMenu> submenu(m_openWith);
    onResult(this, SharedFileActions::applicationsToOpen(items.first().path),
        [this, submenu, items](const QList<DesktopApp> &apps) {
            if (!submenu)
                return;
            for (const DesktopApp &app : apps) {
                QAction *a = submenu->addAction(app.name);
                if (m_look == Look::withSymbols) {
                    a->setIcon(applicationIcon(app));
                    a->setIconVisibleInMenu(true);
                }
                a->setObjectName(QStringLiteral("fileMenu.openWith.") + app.id);
                // The id is stored as data too, so it can be read without cutting it out of the
                // object name.
                a->setData(app.id);
                connect(a, &QAction::triggered, this,
                    [items, app] { SharedFileActions::openWith(items, app); });
            }
        });
    connect(add(QStringLiteral("fileMenu.showInFiles"), QStringLiteral("Show in Files"),
                QStringLiteral("folder")),
        &QAction::triggered, this, [items] { SharedFileActions::revealInFiles(items); });
    addSeparator();
    connect(
        add(QStringLiteral("fileMenu.copy"), QStringLiteral("Copy"), QStringLiteral("doc.on.doc")),
        &QAction::triggered, this, [items] { SharedFileActions::copyFiles(items); });
    connect(add(QStringLiteral("fileMenu.copyPath"), QStringLiteral("Copy Path"),
                QStringLiteral("link")),
        &QAction::triggered, this, [items] { SharedFileActions::copyPaths(items); });
    if (hasRecognisedText(items))
        connect(add(QStringLiteral("fileMenu.copyText"), QStringLiteral("Copy Text"),
                    QStringLiteral("text.viewfinder")),
            &QAction::triggered, this, [guard, items] {
                if (guard)
                    SharedFileActions::copyText(items, *guard);
            });
    addSeparator();
    // Both entries work on a single file: one rename target, one folder to pin. A larger selection
    // gets neither.
    if (items.size() == 1) {
        const FileItem item = items.first();
        connect(add(QStringLiteral("fileMenu.rename"), QStringLiteral("Rename\u2026"),
                    QStringLiteral("pencil")),
            &QAction::triggered, this, [guard, item] {
                if (guard)
                    guard->setRenameTarget(item);
            });
        connect(add(QStringLiteral("fileMenu.pin"), pinTitle(item), QStringLiteral("pin")),
            &QAction::triggered, this, [guard, item] {
                if (guard)
                    guard->addFolders({ item.dirPath });
            });
    }
    connect(add(QStringLiteral("fileMenu.share"), QStringLiteral("Share\u2026"),
                QStringLiteral("square.and.arrow.up")),
        &QAction::triggered, this, [this, items, shareAt] {
            // The pointer position is read when Share is chosen, not when the menu is built. The
            // parent widget is passed because this menu closes on the choice.
            SharedFileActions::share(items, parentWidget(), shareAt.value_or(QCursor::pos()));
        });
    addSeparator();
    connect(add(QStringLiteral("fileMenu.trash"), QStringLiteral("Move to Trash"),
                QStringLiteral("trash")),
        &QAction::triggered, this, [guard, items] {
            if (guard)
                guard->trash(items, ToastText::trashTitle(items));
        });
}

} // namespace folby
