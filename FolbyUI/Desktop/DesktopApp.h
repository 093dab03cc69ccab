#pragma once

#include <QFuture>
#include <QList>
#include <QString>
#include <QUrl>

namespace folby {

// An application of the desktop (a desktop entry) that can open files, as GIO knows it:
// the same list, defaults and launching the desktop's own file manager uses. GIO reads
// the desktop entries, their MIME cache and the mimeapps.list files of the XDG folders
// once per process and follows their changes; the first call may read many files, so
// none of this runs on the GUI thread.
struct DesktopApp
{
    QString id; // the desktop entry's id, "org.gnome.Evince.desktop"
    QString name; // its name in the user's language
    QString icon; // a theme icon name or an image's path; empty without one
    QString file; // the entry's path

    friend bool operator==(const DesktopApp &, const DesktopApp &) = default;

    // The applications for the file's type (by its name), at most `limit`, read on a
    // worker.
    static QFuture<QList<DesktopApp>> forFile(const QString &path, int limit);
    // The applications for a MIME type in the desktop's order, the default first: then
    // the added associations and the entries that name the type, then those that open a
    // parent type. Associations the user removed, hidden entries and entries whose
    // program isn't installed are left out. On the calling thread.
    static QList<DesktopApp> forMimeType(const QString &mimeType, int limit);
    // Starts the application on `files` as its entry's Exec line says (argument vectors,
    // never a shell; one process per file where the line takes one file). Blocks while
    // the program starts: call it off the GUI thread. The error is GIO's message.
    static bool launch(const DesktopApp &app, const QList<QUrl> &files, QString *error = nullptr);
};

} // namespace folby
