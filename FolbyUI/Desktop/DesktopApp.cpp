#include "FolbyUI/Desktop/DesktopApp.h"

#include "FolbyPlatform/ThreadPools.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QMimeDatabase>
#include <QMutex>
#include <QSet>
#include <QStandardPaths>
#include <QTextStream>

#include <algorithm>
#include <memory>

namespace folby {

namespace {

struct Entry
{
    DesktopApp app;
    QStringList mimeTypes;
};

// Everything the associations need, read once: the entries and the mimeapps.list groups.
struct Catalogue
{
    QHash<QString, Entry> entries; // id -> entry
    QList<QHash<QString, QString>> defaults;
    QList<QHash<QString, QString>> added;
    QList<QHash<QString, QString>> removed;
};

QMutex g_mutex;
QStringList g_folders;
std::shared_ptr<const Catalogue> g_catalogue;

QStringList applicationFolders()
{
    QMutexLocker lock(&g_mutex);
    if (!g_folders.isEmpty())
        return g_folders;
    return QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
}

// One group of a key file, key to value (the first of a repeated key wins).
QHash<QString, QString> readGroup(const QString &path, const QString &group)
{
    QHash<QString, QString> values;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text) || file.size() > 256 * 1024)
        return values;
    QTextStream in(&file);
    const QString header = u'[' + group + u']';
    bool inGroup = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            inGroup = line == header;
            continue;
        }
        if (!inGroup)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        if (!values.contains(key))
            values.insert(key, line.mid(eq + 1).trimmed());
    }
    return values;
}

QStringList listValue(const QString &value)
{
    return value.split(u';', Qt::SkipEmptyParts);
}

std::shared_ptr<const Catalogue> load()
{
    auto catalogue = std::make_shared<Catalogue>();
    const QStringList folders = applicationFolders();
    for (const QString &folder : folders) {
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString id = QDir(folder).relativeFilePath(path).replace(u'/', u'-');
            if (catalogue->entries.contains(id))
                continue; // the first folder wins (user entries before system ones)
            const QHash<QString, QString> e = readGroup(path, QStringLiteral("Desktop Entry"));
            // NoDisplay entries stay: they exist to open types without a menu entry.
            if (e.value(QStringLiteral("Type")) != u"Application" || e.value(QStringLiteral("Exec")).isEmpty()
                || e.value(QStringLiteral("Hidden")) == u"true")
                continue;
            const DesktopApp app {id, e.value(QStringLiteral("Name"), id), e.value(QStringLiteral("Icon")),
                e.value(QStringLiteral("Exec")), path};
            catalogue->entries.insert(id, Entry {app, listValue(e.value(QStringLiteral("MimeType")))});
        }
    }
    QStringList lists;
    for (const QString &dir : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation))
        lists << dir + QStringLiteral("/mimeapps.list");
    for (const QString &dir : folders)
        lists << dir + QStringLiteral("/mimeapps.list");
    for (const QString &list : std::as_const(lists)) {
        catalogue->defaults << readGroup(list, QStringLiteral("Default Applications"));
        catalogue->added << readGroup(list, QStringLiteral("Added Associations"));
        catalogue->removed << readGroup(list, QStringLiteral("Removed Associations"));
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
    auto loaded = load();
    QMutexLocker lock(&g_mutex);
    if (!g_catalogue)
        g_catalogue = loaded;
    return g_catalogue;
}

} // namespace

void DesktopApp::setSearchFolders(const QStringList &folders)
{
    QMutexLocker lock(&g_mutex);
    g_folders = folders;
    g_catalogue.reset();
}

QFuture<QList<DesktopApp>> DesktopApp::forFile(const QString &path, int limit)
{
    return ThreadPools::runUserInitiated([path, limit] {
        static const QMimeDatabase mimes;
        return forMimeType(mimes.mimeTypeForFile(path, QMimeDatabase::MatchExtension).name(), limit);
    });
}

QList<DesktopApp> DesktopApp::forMimeType(const QString &mimeType, int limit)
{
    static const QMimeDatabase mimes;
    const QMimeType type = mimes.mimeTypeForName(mimeType);
    QStringList types {mimeType};
    if (type.isValid())
        types += type.allAncestors();
    const std::shared_ptr<const Catalogue> all = catalogue();

    QStringList ordered;
    QSet<QString> removed;
    for (const auto *groups : {&all->defaults, &all->added})
        for (const auto &values : *groups)
            for (const QString &t : std::as_const(types))
                for (const QString &id : listValue(values.value(t)))
                    if (!ordered.contains(id))
                        ordered << id;
    for (const auto &values : all->removed)
        for (const QString &t : std::as_const(types))
            for (const QString &id : listValue(values.value(t)))
                removed.insert(id);

    QList<DesktopApp> result;
    QSet<QString> seen;
    for (const QString &id : std::as_const(ordered)) {
        if (seen.contains(id) || removed.contains(id))
            continue;
        seen.insert(id);
        const auto it = all->entries.constFind(id);
        if (it != all->entries.constEnd())
            result.append(it->app);
    }
    // Every other entry that names the type, by name.
    QList<DesktopApp> others;
    for (auto it = all->entries.cbegin(); it != all->entries.cend(); ++it) {
        if (seen.contains(it.key()) || removed.contains(it.key()))
            continue;
        if (std::any_of(types.cbegin(), types.cend(), [&](const QString &t) { return it->mimeTypes.contains(t); }))
            others.append(it->app);
    }
    std::sort(others.begin(), others.end(), [](const DesktopApp &a, const DesktopApp &b) {
        return QString::localeAwareCompare(a.name, b.name) < 0;
    });
    result += others;
    if (result.size() > limit)
        result.resize(std::max(limit, 0));
    return result;
}

QStringList DesktopApp::splitExec(const QString &exec)
{
    QStringList args;
    QString current;
    bool quoted = false;
    bool any = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (quoted) {
            // Inside quotes a backslash escapes only ", `, $ and itself.
            if (c == u'\\' && i + 1 < exec.size()) {
                const QChar next = exec.at(i + 1);
                if (next == u'"' || next == u'`' || next == u'$' || next == u'\\') {
                    current += next;
                    ++i;
                    continue;
                }
            }
            if (c == u'"')
                quoted = false;
            else
                current += c;
        } else if (c == u'"') {
            quoted = true;
            any = true;
        } else if (c == u' ' || c == u'\t') {
            if (any || !current.isEmpty())
                args << current;
            current.clear();
            any = false;
        } else {
            current += c;
            any = true;
        }
    }
    if (quoted)
        return {};
    if (any || !current.isEmpty())
        args << current;
    return args;
}

QList<QStringList> DesktopApp::commandLines(const QString &exec, const QList<QUrl> &files,
    const QString &name, const QString &icon, const QString &entryPath)
{
    const QStringList tokens = splitExec(exec);
    if (tokens.isEmpty())
        return {};
    QStringList paths, uris;
    for (const QUrl &url : files) {
        paths << (url.isLocalFile() ? url.toLocalFile() : url.toString());
        uris << url.toString(QUrl::FullyEncoded);
    }
    bool single = false, list = false;
    for (const QString &t : tokens) {
        single = single || t == u"%f" || t == u"%u";
        list = list || t == u"%F" || t == u"%U";
    }
    const auto expand = [&](const QStringList &onePaths, const QStringList &oneUris) {
        QStringList args;
        for (const QString &t : tokens) {
            if (t == u"%f" || t == u"%F") {
                args += onePaths;
            } else if (t == u"%u" || t == u"%U") {
                args += oneUris;
            } else if (t == u"%i") {
                if (!icon.isEmpty())
                    args << QStringLiteral("--icon") << icon;
            } else {
                // Field codes inside an argument; deprecated ones vanish, and so does an
                // argument made of them alone.
                QString arg;
                for (qsizetype i = 0; i < t.size(); ++i) {
                    if (t.at(i) == u'%' && i + 1 < t.size()) {
                        const QChar code = t.at(++i);
                        if (code == u'%')
                            arg += u'%';
                        else if (code == u'c')
                            arg += name;
                        else if (code == u'k')
                            arg += entryPath;
                        continue;
                    }
                    arg += t.at(i);
                }
                if (!arg.isEmpty() || t.isEmpty())
                    args << arg;
            }
        }
        if (!single && !list)
            args += onePaths;
        return args;
    };
    QList<QStringList> lines;
    if (single && !list && paths.size() > 1) {
        for (qsizetype i = 0; i < paths.size(); ++i)
            lines << expand({paths.at(i)}, {uris.at(i)});
    } else {
        lines << expand(paths, uris);
    }
    return lines;
}

} // namespace folby
