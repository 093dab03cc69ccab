#include "FolbyCore/DataDirectory.h"

#include "FolbyCore/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace folby {

static QString joined(const QString &folder, const QString &component)
{
    if (folder.endsWith(u'/'))
        return folder + component;
    return folder + u'/' + component;
}

static QString withoutTrailingSlashes(QString path)
{
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

QString DataDirectory::bundleID() { return u"app.folby.Folby"_s; }

QString DataDirectory::root()
{
    const QString custom = qEnvironmentVariable("FOLBY_DATA_DIR");
    if (!custom.isEmpty()) {
        if (custom.startsWith(u'/'))
            return withoutTrailingSlashes(custom);
        return withoutTrailingSlashes(joined(QDir::currentPath(), custom));
    }
    // The XDG base directory rules: an unset, empty or relative value is ignored.
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (!dataHome.startsWith(u'/'))
        dataHome = QDir::homePath() + u"/.local/share"_s;
    return joined(withoutTrailingSlashes(dataHome), bundleID());
}

QString DataDirectory::database() { return joined(root(), u"Folby.sqlite"_s); }

QString DataDirectory::thumbnails()
{
    // Thumbnails can be thrown away and made again: they live in the user's cache, apart
    // from the index. A scratch library keeps its own beside it, so nothing of a test run
    // reaches the user's folders.
    if (!qEnvironmentVariable("FOLBY_DATA_DIR").isEmpty())
        return joined(root(), u"Thumbs"_s);
    QString cacheHome = qEnvironmentVariable("XDG_CACHE_HOME");
    if (!cacheHome.startsWith(u'/'))
        cacheHome = QDir::homePath() + u"/.cache"_s;
    return joined(joined(withoutTrailingSlashes(cacheHome), bundleID()), u"Thumbs"_s);
}

bool DataDirectory::isScratch() { return qEnvironmentVariableIsSet("FOLBY_DATA_DIR"); }

QString DataDirectory::home()
{
    if (isScratch()) {
        const QString custom = qEnvironmentVariable("FOLBY_HOME");
        if (!custom.isEmpty())
            return realPath(custom);
    }
    return QDir::homePath();
}

QString DataDirectory::realPath(const QString &path)
{
    if (path.isEmpty())
        return path;
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

// Creates the folder and its missing parents: parents with the default mode, the
// folder itself 0700. An existing folder is left as it is.
static void makeFolder(const QString &path)
{
    const QString absolute = QDir::isAbsolutePath(path) ? path : joined(QDir::currentPath(), path);
    const QStringList parts = absolute.split(u'/', Qt::SkipEmptyParts);
    QString current;
    for (int i = 0; i < parts.size(); ++i) {
        current += u'/' + parts.at(i);
        const QByteArray native = QFile::encodeName(current);
        struct stat st;
        if (::stat(native.constData(), &st) == 0) {
            if (S_ISDIR(st.st_mode))
                continue;
            throw Error(u"Couldn't create the folder “%1”: %2"_s.arg(
                path, QString::fromLocal8Bit(std::strerror(ENOTDIR))));
        }
        const bool last = i == parts.size() - 1;
        if (::mkdir(native.constData(), last ? 0700 : 0777) != 0 && errno != EEXIST) {
            throw Error(u"Couldn't create the folder “%1”: %2"_s.arg(
                path, QString::fromLocal8Bit(std::strerror(errno))));
        }
    }
}

void DataDirectory::ensure()
{
    makeFolder(root());
    makeFolder(thumbnails());
}

} // namespace folby
