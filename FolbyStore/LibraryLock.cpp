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
    return LibraryLock::lockPath(DataDirectory::realPath(info.absolutePath()) + QLatin1Char('/') + info.fileName());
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

int openLockFile(const QString &path)
{
    return ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

} // namespace

LibraryLock::LibraryLock(QString path, int fd)
    : m_path(std::move(path))
    , m_fd(fd)
{
}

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
    const QByteArray digest = QCryptographicHash::hash(QFile::encodeName(DataDirectory::realPath(dataDirectory)),
                                                       QCryptographicHash::Sha256)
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
    const int fd = openLockFile(path);
    if (fd < 0) {
        // A folder nobody can write to holds no library anyone works on; opening the
        // database there says what is wrong.
        qCWarning(lcStore) << "library lock: can't open" << path << ":" << std::strerror(errno);
        return nullptr;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        const QString holder = holderOf(fd);
        ::close(fd);
        if (err == EWOULDBLOCK) {
            qCInfo(lcStore) << "library lock:" << path << "is held by process" << holder;
            throw Error(holder.isEmpty()
                            ? QStringLiteral("Another Folby is using this library.")
                            : QStringLiteral("Another Folby (process %1) is using this library.").arg(holder));
        }
        qCWarning(lcStore) << "library lock: can't lock" << path << ":" << std::strerror(err);
        throw Error(QStringLiteral("The library's lock file can't be used: %1").arg(QString::fromLocal8Bit(std::strerror(err))));
    }
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.constData(), size_t(pid.size()), 0) != pid.size())
        qCWarning(lcStore) << "library lock: can't note the process in" << path << ":" << std::strerror(errno);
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
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false; // nobody ever locked it
    const bool heldElsewhere = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd); // lets a shared lock taken here go
    return heldElsewhere;
}

} // namespace folby
