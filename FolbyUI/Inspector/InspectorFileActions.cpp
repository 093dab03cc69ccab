/*
 * Carries out actions on files through the desktop: Qt's URL opener, ShowInFiles and the
 * clipboard. The functions keep no state of their own and work from the list they are given. The
 * share menu handles one file and passes it as a one-element list to the same two copy functions.
 */
#include "FolbyUI/Inspector/InspectorFileActions.h"

#include "FolbyCore/Logging.h"
#include "FolbyUI/Desktop/ShowInFiles.h"
#include "FolbyUI/Theme/Symbols.h"
#include "FolbyUI/Theme/Theme.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

namespace folby {

void InspectorFileActions::openFiles(const FileList &files)
{
    // mid() accepts a shorter list: 25 files open the first 20, 3 files open all 3. A failed open
    // is logged and the loop goes on.
    for (const FileItem &f : files.mid(0, 20)) {
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(f.path)))
            qCWarning(lcUi) << "open: no application opened" << f.path;
    }
}

void InspectorFileActions::revealInFiles(const FileList &files)
{
    QStringList paths;
    for (const FileItem &f : files)
        paths << f.path;
    if (!paths.isEmpty())
        ShowInFiles::reveal(paths);
}

void InspectorFileActions::copyFiles(const FileList &files)
{
    QList<QUrl> urls;
    QByteArray gnome = "copy";
    for (const FileItem &f : files) {
        const QUrl url = QUrl::fromLocalFile(f.path);
        urls << url;
        gnome += '\n' + url.toEncoded();
    }
    auto *data = new QMimeData;
    data->setUrls(urls);
    data->setData(QStringLiteral("x-special/gnome-copied-files"), gnome);
    QGuiApplication::clipboard()->clear();
    // The clipboard takes ownership of data, so it must not be deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
}

void InspectorFileActions::copyPaths(const FileList &files)
{
    QStringList paths;
    for (const FileItem &f : files)
        paths << f.path;
    QGuiApplication::clipboard()->clear();
    QGuiApplication::clipboard()->setText(paths.join(u'\n'));
}

void InspectorFileActions::share(const FileItem &file, QWidget *anchor, const QPoint &globalPos)
{
    auto *menu = new QMenu(anchor);
    menu->setObjectName(QStringLiteral("shareMenu"));
    menu->setAccessibleName(QStringLiteral("Share"));
    // Without this, each closed menu would stay alive as a child of anchor.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QColor ink = Theme::color(Theme::textSecondary, anchor);
    QAction *copyFile = menu->addAction(Symbols::icon(QStringLiteral("doc.on.doc"), ink), QStringLiteral("Copy File"));
    copyFile->setObjectName(QStringLiteral("shareCopyFile"));
    // The file is captured by value because popup() returns at once, and the action may fire after
    // the caller's reference has gone.
    QObject::connect(copyFile, &QAction::triggered, menu, [file] { copyFiles({ file }); });
    QAction *copyPath = menu->addAction(QStringLiteral("Copy Path"));
    copyPath->setObjectName(QStringLiteral("shareCopyPath"));
    QObject::connect(copyPath, &QAction::triggered, menu, [file] { copyPaths({ file }); });
    menu->popup(globalPos);
}

} // namespace folby
