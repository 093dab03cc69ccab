/*
 * Builds the context menu for a list of files and names it.
 */
#include "FolbyUI/FileGrid/FileMenu.h"

#include "FolbyUI/FileGrid/FileContextMenu.h"

namespace folby {

QMenu *FileMenu::menu(const FileList &files, AppModel &model, QWidget *view, const QPoint &pos)
{
    // Without a view, pos is taken to be in screen coordinates already.
    auto *menu = new FileContextMenu(model, files, view, view ? view->mapToGlobal(pos) : pos,
        FileContextMenu::Look::withSymbols);
    menu->setObjectName(QStringLiteral("fileMenu"));
    menu->setAccessibleName(QStringLiteral("File menu"));
    return menu;
}

} // namespace folby
