#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace folby {

// One application of the desktop, read from its desktop entry.
struct DesktopApplication
{
    QString id;       // the entry's file name, "org.gnome.Evince.desktop"
    QString name;     // its Name=
    QString icon;     // its Icon=, a theme name or a path
    QString exec;     // its Exec= as written
    QString filePath; // the entry file

    friend bool operator==(const DesktopApplication &, const DesktopApplication &) = default;
};

// The applications the desktop offers for a type of file, from the desktop entries and
// the MIME associations of the XDG folders: the defaults first, then the added
// associations, then every other entry that names the type or one of its parents; an
// association the user removed is left out. Launching builds an argument vector from
// the entry's Exec line (no shell ever reads a file name).
class DesktopApplications
{
public:
    DesktopApplications() = delete;

    // Reads the entries on a worker thread ahead of the first question; until then the
    // first question reads them itself. forget() drops what was read (tests).
    static void preload();
    static void forget();

    static QList<DesktopApplication> forMimeType(const QString &mimeType, int limit = 12);
    static QList<DesktopApplication> forFile(const QString &path, int limit = 12);

    // The argument vectors that open `paths` with `exec` (one per file when the line
    // takes a single file, else one for all), field codes expanded; empty when the
    // line cannot be read. `name`, `icon` and `entryPath` fill %c, %i and %k.
    static QList<QStringList> commandLines(const QString &exec, const QStringList &paths,
        const QString &name = {}, const QString &icon = {}, const QString &entryPath = {});
    // Splits an Exec value into its arguments by the desktop entry quoting rules;
    // empty on an unclosed quote.
    static QStringList splitExec(const QString &exec);

    // Starts the application with the files; false (and logged) when it could not.
    static bool launch(const DesktopApplication &app, const QStringList &paths);
};

} // namespace folby
