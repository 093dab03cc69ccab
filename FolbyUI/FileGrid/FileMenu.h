#pragma once

#include "FolbyUI/Model/ModelTypes.h"

#include <QPoint>

class QMenu;
class QWidget;

namespace folby {

class AppModel;

// The grid's context menu, built afresh for each right-click from the files selected
// at that moment (in grid order): preview, open, open with, show in Files, copy, copy
// path, copy text, rename, pin the folder to the sidebar, share, move to the Trash.
class FileMenu
{
public:
    FileMenu() = delete;

    // An empty menu for no files. The menu belongs to the caller.
    static QMenu *menu(const FileList &files, AppModel &model, QWidget *view, const QPoint &pos);
    // "Pin “folder” to Sidebar".
    static QString pinTitle(const FileItem &file);
};

} // namespace folby
