#include "FolbyStore/LibraryLock.h"

#include "FolbyCore/DataDirectory.h"
#include "FolbyCore/Error.h"
#include "FolbyCore/Logging.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace folby {

namespace {

// The locks this process holds, by lock file.
struct Held
{
    QMutex mutex;
    QHash<QString, std::weak_ptr<LibraryLock>> locks;
};

Held &held()
{
    static Held instance;
    return instance;
}

QString canonicalLockPath(const QString &databasePath)
{
    const QFileInfo info(databasePath);
    return LibraryLock::lockPath(
        DataDirectory::realPath(info.absolutePath()) + QLatin1Char('/') + info.fileName());
}

// The process that wrote its id into the lock file, for the message.
QString holderOf(int fd)
{
    char buffer[32] = {};
    const ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
    const QByteArray text = n > 0 ? QByteArray(buffer, int(n)).trimmed() : QByteArray();
    bool ok = false;
    const qint64 pid = text.toLongLong(&ok);
    return ok && pid > 0 ? QString::number(pid) : QString();
}

// The text for a lock file that is something else than a plain file (a folder, a link).
QString notAPlainFile(const QString &path)
{
    return QStringLiteral(
        "The library's lock file “%1” isn't a plain file, so Folby can't tell whether "
        "another Folby is using this library. Remove it and start Folby again.")
        .arg(path);
}

// Opens (making it when missing) the lock file: never through a link, never a folder,
// a pipe or a device. Throws folby::Error with a text for the user when it can't.
int openLockFile(const QString &path)
{
    // Non-blocking: a pipe put in its place must not hang the open.
    const int fd = ::open(QFile::encodeName(path).constData(),
        O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
    if (fd < 0) {
        const int err = errno;
        qCWarning(lcStore) << "library lock: can't open" << path << ":" << std::strerror(err);
        if (err == ELOOP || err == EISDIR || err == ENXIO)
            throw Error(notAPlainFile(path));
        throw Error(QStringLiteral("The library's lock file can't be used: %1")
                        .arg(QString::fromLocal8Bit(std::strerror(err))));
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        qCWarning(lcStore) << "library lock:" << path << "isn't a plain file";
        ::close(fd);
        throw Error(notAPlainFile(path));
    }
    return fd;
}

} // namespace

LibraryLock::LibraryLock(QString path, int fd)
    : m_path(std::move(path))
    , m_fd(fd)
{ }

LibraryLock::~LibraryLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // lets the lock go
}

QString LibraryLock::lockPath(const QString &databasePath)
{
    return databasePath + QStringLiteral(".lock");
}

QString LibraryLock::socketName(const QString &dataDirectory)
{
    const QByteArray digest = QCryptographicHash::hash(
        QFile::encodeName(DataDirectory::realPath(dataDirectory)), QCryptographicHash::Sha256)
                                  .toHex()
                                  .left(16);
    return QStringLiteral("folby-%1-%2").arg(::getuid()).arg(QString::fromLatin1(digest));
}

std::shared_ptr<LibraryLock> LibraryLock::acquire(const QString &databasePath)
{
    const QString path = canonicalLockPath(databasePath);
    QMutexLocker locker(&held().mutex);
    if (std::shared_ptr<LibraryLock> mine = held().locks.value(path).lock())
        return mine;
    // Without its lock a library is not opened: two processes would work on it at once.
    const int fd = openLockFile(path);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        const QString holder = holderOf(fd);
        ::close(fd);
        if (err == EWOULDBLOCK) {
            qCInfo(lcStore) << "library lock:" << path << "is held by process" << holder;
            throw Error(holder.isEmpty()
                    ? QStringLiteral("Another Folby is using this library.")
                    : QStringLiteral("Another Folby (process %1) is using this library.")
                          .arg(holder));
        }
        qCWarning(lcStore) << "library lock: can't lock" << path << ":" << std::strerror(err);
        throw Error(QStringLiteral("The library's lock file can't be used: %1")
                        .arg(QString::fromLocal8Bit(std::strerror(err))));
    }
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(fd, 0) != 0
        || ::pwrite(fd, pid.constData(), size_t(pid.size()), 0) != pid.size())
        qCWarning(lcStore) << "library lock: can't note the process in" << path << ":"
                           << std::strerror(errno);
    std::shared_ptr<LibraryLock> lock(new LibraryLock(path, fd));
    held().locks.insert(path, lock);
    return lock;
}

bool LibraryLock::isHeldElsewhere(const QString &databasePath)
{
    const QString path = canonicalLockPath(databasePath);
    QMutexLocker locker(&held().mutex);
    if (held().locks.value(path).lock())
        return false;
    const int fd = ::open(QFile::encodeName(path).constData(),
        O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false; // nobody ever locked it
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false; // not a lock anyone holds: taking it says what is wrong
    }
    const bool heldElsewhere = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd); // lets a shared lock taken here go
    return heldElsewhere;
}

} // namespace folby
