/*
 * Finds where the user's standard folders lie. current() settles the home folder and the user-dirs
 * file, readUserDirs() turns that file into a map from XDG variable name to path, and under()
 * gives each table row its mapped path, or its key under the home folder when the map has none.
 * The file is read again on each call; just the key list is cached. Nothing here checks that a
 * folder exists.
 */
#include "FolbyUI/Onboarding/StandardFolders.h"

#include "FolbyCore/DataDirectory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStandardPaths>

namespace folby {

namespace {

struct Entry
{
    const char16_t *key;
    const char16_t *xdg;
    const char16_t *symbol;
};

// The row order is the order of keys() and under(). The key also serves as the fallback folder
// name.
const Entry kEntries[] = {
    { u"Desktop", u"XDG_DESKTOP_DIR", u"menubar.dock.rectangle" },
    { u"Documents", u"XDG_DOCUMENTS_DIR", u"doc" },
    { u"Downloads", u"XDG_DOWNLOAD_DIR", u"arrow.down.to.line" },
    { u"Pictures", u"XDG_PICTURES_DIR", u"photo.on.rectangle" },
    { u"Videos", u"XDG_VIDEOS_DIR", u"film" },
    { u"Music", u"XDG_MUSIC_DIR", u"music.note.list" },
};

// XDG_…_DIR="$HOME/…" or an absolute path, one per line; "#" starts a comment.
QHash<QString, QString> readUserDirs(const QString &file, const QString &home)
{
    QHash<QString, QString> dirs;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return dirs;
    // The greedy group runs to the last quote of the line, so escaped quotes inside the value stay
    // in it for the step below. A comment line can't match, as it doesn't begin with XDG_.
    static const QRegularExpression line(
        QStringLiteral(R"re(^\s*(XDG_[A-Z]+_DIR)\s*=\s*"(.*)"\s*$)re"));
    while (!f.atEnd()) {
        const QString text = QString::fromUtf8(f.readLine()).trimmed();
        const QRegularExpressionMatch m = line.match(text);
        if (!m.hasMatch())
            continue;
        QString value = m.captured(2);
        value.replace(QStringLiteral("\\\""), QStringLiteral("\""));
        // "$HOME" is five characters long: with home /home/a, "$HOME/Bilder" becomes /home/a plus
        // "/Bilder". A relative path is skipped.
        if (value.startsWith(QStringLiteral("$HOME")))
            value = home + value.mid(5);
        else if (!value.startsWith(u'/'))
            continue;
        // Cleaning drops a trailing slash, so "$HOME/" also compares equal to the home folder
        // below.
        value = QDir::cleanPath(value);
        // A folder set to the home folder itself is switched off: keep the usual name.
        if (value == QDir::cleanPath(home))
            continue;
        // A later line for the same variable replaces the earlier one.
        dirs.insert(m.captured(1), value);
    }
    return dirs;
}

} // namespace

// This is the part after the last slash, so a path that ends in a slash would give an empty title.
QString StandardFolder::title() const { return QFileInfo(path).fileName(); }

const QStringList &StandardFolders::keys()
{
    static const QStringList keys = [] {
        QStringList k;
        for (const Entry &e : kEntries)
            k << QString::fromUtf16(e.key);
        return k;
    }();
    return keys;
}

QList<StandardFolder> StandardFolders::under(const QString &home, const QString &userDirsFile)
{
    const QHash<QString, QString> dirs = readUserDirs(userDirsFile, home);
    QList<StandardFolder> folders;
    for (const Entry &e : kEntries) {
        const QString key = QString::fromUtf16(e.key);
        folders << StandardFolder { key, QString::fromUtf16(e.symbol),
            dirs.value(QString::fromUtf16(e.xdg), home + u'/' + key) };
    }
    return folders;
}

QList<StandardFolder> StandardFolders::current()
{
    const QString home = DataDirectory::home();
    QString config;
    // A scratch run with its own home ignores XDG_CONFIG_HOME, which would lead to the config of
    // the user's real session.
    if (DataDirectory::isScratch() && !qEnvironmentVariableIsEmpty("FOLBY_HOME")) {
        config = home + QStringLiteral("/.config");
    } else {
        config = qEnvironmentVariable("XDG_CONFIG_HOME");
        if (config.isEmpty() || !QDir::isAbsolutePath(config))
            config = home + QStringLiteral("/.config");
    }
    return under(home, config + QStringLiteral("/user-dirs.dirs"));
}

} // namespace folby
