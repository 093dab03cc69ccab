#pragma once

#include "FolbyUI/Model/ModelTypes.h"

#include <QPoint>

class QWidget;

namespace folby {

// The desktop side of the inspector's actions on files: open with the default
// application, show in Files, and the share menu (Linux has no system share sheet:
// the menu copies the file or its path for pasting into another application).
class InspectorFileActions
{
public:
    InspectorFileActions() = delete;

    // Opens at most the first 20 files, each with its default application.
    static void openFiles(const FileList &files);
    // Selects the files in the file manager (see ShowInFiles).
    static void revealInFiles(const FileList &files);
    // Puts the files on the clipboard as files (uri list and the file managers' copy
    // format), or their paths one per line as plain text.
    static void copyFiles(const FileList &files);
    static void copyPaths(const FileList &files);
    // The share menu for one file, shown at `globalPos` over `anchor`.
    static void share(const FileItem &file, QWidget *anchor, const QPoint &globalPos);
};

} // namespace folby
