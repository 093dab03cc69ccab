#pragma once

#include "FolbyUI/Model/ModelTypes.h"

#include <QPoint>

class QMenu;
class QWidget;

namespace folby {

class AppModel;

// The grid's context menu: the files' context menu the list shows too, with a symbol
// before every entry, built afresh for each right-click from the files selected at
// that moment (in grid order).
class FileMenu
{
public:
    FileMenu() = delete;

    // An empty menu for no files. The menu belongs to the caller; its share menu opens
    // at `pos` in `view`.
    static QMenu *menu(const FileList &files, AppModel &model, QWidget *view, const QPoint &pos);
};

} // namespace folby
