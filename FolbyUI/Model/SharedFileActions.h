#pragma once

#include "FolbyUI/Desktop/DesktopApp.h"
#include "FolbyUI/Model/ModelTypes.h"

#include <QFuture>
#include <QPoint>
#include <QStringList>
#include <QUrl>

#include <functional>

class QMimeData;
class QWidget;

namespace folby {

class AppModel;

// The file actions every screen shares: reveal in Files, open, open with an
// application, copy the files, their paths or their recognised text, and share. They
// act on the files in the order given; the copy actions replace the clipboard.
// GUI thread; nothing here touches a file or the database on it.
class SharedFileActions
{
public:
    SharedFileActions() = delete;

    static constexpr int maxOpened = 20;
    static constexpr int maxApplications = 12;
    // "Copy Text" stops reading once it holds this many characters.
    static constexpr qint64 maxCopiedChars = 16LL * 1024 * 1024;

    // Shows the files in the file manager, selected (one call; see ShowInFiles).
    static void revealInFiles(const FileList &files);
    // Copies the recognised texts, a blank line between files, and says so in a toast:
    // "Copied text" with "<words> words from <n items>", or "No text found". The texts
    // are read in one background read.
    static void copyText(const FileList &files, AppModel &model);
    // Opens each of the first 20 files with its default application.
    static void openFiles(const FileList &files);
    // The applications that open the file's type, at most 12, the default first.
    static QFuture<QList<DesktopApp>> applicationsToOpen(const QString &path);
    // Opens all the files with one application.
    static void openWith(const FileList &files, const DesktopApp &app);
    // The files as text/uri-list and x-special/gnome-copied-files ("copy" and the
    // URLs): the form both drags and the clipboard use. The caller owns it.
    static QMimeData *fileMimeData(const FileList &files);
    // The clipboard holds the files (as a file manager's copy).
    static void copyFiles(const FileList &files);
    // The clipboard holds the paths, one a line (no newline after the last).
    static void copyPaths(const FileList &files);
    // The desktop's ways to pass files on, as a menu at `globalPos`: by e-mail
    // (xdg-email) where it is installed, and as a copy of the files or of their paths
    // for pasting elsewhere.
    static void share(const FileList &files, QWidget *parent, const QPoint &globalPos);

    // The words of a text: pieces between whitespace, in order.
    static QStringList words(const QString &text);

    // What reaches the desktop. Tests replace it to see the calls instead of starting
    // programs; the default opens, reveals and launches for real.
    struct Desktop
    {
        std::function<void(const QUrl &)> open;
        std::function<void(const QList<QUrl> &)> reveal;
        std::function<void(const QString &program, const QStringList &arguments)> launch;
        std::function<void(const DesktopApp &app, const QList<QUrl> &files)> openWith;
    };
    static void setDesktop(const Desktop &desktop);
    static Desktop systemDesktop();
};

} // namespace folby
