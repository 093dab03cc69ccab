#pragma once

#include "FolbyUI/Desktop/DesktopApplications.h"
#include "FolbyUI/Model/ModelTypes.h"

#include <QList>
#include <QUrl>

#include <functional>

class QMimeData;

namespace folby {

// The desktop side of the grid's commands: open, open with, show in Files, copy, and
// the drag and clipboard form of files.
class GridFileActions
{
public:
    GridFileActions() = delete;

    static constexpr int openLimit = 20;

    // Opens at most the first 20 files, each with its default application.
    static void openFiles(const FileList &files);
    static void openWith(const FileList &files, const DesktopApplication &app);
    // Shows the files in the file manager (org.freedesktop.FileManager1), else opens
    // the folder of the first one.
    static void revealInFiles(const FileList &files);
    // The files as text/uri-list and x-special/gnome-copied-files ("copy" and the
    // URLs), the form both drags and the clipboard use.
    static QMimeData *fileMimeData(const FileList &files);
    static void copyFiles(const FileList &files);
    // The paths, one per line, as plain text.
    static void copyPaths(const FileList &files);
    static QList<QUrl> urls(const FileList &files);

    // Sending the files by mail through the desktop's mail composer, where there is one.
    static bool canShareByMail();
    static void shareByMail(const FileList &files);

    // Seams for tests: replace how a URL is opened and how the file manager is asked.
    static std::function<bool(const QUrl &)> &urlOpener();
    using ShowItems = std::function<void(const QList<QUrl> &, std::function<void(bool shown)>)>;
    static ShowItems &fileManagerShow();
};

} // namespace folby
