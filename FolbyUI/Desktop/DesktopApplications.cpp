/*
 * Reads desktop entries and mimeapps.list files itself, keeps them in one index for the process,
 * and answers from that index which applications fit a type. The index is built by preload() on a
 * worker or by the first forMimeType() call, whichever finishes first, and stays until forget().
 * forFile() only turns a file name into a type and asks forMimeType(). Launching is separate from
 * the index: launch() passes the entry's Exec line through commandLines(), which splits it with
 * splitExec() and fills in the files, and starts one process per resulting line.
 */
#include "FolbyUI/Desktop/DesktopApplications.h"

#include "FolbyCore/Logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTextStream>
#include <QUrl>
#include <QCoreApplication>
#include <QtConcurrent>

#include <memory>

#include <algorithm>

namespace folby {

namespace {

// The [Desktop Entry] group, or one named group, of a key file.
QHash<QString, QString> readGroup(const QString &path, const QString &group)
{
    // A file that can't be opened gives the same empty hash as one without the group, so callers
    // need no check for missing files. The first value of a key wins. Keys are compared whole:
    // "Name[de]" is a key of its own and never replaces "Name".
    QHash<QString, QString> values;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return values;
    QTextStream in(&file);
    bool inGroup = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            inGroup = line == QLatin1Char('[') + group + QLatin1Char(']');
            continue;
        }
        if (!inGroup)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        if (!values.contains(key))
            values.insert(key, line.mid(eq + 1).trimmed());
    }
    return values;
}

// Skipping empty parts takes care of the closing semicolon: "text/plain;text/html;" gives two
// items, not three.
QStringList listValue(const QString &value)
{
    return value.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

QStringList applicationDirs()
{
    return QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
}

// Desktop entry ids by file, first folder wins (user entries shadow system ones).
QHash<QString, QString> entryFiles()
{
    QHash<QString, QString> files;
    for (const QString &dir : applicationDirs()) {
        QDir d(dir);
        const auto entries = d.entryInfoList({QStringLiteral("*.desktop")}, QDir::Files);
        for (const QFileInfo &info : entries) {
            if (!files.contains(info.fileName()))
                files.insert(info.fileName(), info.absoluteFilePath());
        }
    }
    return files;
}

std::optional<DesktopApplication> readEntry(const QString &id, const QString &path)
{
    const auto values = readGroup(path, QStringLiteral("Desktop Entry"));
    if (values.value(QStringLiteral("Type")) != QLatin1String("Application"))
        return std::nullopt;
    // entryFiles() has already let the user's file shadow the system's file of the same name, so a
    // user entry with Hidden=true removes the application altogether instead of uncovering the
    // system one.
    if (values.value(QStringLiteral("Hidden")) == QLatin1String("true"))
        return std::nullopt;
    const QString exec = values.value(QStringLiteral("Exec"));
    if (exec.isEmpty())
        return std::nullopt;
    DesktopApplication app;
    app.id = id;
    app.name = values.value(QStringLiteral("Name"), id);
    app.icon = values.value(QStringLiteral("Icon"));
    app.exec = exec;
    app.filePath = path;
    return app;
}

} // namespace

QStringList DesktopApplications::splitExec(const QString &exec)
{
    QStringList args;
    QString current;
    bool inQuotes = false;
    // Tells an empty quoted argument from no argument at all: app "a b" "" gives three arguments,
    // the last one empty, while a run of spaces adds none.
    bool hasToken = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (inQuotes) {
            // Within quotes a backslash escapes only these four characters; before any other it is
            // kept as an ordinary character.
            if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
                const QChar next = exec[i + 1];
                if (next == QLatin1Char('"') || next == QLatin1Char('`') || next == QLatin1Char('$')
                    || next == QLatin1Char('\\')) {
                    current += next;
                    ++i;
                    continue;
                }
            }
            if (c == QLatin1Char('"')) {
                inQuotes = false;
                continue;
            }
            current += c;
            continue;
        }
        // A quote doesn't end the argument it touches: a"b c"d is the one argument "ab cd".
        if (c == QLatin1Char('"')) {
            inQuotes = true;
            hasToken = true;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (hasToken || !current.isEmpty())
                args.append(current);
            current.clear();
            hasToken = false;
        } else {
            current += c;
            hasToken = true;
        }
    }
    if (inQuotes)
        return {};
    if (hasToken || !current.isEmpty())
        args.append(current);
    return args;
}

QList<QStringList> DesktopApplications::commandLines(const QString &exec, const QStringList &paths,
    const QString &name, const QString &icon, const QString &entryPath)
{
    const QStringList tokens = splitExec(exec);
    if (tokens.isEmpty())
        return {};
    // Only a token that is exactly a file code counts here. This choice decides below between one
    // process per file and one for all.
    bool single = false;
    bool multiple = false;
    for (const QString &t : tokens) {
        if (t == QLatin1String("%f") || t == QLatin1String("%u"))
            single = true;
        if (t == QLatin1String("%F") || t == QLatin1String("%U"))
            multiple = true;
    }
    const auto expand = [&](const QStringList &files) {
        QStringList out;
        bool placed = false;
        for (const QString &t : tokens) {
            if (t == QLatin1String("%f") || t == QLatin1String("%F")) {
                out += files;
                placed = true;
            } else if (t == QLatin1String("%u") || t == QLatin1String("%U")) {
                for (const QString &f : files)
                    out += QUrl::fromLocalFile(f).toString(QUrl::FullyEncoded);
                placed = true;
            } else if (t == QLatin1String("%i")) {
                if (!icon.isEmpty())
                    out << QStringLiteral("--icon") << icon;
            } else {
                // Field codes inside an argument; deprecated ones vanish.
                QString arg;
                // Decodes from left to right, consuming two characters per code, so "%%c" becomes
                // "%c" and isn't expanded a second time. A "%" at the very end has no code after
                // it and is kept.
                for (qsizetype i = 0; i < t.size(); ++i) {
                    if (t[i] == QLatin1Char('%') && i + 1 < t.size()) {
                        const QChar code = t[++i];
                        if (code == QLatin1Char('%'))
                            arg += QLatin1Char('%');
                        else if (code == QLatin1Char('c'))
                            arg += name;
                        else if (code == QLatin1Char('k'))
                            arg += entryPath;
                        continue;
                    }
                    arg += t[i];
                }
                // An argument that consisted only of vanished codes is dropped, but one written as
                // "" in the Exec line stays, since the program may count its arguments.
                if (!arg.isEmpty() || t.isEmpty())
                    out << arg;
            }
        }
        // A line without a file code still gets the files, as its last arguments.
        if (!placed)
            out += files;
        return out;
    };
    QList<QStringList> lines;
    // For "view %f" with a.pdf and b.pdf this gives two lines, "view a.pdf" and "view b.pdf";
    // "view %F" gives one line with both. With no paths there is still one line, which starts the
    // program without a file.
    if (single && !multiple && paths.size() > 1) {
        for (const QString &p : paths)
            lines.append(expand({p}));
    } else {
        lines.append(expand(paths));
    }
    return lines;
}

namespace {

struct Entry
{
    DesktopApplication app;
    QStringList mimeTypes;
};

// Everything the associations need, read once: the entries and the mimeapps.list groups.
struct EntryIndex
{
    QHash<QString, Entry> entries;
    // Each of these three lists holds one hash per mimeapps.list file, strongest file first,
    // mapping a MIME type to its unsplit list of ids.
    QList<QHash<QString, QString>> defaults;
    QList<QHash<QString, QString>> added;
    QList<QHash<QString, QString>> removed;
};

EntryIndex buildIndex()
{
    EntryIndex index;
    const QHash<QString, QString> files = entryFiles();
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        if (auto app = readEntry(it.key(), it.value())) {
            const auto values = readGroup(it.value(), QStringLiteral("Desktop Entry"));
            index.entries.insert(it.key(), Entry {*app, listValue(values.value(QStringLiteral("MimeType")))});
        }
    }
    // The order is the precedence forMimeType() relies on: configuration folders come before
    // application folders, and standardLocations() puts the user's folder first in each.
    QStringList listFiles;
    for (const QString &dir : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation))
        listFiles << dir + QStringLiteral("/mimeapps.list");
    for (const QString &dir : applicationDirs())
        listFiles << dir + QStringLiteral("/mimeapps.list");
    for (const QString &file : std::as_const(listFiles)) {
        index.defaults << readGroup(file, QStringLiteral("Default Applications"));
        index.added << readGroup(file, QStringLiteral("Added Associations"));
        index.removed << readGroup(file, QStringLiteral("Removed Associations"));
    }
    return index;
}

// No lock guards this pointer, so touch it from the application's thread only. The reference from
// currentIndex() is valid until forget() drops the index.
std::shared_ptr<const EntryIndex> &sharedIndex()
{
    static std::shared_ptr<const EntryIndex> index;
    return index;
}

const EntryIndex &currentIndex()
{
    auto &index = sharedIndex();
    if (!index)
        index = std::make_shared<const EntryIndex>(buildIndex());
    return *index;
}

} // namespace

void DesktopApplications::preload()
{
    if (sharedIndex())
        return;
    QtConcurrent::run([] { return std::make_shared<const EntryIndex>(buildIndex()); })
        .then(qApp, [](std::shared_ptr<const EntryIndex> index) {
            // A question asked while the worker was reading has built its own index. That one is
            // kept, and the worker's is discarded.
            if (!sharedIndex())
                sharedIndex() = std::move(index);
        });
}

void DesktopApplications::forget()
{
    sharedIndex().reset();
}

QList<DesktopApplication> DesktopApplications::forMimeType(const QString &mimeType, int limit)
{
    const QMimeDatabase db;
    const QMimeType type = db.mimeTypeForName(mimeType);
    QStringList types {mimeType};
    if (type.isValid())
        types += type.allAncestors();
    const EntryIndex &index = currentIndex();

    QStringList ordered;
    QSet<QString> removed;
    // The nesting sets the rank: defaults before added associations, then stronger files before
    // weaker ones, and within a file the type itself before its parents. An id keeps its first
    // place.
    for (const auto *groups : {&index.defaults, &index.added})
        for (const auto &values : *groups)
            for (const QString &t : std::as_const(types))
                for (const QString &id : listValue(values.value(t)))
                    if (!ordered.contains(id))
                        ordered << id;
    // Removals are gathered over all files and over the parent types too, and they also strike an
    // id that is listed as a default.
    for (const auto &values : index.removed)
        for (const QString &t : std::as_const(types))
            for (const QString &id : listValue(values.value(t)))
                removed.insert(id);

    QList<DesktopApplication> result;
    QSet<QString> seen;
    for (const QString &id : std::as_const(ordered)) {
        if (result.size() >= limit)
            break;
        if (seen.contains(id) || removed.contains(id))
            continue;
        // Marked before the lookup, so the second pass doesn't add it again. An id without a
        // usable entry, such as one of an uninstalled application, is passed over and takes no
        // place in the limit.
        seen.insert(id);
        auto it = index.entries.constFind(id);
        if (it != index.entries.constEnd())
            result.append(it->app);
    }
    // Every other entry that names the type, by name.
    QList<DesktopApplication> others;
    for (auto it = index.entries.cbegin(); it != index.entries.cend(); ++it) {
        if (seen.contains(it.key()) || removed.contains(it.key()))
            continue;
        if (std::any_of(types.cbegin(), types.cend(), [&](const QString &t) { return it->mimeTypes.contains(t); }))
            others.append(it->app);
    }
    // The hash yields its entries in no fixed order; without sorting, the menu could change from
    // one run to the next.
    std::sort(others.begin(), others.end(), [](const DesktopApplication &a, const DesktopApplication &b) {
        return QString::localeAwareCompare(a.name, b.name) < 0;
    });
    for (const DesktopApplication &app : std::as_const(others)) {
        if (result.size() >= limit)
            break;
        result.append(app);
    }
    return result;
}

QList<DesktopApplication> DesktopApplications::forFile(const QString &path, int limit)
{
    const QMimeDatabase db;
    return forMimeType(db.mimeTypeForFile(path, QMimeDatabase::MatchExtension).name(), limit);
}

bool DesktopApplications::launch(const DesktopApplication &app, const QStringList &paths)
{
    const QList<QStringList> lines = commandLines(app.exec, paths, app.name, app.icon, app.filePath);
    if (lines.isEmpty()) {
        qCWarning(lcUi) << "open with: the Exec line of" << app.filePath << "cannot be read";
        return false;
    }
    bool ok = true;
    // Each line is copied because takeFirst() splits the program from its arguments. A failure
    // doesn't stop the rest: if the second of three fails, the third is still started and the
    // result is false.
    for (QStringList line : lines) {
        const QString program = line.takeFirst();
        if (!QProcess::startDetached(program, line)) {
            qCWarning(lcUi) << "open with: starting" << program << "failed";
            ok = false;
        }
    }
    return ok;
}

} // namespace folby
