#pragma once

#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace folby {

// An application of the desktop (a desktop entry) that can open files, and the list of
// those that open a file's type, from the desktop entries and the MIME associations of
// the XDG folders: the defaults first, then the added associations, then every other
// entry that names the type or one of its parents, by name; an association the user
// removed is left out. Entries are read once (off the GUI thread) and kept. Launching
// builds argument vectors from the entry's Exec line: no shell ever reads a file name.
struct DesktopApp
{
    QString id;   // the desktop entry's id, "org.gnome.Evince.desktop"
    QString name; // its display name
    QString icon; // its Icon=, a theme name or a path
    QString exec; // its Exec line as written
    QString file; // the entry's path

    friend bool operator==(const DesktopApp &, const DesktopApp &) = default;

    // The applications for the file's type (by its name), at most `limit`, read on a
    // worker.
    static QFuture<QList<DesktopApp>> forFile(const QString &path, int limit);
    // The same for a MIME type, on the calling thread (reads the entries the first
    // time: never on the GUI thread).
    static QList<DesktopApp> forMimeType(const QString &mimeType, int limit);
    // The argument vectors that open `files` with the Exec line: one vector for lines
    // taking a list (%F, %U) or no file code, one per file for %f and %u; field codes
    // expanded as the desktop entry rules say (`name`, `icon` and `entryPath` fill %c,
    // %i and %k; deprecated codes vanish). Empty when the line cannot be read.
    static QList<QStringList> commandLines(const QString &exec, const QList<QUrl> &files,
        const QString &name = {}, const QString &icon = {}, const QString &entryPath = {});
    // Splits an Exec value into its arguments by the desktop entry quoting rules;
    // empty on an unclosed quote.
    static QStringList splitExec(const QString &exec);
    // Reads the entries below these folders instead of the desktop's (tests); an empty
    // list returns to the desktop's. Either way the entries are read again.
    static void setSearchFolders(const QStringList &folders);
};

} // namespace folby
