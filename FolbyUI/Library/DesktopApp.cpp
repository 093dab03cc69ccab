/*
 * Finds the applications that can open a file and builds their command lines. The first query
 * reads the desktop entries below the search folders into a catalogue, which later queries share
 * behind one mutex; forFile() picks from it by MIME type on a worker. commandLines() is
 * independent of all that: it splits an Exec line into arguments and then puts the files in place
 * of its field codes.
 */
#include "FolbyUI/Library/DesktopApp.h"

#include "FolbyPlatform/ThreadPools.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QMimeDatabase>
#include <QMutex>
#include <QSettings>
#include <QStandardPaths>
#include <QTextStream>

#include <algorithm>

namespace folby {

namespace {

// Filled by load() and then handed out as a pointer to const, so readers need no lock once they
// hold it; their shared_ptr keeps it alive after a reset.
struct Catalogue
{
    QHash<QString, QList<DesktopApp>> byType; // MIME type -> entries
    QHash<QString, QStringList> defaults;      // MIME type -> default entry ids
};

// Guards the two globals below. It is not recursive, so folders() and load() must be called
// without holding it.
QMutex g_mutex;
QStringList g_folders;
std::shared_ptr<const Catalogue> g_catalogue;

QStringList folders()
{
    QMutexLocker lock(&g_mutex);
    if (!g_folders.isEmpty())
        return g_folders;
    return QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
}

// The [Desktop Entry] group of one file, key to value (localised keys ignored).
QHash<QString, QString> readEntry(const QString &path)
{
    QHash<QString, QString> values;
    QFile file(path);
    // An unreadable or oversized file gives an empty hash, which load() drops because its Type is
    // then not Application.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text) || file.size() > 256 * 1024)
        return values;
    QTextStream in(&file);
    bool inEntry = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(u'[')) {
            inEntry = line == u"[Desktop Entry]";
            continue;
        }
        if (!inEntry || line.startsWith(u'#'))
            continue;
        const qsizetype eq = line.indexOf(u'=');
        // Lines without "=" or with nothing before it are skipped. The first "=" alone splits, so
        // "Exec=env A=1 app" keeps the value "env A=1 app".
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        if (!key.contains(u'['))
            values.insert(key, line.mid(eq + 1).trimmed());
    }
    return values;
}

std::shared_ptr<const Catalogue> load()
{
    auto catalogue = std::make_shared<Catalogue>();
    QSet<QString> seen;
    for (const QString &folder : folders()) {
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files,
            QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The id is the path below the folder with dashes for slashes: "kde/viewer.desktop"
            // becomes "kde-viewer.desktop".
            const QString id = QDir(folder).relativeFilePath(path).replace(u'/', u'-');
            if (seen.contains(id))
                continue; // the first folder wins (user entries before system ones)
            // Noted before the entry is judged, so an entry with Hidden or NoDisplay set also
            // masks one of the same id in a later folder.
            seen.insert(id);
            const QHash<QString, QString> e = readEntry(path);
            if (e.value(QStringLiteral("Type")) != u"Application" || e.value(QStringLiteral("Exec")).isEmpty()
                || e.value(QStringLiteral("NoDisplay")) == u"true" || e.value(QStringLiteral("Hidden")) == u"true")
                continue;
            const DesktopApp app { id, e.value(QStringLiteral("Name"), id), e.value(QStringLiteral("Exec")), path };
            for (const QString &type : e.value(QStringLiteral("MimeType")).split(u';', Qt::SkipEmptyParts))
                catalogue->byType[type].append(app);
        }
    }
    for (auto &apps : catalogue->byType)
        std::sort(apps.begin(), apps.end(), [](const DesktopApp &a, const DesktopApp &b) {
            return QString::localeAwareCompare(a.name, b.name) < 0;
        });
    const QStringList configs = QStandardPaths::locateAll(
        QStandardPaths::GenericConfigLocation, QStringLiteral("mimeapps.list"));
    for (const QString &config : configs) {
        QSettings list(config, QSettings::IniFormat);
        list.beginGroup(QStringLiteral("Default Applications"));
        for (const QString &type : list.childKeys())
            if (!catalogue->defaults.contains(type))
                catalogue->defaults.insert(type,
                    list.value(type).toString().split(u';', Qt::SkipEmptyParts));
        list.endGroup();
    }
    return catalogue;
}

std::shared_ptr<const Catalogue> catalogue()
{
    {
        QMutexLocker lock(&g_mutex);
        if (g_catalogue)
            return g_catalogue;
    }
    // Read without the lock, as folders() takes it and the disk may be slow. Two threads may
    // therefore both load; the first to store wins and the other's result is dropped.
    auto loaded = load();
    QMutexLocker lock(&g_mutex);
    if (!g_catalogue)
        g_catalogue = loaded;
    return g_catalogue;
}

} // namespace

void DesktopApp::setSearchFolders(const QStringList &list)
{
    QMutexLocker lock(&g_mutex);
    g_folders = list;
    g_catalogue.reset();
}

QFuture<QList<DesktopApp>> DesktopApp::forFile(const QString &path, int limit)
{
    return ThreadPools::runUserInitiated([path, limit] {
        static const QMimeDatabase mimes;
        const QMimeType type = mimes.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
        const auto all = catalogue();
        QStringList types {type.name()};
        types += type.parentMimeTypes();
        QList<DesktopApp> apps;
        QSet<QString> ids;
        // An id counts only under a type its entry itself lists, so a default without an entry is
        // passed over. The file's own type goes before its parents, and the id set keeps an
        // application listed under several types from appearing twice.
        for (const QString &t : types)
            for (const QString &id : all->defaults.value(t))
                for (const DesktopApp &app : all->byType.value(t))
                    if (app.id == id && !ids.contains(id)) {
                        ids.insert(id);
                        apps.append(app);
                    }
        for (const QString &t : types)
            for (const DesktopApp &app : all->byType.value(t))
                if (!ids.contains(app.id)) {
                    ids.insert(app.id);
                    apps.append(app);
                }
        if (apps.size() > limit)
            apps.resize(limit);
        return apps;
    });
}

// Works in two passes, splitting and then expanding. For viewer --new "a b" %F with the files /x
// and /y, the tokens are viewer, --new, a b and %F, and the result is one vector: viewer, --new, a
// b, /x, /y. With %f in place of %F there are two vectors, one ending in /x and one in /y.
QList<QStringList> DesktopApp::commandLines(const QString &exec, const QList<QUrl> &files)
{
    // Split into arguments: double quotes group, backslash escapes inside them.
    QStringList tokens;
    QString current;
    bool quoted = false, any = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (quoted) {
            if (c == u'\\' && i + 1 < exec.size()) {
                current += exec.at(++i);
            } else if (c == u'"') {
                quoted = false;
            } else {
                current += c;
            }
        } else if (c == u'"') {
            quoted = true;
            // Remembers that a quote was opened, so an empty pair "" still yields an empty
            // argument.
            any = true;
        } else if (c.isSpace()) {
            if (any || !current.isEmpty())
                tokens << current;
            current.clear();
            any = false;
        } else {
            current += c;
        }
    }
    if (any || !current.isEmpty())
        tokens << current;
    if (tokens.isEmpty())
        return {};

    QStringList paths, uris;
    for (const QUrl &url : files) {
        paths << (url.isLocalFile() ? url.toLocalFile() : url.toString());
        uris << url.toString(QUrl::FullyEncoded);
    }
    bool perFile = false, takesFiles = false;
    for (const QString &t : tokens) {
        if (t == u"%f" || t == u"%u")
            perFile = takesFiles = true;
        if (t == u"%F" || t == u"%U")
            takesFiles = true;
    }
    auto expand = [&](const QStringList &onePaths, const QStringList &oneUris) {
        QStringList args;
        for (const QString &t : tokens) {
            // A code that is a whole token expands to whole arguments, so a path with spaces stays
            // one argument.
            if (t == u"%f" || t == u"%F") {
                args += onePaths;
            } else if (t == u"%u" || t == u"%U") {
                args += oneUris;
            } else if (t == u"%i" || t == u"%c" || t == u"%k") {
                continue;
            } else {
                QString arg;
                for (qsizetype i = 0; i < t.size(); ++i) {
                    // Inside a longer token, "100%%" becomes "100%", and a lone "%" at the very
                    // end is kept.
                    if (t.at(i) == u'%' && i + 1 < t.size()) {
                        if (t.at(i + 1) == u'%')
                            arg += u'%';
                        ++i; // other field codes inside an argument are dropped
                    } else {
                        arg += t.at(i);
                    }
                }
                args << arg;
            }
        }
        // When no token is a file code, the paths go at the end: "viewer --new" becomes viewer,
        // --new, /x.
        if (!takesFiles)
            args += onePaths;
        return args;
    };
    QList<QStringList> lines;
    if (perFile) {
        for (qsizetype i = 0; i < paths.size(); ++i)
            lines << expand({paths.at(i)}, {uris.at(i)});
    } else {
        lines << expand(paths, uris);
    }
    return lines;
}

} // namespace folby
