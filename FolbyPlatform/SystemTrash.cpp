#include "FolbyPlatform/SystemTrash.h"

#include "FolbyPlatform/FileMover.h"
#include "FolbyPlatform/FsError.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

namespace folby {

namespace {

QString parentOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QString lastComponent(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

std::optional<struct stat> lstatOf(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return st;
}

// The device of `path`, or of its nearest existing ancestor.
dev_t deviceOfNearest(QString path)
{
    for (;;) {
        struct stat st;
        if (::stat(QFile::encodeName(path).constData(), &st) == 0)
            return st.st_dev;
        if (path == QLatin1String("/"))
            return 0;
        path = parentOf(path);
    }
}

// The top folder of the mount that holds `realFolder` (a resolved folder path).
QString mountTop(const QString &realFolder, dev_t device)
{
    QString current = realFolder;
    while (current != QLatin1String("/")) {
        const QString up = parentOf(current);
        struct stat st;
        if (::stat(QFile::encodeName(up).constData(), &st) != 0 || st.st_dev != device)
            break;
        current = up;
    }
    return current;
}

bool makePrivateDir(const QString &path)
{
    if (::mkdir(QFile::encodeName(path).constData(), 0700) == 0)
        return true;
    if (errno != EEXIST)
        return false;
    const auto st = lstatOf(path);
    return st && S_ISDIR(st->st_mode);
}

// Prepares "files" and "info" inside a trash folder.
bool prepareTrash(const QString &trashDir)
{
    return makePrivateDir(trashDir) && makePrivateDir(trashDir + QStringLiteral("/files"))
        && makePrivateDir(trashDir + QStringLiteral("/info"));
}

// The trash at the top of a mount other than the home one: $topdir/.Trash/$uid when
// an administrator made $topdir/.Trash (a real folder with the sticky bit), else
// $topdir/.Trash-$uid, which must be a real folder of ours. Empty when neither works.
QString topDirTrash(const QString &topDir)
{
    const QString uid = QString::number(::getuid());
    const QString shared = topDir + QStringLiteral("/.Trash");
    if (const auto st = lstatOf(shared); st && S_ISDIR(st->st_mode) && (st->st_mode & S_ISVTX)) {
        const QString mine = shared + QLatin1Char('/') + uid;
        if (prepareTrash(mine)) {
            const auto own = lstatOf(mine);
            if (own && S_ISDIR(own->st_mode) && own->st_uid == ::getuid())
                return mine;
        }
    }
    const QString own = topDir + QStringLiteral("/.Trash-") + uid;
    if (!makePrivateDir(own))
        return {};
    const auto st = lstatOf(own);
    if (!st || !S_ISDIR(st->st_mode) || st->st_uid != ::getuid())
        return {};
    if (!prepareTrash(own))
        return {};
    return own;
}

// Writes "info/NAME.trashinfo" under a name that is free in both "info" and
// "files", and returns NAME. The record is synced before it is used.
QString reserveName(const QString &trashDir, const QString &name, const QByteArray &recordedPath)
{
    const QByteArray content = QByteArrayLiteral("[Trash Info]\nPath=") + recordedPath
        + QByteArrayLiteral("\nDeletionDate=")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")).toLatin1()
        + '\n';
    for (int k = 0; k < 1000000; ++k) {
        const QString candidate = lastComponent(
            FileMover::candidate(QStringLiteral("/") + name, k, FileMover::Naming::Numbered));
        const QByteArray infoPath
            = QFile::encodeName(trashDir + QStringLiteral("/info/") + candidate + QStringLiteral(".trashinfo"));
        const int fd = ::open(infoPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            throw FsError::fromErrno(errno);
        }
        if (FileMover::exists(trashDir + QStringLiteral("/files/") + candidate)) {
            // A stray item without a record: leave it and take the next name.
            ::close(fd);
            ::unlink(infoPath.constData());
            continue;
        }
        qsizetype written = 0;
        int err = 0;
        while (written < content.size()) {
            const ssize_t n = ::write(fd, content.constData() + written, size_t(content.size() - written));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                err = errno;
                break;
            }
            written += n;
        }
        if (err == 0 && ::fsync(fd) != 0)
            err = errno;
        ::close(fd);
        if (err != 0) {
            ::unlink(infoPath.constData());
            throw FsError::fromErrno(err);
        }
        return candidate;
    }
    throw FsError::fromErrno(EEXIST);
}

// Records and moves the item into one trash folder; returns its new path.
QString trashInto(const QString &trashDir, const QString &itemPath, const QByteArray &recordedPath)
{
    const QString name = reserveName(trashDir, lastComponent(itemPath), recordedPath);
    const QString target = trashDir + QStringLiteral("/files/") + name;
    try {
        FileMover::move(itemPath, target);
    } catch (...) {
        QFile::remove(trashDir + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo"));
        throw;
    }
    return target;
}

QByteArray encodedPath(const QString &path)
{
    return QFile::encodeName(path).toPercentEncoding("/");
}

} // namespace

QString SystemTrash::homeTrash()
{
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty() || !dataHome.startsWith(QLatin1Char('/')))
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(dataHome) + QStringLiteral("/Trash");
}

QString SystemTrash::trash(const QString &givenPath)
{
    const QString path = QDir::cleanPath(givenPath);
    const auto st = lstatOf(path);
    if (!st)
        throw FsError::fromErrno(errno);

    // Resolve the folder (not the item: a symbolic link is trashed as a link).
    char resolved[PATH_MAX];
    if (!::realpath(QFile::encodeName(parentOf(path)).constData(), resolved))
        throw FsError::fromErrno(errno);
    const QString realFolder = QFile::decodeName(resolved);
    const QString realPath
        = (realFolder == QLatin1String("/") ? QString() : realFolder) + QLatin1Char('/') + lastComponent(path);

    const QString home = homeTrash();
    if (realPath == home || realPath.startsWith(home + QLatin1Char('/')))
        throw Error(QStringLiteral("It's already in the Trash."));

    int firstError = 0;
    if (deviceOfNearest(home) != st->st_dev) {
        // Another mount: its own trash keeps the path relative to the mount's top,
        // so the record stays right when the volume is mounted elsewhere.
        const QString top = mountTop(realFolder, st->st_dev);
        const QString trashDir = topDirTrash(top);
        if (!trashDir.isEmpty()) {
            const QString relative = top == QLatin1String("/") ? realPath.mid(1) : realPath.mid(top.size() + 1);
            try {
                return trashInto(trashDir, path, encodedPath(relative));
            } catch (const FsError &e) {
                firstError = e.code();
            }
        }
    }
    // The data folder itself may be missing on a fresh account.
    QDir().mkpath(parentOf(home));
    if (!prepareTrash(home)) {
        const int err = firstError ? firstError : errno;
        throw FsError(err, QStringLiteral("The Trash can't take it: %1").arg(FsError::textFor(err)));
    }
    return trashInto(home, path, encodedPath(realPath));
}

QString SystemTrash::originalPath(const QString &trashedPath)
{
    const QString filesDir = parentOf(trashedPath);
    if (lastComponent(filesDir) != QLatin1String("files"))
        return {};
    const QString trashDir = parentOf(filesDir);
    QFile info(trashDir + QStringLiteral("/info/") + lastComponent(trashedPath) + QStringLiteral(".trashinfo"));
    if (!info.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> lines = info.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (!line.startsWith("Path="))
            continue;
        const QString recorded = QFile::decodeName(QByteArray::fromPercentEncoding(line.mid(5)));
        if (recorded.startsWith(QLatin1Char('/')))
            return recorded;
        // Relative to the top of the mount that holds the trash.
        QString top;
        if (lastComponent(trashDir).startsWith(QLatin1String(".Trash-")))
            top = parentOf(trashDir);
        else
            top = parentOf(parentOf(trashDir));
        return top == QLatin1String("/") ? QLatin1Char('/') + recorded : top + QLatin1Char('/') + recorded;
    }
    return {};
}

void SystemTrash::dropOrphanRecords(const QString &itemPath)
{
    const QString path = QDir::cleanPath(itemPath);
    QStringList names{path};
    QStringList trashDirs{homeTrash()};
    char resolved[PATH_MAX];
    if (::realpath(QFile::encodeName(parentOf(path)).constData(), resolved)) {
        const QString realFolder = QFile::decodeName(resolved);
        names.append((realFolder == QLatin1String("/") ? QString() : realFolder) + QLatin1Char('/')
                     + lastComponent(path));
        struct stat st;
        if (::stat(resolved, &st) == 0) {
            const QString top = mountTop(realFolder, st.st_dev);
            const QString uid = QString::number(::getuid());
            const QString prefix = top == QLatin1String("/") ? QString() : top;
            trashDirs.append(prefix + QStringLiteral("/.Trash/") + uid);
            trashDirs.append(prefix + QStringLiteral("/.Trash-") + uid);
        }
    }
    trashDirs.removeDuplicates();
    for (const QString &trashDir : std::as_const(trashDirs)) {
        const QString infoDir = trashDir + QStringLiteral("/info");
        const QStringList records
            = QDir(infoDir).entryList({QStringLiteral("*.trashinfo")}, QDir::Files | QDir::Hidden | QDir::System);
        for (const QString &record : records) {
            const QString item = trashDir + QStringLiteral("/files/") + record.chopped(10);
            if (FileMover::exists(item))
                continue;
            if (names.contains(SystemTrash::originalPath(item)))
                ::unlink(QFile::encodeName(infoDir + QLatin1Char('/') + record).constData());
        }
    }
}

void SystemTrash::forget(const QString &trashedPath)
{
    const QString filesDir = parentOf(trashedPath);
    if (lastComponent(filesDir) != QLatin1String("files"))
        return;
    const QString info = parentOf(filesDir) + QStringLiteral("/info/") + lastComponent(trashedPath)
        + QStringLiteral(".trashinfo");
    ::unlink(QFile::encodeName(info).constData());
}

} // namespace folby
