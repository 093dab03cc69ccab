#pragma once

#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace folby {

// An application of the desktop (a desktop entry) that can open files, and the list of
// those that open a file's type: the user's default first (mimeapps.list), then the
// rest by name. Entries are read on a worker once and kept.
struct DesktopApp
{
    QString id;   // the desktop entry's file name, "org.gnome.Evince.desktop"
    QString name; // its display name
    QString exec; // its Exec line
    QString file; // the entry's path

    friend bool operator==(const DesktopApp &, const DesktopApp &) = default;

    // The applications for the file's type (by its name), at most `limit`.
    static QFuture<QList<DesktopApp>> forFile(const QString &path, int limit);
    // The argument vectors that open `files` with the entry: one vector for entries
    // taking a list (%F, %U) or nothing, one per file for %f and %u. Field codes
    // expanded as the desktop entry rules say; no shell is involved.
    static QList<QStringList> commandLines(const QString &exec, const QList<QUrl> &files);
    // Reads the entries below the folders (tests give their own).
    static void setSearchFolders(const QStringList &folders);
};

} // namespace folby
