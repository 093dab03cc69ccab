/*
 * Builds the menu in the constructor: each action gets an object name and a handler that holds its
 * own copy of what it needs, so the caller's list need not outlive the call. Handlers that touch
 * the model go through a guarded pointer, since the menu does not own it. The Open With entries
 * alone come later, when the list of applications arrives, and applicationsLoaded() then reports
 * that they are in place.
 */
#include "FolbyUI/Library/FileContextMenu.h"

#include "FolbyCore/EnrichState.h"
#include "FolbyUI/Library/SharedFileActions.h"
#include "FolbyUI/Model/AppModel.h"

#include <QCursor>
#include <QFileInfo>
#include <QPointer>

namespace folby {

// Any count but one takes the plural form, so an empty list reads "Moved 0 items to the Trash".
QString FileContextMenu::trashTitle(const FileList &items)
{
    if (items.size() == 1)
        return QStringLiteral("Moved \u201C") + items.first().name + QStringLiteral("\u201D to the Trash");
    return QStringLiteral("Moved ") + QString::number(items.size()) + QStringLiteral(" items to the Trash");
}

bool FileContextMenu::hasRecognisedText(const FileList &items)
{
    return std::any_of(items.cbegin(), items.cend(),
        [](const FileItem &f) { return f.ocrState == EnrichState::done; });
}

QAction *FileContextMenu::add(const QString &name, const QString &text)
{
    QAction *action = addAction(text);
    action->setObjectName(name);
    return action;
}

// Searches the menu's own actions and not those of the submenu: "fileMenu.openWithEntry" is found,
// the entry of a single application is not.
QAction *FileContextMenu::entry(const QString &objectName) const
{
    for (QAction *a : actions())
        if (a->objectName() == objectName)
            return a;
    return nullptr;
}

FileContextMenu::FileContextMenu(AppModel &model, const FileList &items, QWidget *parent)
    : QMenu(parent)
{
    setObjectName(QStringLiteral("fileContextMenu"));
    setAccessibleName(QStringLiteral("File actions"));
    QPointer<AppModel> guard(&model);

    connect(add(QStringLiteral("fileMenu.quickLook"), QStringLiteral("Quick Look")), &QAction::triggered,
        this, [guard, items] {
            if (guard)
                guard->setQuickLookURL(items.isEmpty() ? QUrl() : QUrl::fromLocalFile(items.first().path));
        });
    connect(add(QStringLiteral("fileMenu.open"), QStringLiteral("Open")), &QAction::triggered, this,
        [items] { SharedFileActions::openFiles(items); });
    if (!items.isEmpty()) {
        m_openWith = addMenu(QStringLiteral("Open With"));
        m_openWith->setObjectName(QStringLiteral("fileMenu.openWith"));
        m_openWith->menuAction()->setObjectName(QStringLiteral("fileMenu.openWithEntry"));
        QPointer<QMenu> submenu(m_openWith);
        // With this as the context, the continuation runs in the menu's thread and is dropped if
        // the menu is destroyed first; the menu may already be open when the entries appear. The
        // first file decides which applications are offered, though the chosen one is given all
        // the files.
        SharedFileActions::applicationsToOpen(items.first().path)
            .then(this, [this, submenu, items](const QList<DesktopApp> &apps) {
                if (!submenu)
                    return;
                for (const DesktopApp &app : apps) {
                    QAction *a = submenu->addAction(app.name);
                    a->setObjectName(QStringLiteral("fileMenu.openWith.") + app.id);
                    a->setData(app.id);
                    connect(a, &QAction::triggered, this,
                        [items, app] { SharedFileActions::openWith(items, app); });
                }
                emit applicationsLoaded();
            });
    }
    connect(add(QStringLiteral("fileMenu.reveal"), QStringLiteral("Show in Files")), &QAction::triggered,
        this, [items] { SharedFileActions::revealInFiles(items); });
    addSeparator();
    connect(add(QStringLiteral("fileMenu.copy"), QStringLiteral("Copy")), &QAction::triggered, this,
        [items] { SharedFileActions::copyFiles(items); });
    connect(add(QStringLiteral("fileMenu.copyPath"), QStringLiteral("Copy Path")), &QAction::triggered,
        this, [items] { SharedFileActions::copyPaths(items); });
    if (hasRecognisedText(items))
        connect(add(QStringLiteral("fileMenu.copyText"), QStringLiteral("Copy Text")), &QAction::triggered,
            this, [guard, items] {
                if (guard)
                    SharedFileActions::copyText(items, *guard);
            });
    addSeparator();
    if (items.size() == 1) {
        const FileItem item = items.first();
        connect(add(QStringLiteral("fileMenu.rename"), QStringLiteral("Rename\u2026")), &QAction::triggered,
            this, [guard, item] {
                if (guard)
                    guard->setRenameTarget(item);
            });
        // The title shows just the last part of the path, "Papers" for "/home/me/Papers", while
        // the handler pins the full path.
        const QString folder = QFileInfo(item.dirPath).fileName();
        connect(add(QStringLiteral("fileMenu.pin"),
                    QStringLiteral("Pin \u201C") + folder + QStringLiteral("\u201D to Sidebar")),
            &QAction::triggered, this, [guard, item] {
                if (guard)
                    guard->addFolders({item.dirPath});
            });
    }
    // The menu's parent is passed on, and it may be null, as the constructor allows. The pointer
    // position is read when the action fires, not when the menu is built.
    connect(add(QStringLiteral("fileMenu.share"), QStringLiteral("Share\u2026")), &QAction::triggered, this,
        [this, items] { SharedFileActions::share(items, parentWidget(), QCursor::pos()); });
    addSeparator();
    connect(add(QStringLiteral("fileMenu.trash"), QStringLiteral("Move to Trash")), &QAction::triggered,
        this, [guard, items] {
            if (guard)
                guard->trash(items, trashTitle(items));
        });
}

} // namespace folby
