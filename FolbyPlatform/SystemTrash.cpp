#include "FolbyPlatform/SystemTrash.h"
#include "FolbyCore/Clock.h"

#include "FolbyCore/Logging.h"
#include "FolbyCore/PathText.h"
#include "FolbyPlatform/FileMover.h"
#include "FolbyPlatform/FsError.h"
#include "FolbyPlatform/MoveObserver.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QSet>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <thread>
#include <vector>

namespace folby {

namespace {

constexpr int kMaxNameBytes = 255;
const QLatin1String kInfoSuffix(".trashinfo");

QString parentOf(const QString &path) { return PathText::deletingLastComponent(path); }

QString lastComponent(const QString &path) { return PathText::lastComponent(path); }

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
        if (path == QLatin1String("/") || path.isEmpty())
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

QString sharedTrashOf(const QString &topDir)
{
    return (topDir == QLatin1String("/") ? QString() : topDir) + QStringLiteral("/.Trash/")
        + QString::number(::getuid());
}

QString ownTrashOf(const QString &topDir)
{
    return (topDir == QLatin1String("/") ? QString() : topDir) + QStringLiteral("/.Trash-")
        + QString::number(::getuid());
}

// The trash at the top of a mount other than the home one: $topdir/.Trash/$uid when
// an administrator made $topdir/.Trash (a real folder with the sticky bit), else
// $topdir/.Trash-$uid, which must be a real folder of ours. Empty when neither works.
QString topDirTrash(const QString &topDir)
{
    const QString shared = parentOf(sharedTrashOf(topDir));
    if (const auto st = lstatOf(shared); st && S_ISDIR(st->st_mode) && (st->st_mode & S_ISVTX)) {
        const QString mine = sharedTrashOf(topDir);
        if (prepareTrash(mine)) {
            const auto own = lstatOf(mine);
            if (own && S_ISDIR(own->st_mode) && own->st_uid == ::getuid())
                return mine;
        }
    }
    const QString own = ownTrashOf(topDir);
    if (!makePrivateDir(own))
        return {};
    const auto st = lstatOf(own);
    if (!st || !S_ISDIR(st->st_mode) || st->st_uid != ::getuid())
        return {};
    if (!prepareTrash(own))
        return {};
    return own;
}

// Where the next search for a free name of an item starts, per trash and name, so
// that many items of one name find their place without trying every taken one.
struct SlotHints
{
    QMutex mutex;
    QHash<QString, int> next;
};

SlotHints &slotHints()
{
    static SlotHints hints;
    return hints;
}

void writeAll(int fd, const QByteArray &content)
{
    qsizetype written = 0;
    while (written < content.size()) {
        const ssize_t n
            = ::write(fd, content.constData() + written, size_t(content.size() - written));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw FsError::fromErrno(errno);
        }
        written += n;
    }
}

// The record of an item whose original path is `recordedPath` (percent-encoded),
// trashed now.
QByteArray recordOf(const QByteArray &recordedPath)
{
    return QByteArrayLiteral("[Trash Info]\nPath=") + recordedPath
        + QByteArrayLiteral("\nDeletionDate=")
        + Clock::now().toLocalTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")).toLatin1()
        + '\n';
}

QString recordDigest(const QByteArray &content)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(content, QCryptographicHash::Sha1).toHex().left(16));
}

// Finds a NAME free in both "info" and "files" of a trash and claims it with
// `claim(recordName)`, which answers 0 when "info/NAME.trashinfo" is now ours, EEXIST
// when that name is taken, or another errno to give up with. Returns NAME.
template <typename Claim>
QString claimSlot(
    const FileMover::Folder &files, const QString &trashDir, const QString &name, Claim claim)
{
    const QString hintKey = trashDir + QChar(0) + name;
    int start = 0;
    {
        QMutexLocker lock(&slotHints().mutex);
        start = slotHints().next.value(hintKey, 0);
    }
    for (int tries = 0; tries < 1000000; ++tries) {
        // The plain name first; once it is taken, go on from where the last search
        // for this name ended.
        const int k = tries == 0 ? 0 : qMax(start, 1) + tries - 1;
        const QString candidate = SystemTrash::slotName(name, k);
        const QByteArray candidateBytes = QFile::encodeName(candidate);
        struct stat st;
        if (::fstatat(files.fd(), candidateBytes.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            continue; // a stray item without a record: leave it and take the next name
        const int err = claim(candidateBytes + QFile::encodeName(kInfoSuffix));
        if (err == 0) {
            if (k > 0) {
                QMutexLocker lock(&slotHints().mutex);
                slotHints().next.insert(hintKey, k + 1);
            }
            return candidate;
        }
        if (err != EEXIST)
            throw FsError::fromErrno(err);
    }
    throw FsError::fromErrno(EEXIST);
}

// Writes the record complete under a partial name in "info", syncs it, then claims
// "info/NAME.trashinfo" for a NAME free in both "info" and "files" with a
// no-replace rename. Returns NAME.
QString reserveName(const FileMover::Folder &info, const FileMover::Folder &files,
    const QString &trashDir, const QString &name, const QByteArray &recordedPath)
{
    const QByteArray content = recordOf(recordedPath);
    const QByteArray partial = QFile::encodeName(FileMover::partialName());
    {
        const int fd = ::openat(info.fd(), partial.constData(),
            O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            throw FsError::fromErrno(errno);
        try {
            writeAll(fd, content);
            if (::fsync(fd) != 0)
                throw FsError::fromErrno(errno);
        } catch (...) {
            ::close(fd);
            ::unlinkat(info.fd(), partial.constData(), 0);
            throw;
        }
        ::close(fd);
    }
    try {
        return claimSlot(files, trashDir, name, [&](const QByteArray &record) {
            return ::renameat2(info.fd(), partial.constData(), info.fd(), record.constData(),
                       RENAME_NOREPLACE)
                    == 0
                ? 0
                : errno;
        });
    } catch (...) {
        ::unlinkat(info.fd(), partial.constData(), 0);
        throw;
    }
}

// For an item of a batch: claims "info/NAME.trashinfo" by creating it (exclusively,
// without following a link) for a NAME free in both "info" and "files", and writes the
// record into it, unsynced (the batch syncs its records together before any item
// moves). A record cut short by a crash names no item that moved, and recovery drops
// it. Returns NAME; `digest` receives the record's digest, as stamp() reads it.
QString createRecord(const FileMover::Folder &info, const FileMover::Folder &files,
    const QString &trashDir, const QString &name, const QByteArray &recordedPath, QString *digest)
{
    const QByteArray content = recordOf(recordedPath);
    int fd = -1;
    QByteArray created;
    const QString slot = claimSlot(files, trashDir, name, [&](const QByteArray &record) {
        fd = ::openat(info.fd(), record.constData(),
            O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return errno;
        created = record;
        return 0;
    });
    try {
        writeAll(fd, content);
    } catch (...) {
        ::close(fd);
        ::unlinkat(info.fd(), created.constData(), 0);
        throw;
    }
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlinkat(info.fd(), created.constData(), 0);
        throw FsError::fromErrno(err);
    }
    *digest = recordDigest(content);
    return slot;
}

// Hears the copy across file systems; the place itself was announced already.
class CopyRelay : public MoveObserver
{
public:
    explicit CopyRelay(MoveObserver *observer)
        : m_observer(observer)
    { }
    void aboutToPlace(const QString &) override { }
    void copyMade(const QString &target, const QString &partial, const QString &identity) override
    {
        if (m_observer)
            m_observer->copyMade(target, partial, identity);
    }
    void copied(const QString &target) override
    {
        if (m_observer)
            m_observer->copied(target);
    }

private:
    MoveObserver *m_observer;
};

// Records and moves the item into one trash folder; returns its new path.
QString trashInto(const QString &trashDir, const FileMover::Folder &source, const QString &name,
    const QByteArray &recordedPath, MoveObserver *observer)
{
    const FileMover::Folder files = FileMover::Folder::open(trashDir + QStringLiteral("/files"));
    const FileMover::Folder info = FileMover::Folder::open(trashDir + QStringLiteral("/info"));
    const QString slot = reserveName(info, files, trashDir, name, recordedPath);
    const QByteArray record = QFile::encodeName(slot + kInfoSuffix);
    try {
        if (observer)
            observer->aboutToPlace(files.child(slot));
        CopyRelay relay(observer);
        FileMover::moveAt(source, name, files, slot, FileMover::Naming::Numbered, false, &relay);
    } catch (...) {
        if (::unlinkat(info.fd(), record.constData(), 0) != 0)
            qCWarning(lcTrash) << "trash: could not drop the record"
                               << info.child(slot + kInfoSuffix) << ":" << FsError::textFor(errno);
        throw;
    }
    return files.child(slot);
}

QByteArray encodedPath(const QString &path)
{
    return QFile::encodeName(path).toPercentEncoding("/");
}

QString infoPathOf(const QString &trashedPath)
{
    const QString filesDir = parentOf(trashedPath);
    if (lastComponent(filesDir) != QLatin1String("files"))
        return {};
    return parentOf(filesDir) + QStringLiteral("/info/") + lastComponent(trashedPath) + kInfoSuffix;
}

// The original path written in a record, made absolute for a top-directory trash.
QString recordedOriginal(const QString &trashDir, const QByteArray &content)
{
    for (const QByteArray &line : content.split('\n')) {
        if (!line.startsWith("Path="))
            continue;
        const QString recorded
            = QFile::decodeName(QByteArray::fromPercentEncoding(line.mid(5).trimmed()));
        if (recorded.startsWith(QLatin1Char('/')))
            return recorded;
        // Relative to the top of the mount that holds the trash.
        const QString top = lastComponent(trashDir).startsWith(QLatin1String(".Trash-"))
            ? parentOf(trashDir)
            : parentOf(parentOf(trashDir));
        return top == QLatin1String("/") ? QLatin1Char('/') + recorded
                                         : top + QLatin1Char('/') + recorded;
    }
    return {};
}

// Tries the trashes in order and answers with the first that takes the item. A trash
// that refuses is logged and the next one tried; the last one's refusal is thrown.
template <typename Destination, typename Attempt>
QString inFirstTaker(const QList<Destination> &destinations, const FileMover::Folder &source,
    const QString &name, Attempt attempt)
{
    for (qsizetype i = 0; i < destinations.size(); ++i) {
        try {
            return attempt(destinations[i]);
        } catch (const FsError &e) {
            if (i + 1 == destinations.size())
                throw;
            qCInfo(lcTrash) << "trash:" << destinations[i].trashDir << "can't take"
                            << source.child(name) << ":" << e.message();
        }
    }
    throw FsError::fromErrno(EXDEV);
}

} // namespace

QString SystemTrash::homeTrash()
{
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty() || !dataHome.startsWith(QLatin1Char('/')))
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(dataHome) + QStringLiteral("/Trash");
}

QString SystemTrash::slotName(const QString &name, int k)
{
    QString base, extension;
    FileMover::splitName(name, &base, &extension);
    const QString suffix = k > 0 ? QStringLiteral(" %1").arg(k + 1) : QString();
    QString tail = suffix + (extension.isEmpty() ? QString() : QLatin1Char('.') + extension);
    const qsizetype room = kMaxNameBytes - QFile::encodeName(kInfoSuffix).size();
    if (QFile::encodeName(base + tail).size() <= room)
        return base + tail;
    if (QFile::encodeName(tail).size() > room / 2) {
        // An extension too long to keep: shorten the whole name.
        base = name;
        tail = suffix;
    }
    const qsizetype tailBytes = QFile::encodeName(tail).size();
    while (!base.isEmpty() && QFile::encodeName(base).size() + tailBytes > room) {
        base.chop(1);
        if (!base.isEmpty() && base.back().isHighSurrogate())
            base.chop(1);
    }
    return base + tail;
}

dev_t SystemTrash::deviceOfItem(const FileMover::Folder &source, const QString &name)
{
    struct stat st;
    if (::fstatat(source.fd(), QFile::encodeName(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        throw FsError::fromErrno(errno);
    const QString realPath = source.child(name);
    const QString home = homeTrash();
    if (realPath == home || realPath.startsWith(home + QLatin1Char('/')))
        throw Error(QStringLiteral("It's already in the Trash."));
    return st.st_dev;
}

QList<SystemTrash::Trash> SystemTrash::trashesFor(const QString &folder, dev_t device)
{
    const QString home = homeTrash();
    QList<Trash> trashes;
    if (deviceOfNearest(home) != device) {
        // Another mount: its own trash keeps the path relative to the mount's top,
        // so the record stays right when the volume is mounted elsewhere.
        const QString top = mountTop(folder, device);
        const QString trashDir = topDirTrash(top);
        if (!trashDir.isEmpty())
            trashes.append({ trashDir, top });
        else
            qCInfo(lcTrash) << "trash: no trash can be made on the volume at" << top << "for"
                            << folder;
    }
    // The data folder itself may be missing on a fresh account.
    QDir().mkpath(parentOf(home));
    if (prepareTrash(home))
        trashes.append({ home, QString() });
    else if (trashes.isEmpty())
        throw FsError(
            errno, QStringLiteral("The Trash can't take it: %1").arg(FsError::textFor(errno)));
    return trashes;
}

QList<SystemTrash::Destination> SystemTrash::destinationsIn(
    const QList<Trash> &trashes, const QString &realPath)
{
    QList<Destination> destinations;
    for (const Trash &trash : trashes) {
        if (trash.top.isEmpty()) {
            destinations.append({ trash.trashDir, encodedPath(realPath) });
        } else {
            const QString relative = trash.top == QLatin1String("/")
                ? realPath.mid(1)
                : realPath.mid(trash.top.size() + 1);
            destinations.append({ trash.trashDir, encodedPath(relative) });
        }
    }
    return destinations;
}

QList<SystemTrash::Destination> SystemTrash::destinationsFor(
    const FileMover::Folder &source, const QString &name) const
{
    const dev_t device = deviceOfItem(source, name);
    return destinationsIn(trashesFor(source.path(), device), source.child(name));
}

QString SystemTrash::trashAt(
    const FileMover::Folder &source, const QString &name, MoveObserver *observer)
{
    // The folder was resolved once and is used through its descriptor; the item
    // itself is not resolved: a symbolic link is trashed as a link.
    return inFirstTaker(destinationsFor(source, name), source, name, [&](const Destination &to) {
        return trashInto(to.trashDir, source, name, to.recordedPath, observer);
    });
}

SystemTrash::OpenTrash SystemTrash::openTrash(const QString &trashDir)
{
    {
        QMutexLocker lock(&m_mutex);
        const auto it = m_reserving.constFind(trashDir);
        if (it != m_reserving.cend())
            return *it;
    }
    OpenTrash opened;
    opened.files = std::make_shared<FileMover::Folder>(
        FileMover::Folder::open(trashDir + QStringLiteral("/files")));
    opened.info = std::make_shared<FileMover::Folder>(
        FileMover::Folder::open(trashDir + QStringLiteral("/info")));
    QMutexLocker lock(&m_mutex);
    m_reserving.insert(trashDir, opened);
    return opened;
}

QString SystemTrash::reserve(const FileMover::Folder &source, const QString &name)
{
    // The trashes that may take the items of one folder are found (and made) once
    // per batch.
    const dev_t device = deviceOfItem(source, name);
    const QString key = source.path() + QChar(0) + QString::number(quint64(device));
    std::optional<QList<Trash>> trashes;
    {
        QMutexLocker lock(&m_mutex);
        if (const auto it = m_trashes.constFind(key); it != m_trashes.cend())
            trashes = *it;
    }
    if (!trashes) {
        trashes = trashesFor(source.path(), device);
        QMutexLocker lock(&m_mutex);
        m_trashes.insert(key, *trashes);
    }
    return inFirstTaker(
        destinationsIn(*trashes, source.child(name)), source, name, [&](const Destination &to) {
            const OpenTrash trash = openTrash(to.trashDir);
            QString digest;
            const QString slot = createRecord(
                *trash.info, *trash.files, to.trashDir, name, to.recordedPath, &digest);
            const QString place = trash.files->child(slot);
            QMutexLocker lock(&m_mutex);
            m_unsynced.insert(trash.info->path());
            m_digests.insert(place, digest);
            return place;
        });
}

void SystemTrash::syncReservations()
{
    QSet<QString> folders;
    {
        QMutexLocker lock(&m_mutex);
        folders.swap(m_unsynced);
        // The batch's reservations end here; the "files" folders they were made in
        // are the ones the items go into, by the same descriptors.
        for (const OpenTrash &opened : std::as_const(m_reserving))
            m_placing.insert(opened.files->path(), opened.files);
        m_reserving.clear();
        m_trashes.clear();
    }
    for (const QString &folder : std::as_const(folders)) {
        const int fd
            = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // One flush of the file system for all the records written there, then the
        // folder that names them.
        if (fd < 0 || ::syncfs(fd) != 0 || ::fsync(fd) != 0) {
            const int err = errno;
            if (fd >= 0)
                ::close(fd);
            throw FsError::fromErrno(err);
        }
        ::close(fd);
    }
}

QString SystemTrash::place(const FileMover::Folder &source, const QString &name,
    const QString &slot, MoveObserver *observer)
{
    try {
        const std::shared_ptr<FileMover::Folder> files = filesFolder(parentOf(slot));
        if (lastComponent(files->path()) != QLatin1String("files"))
            throw FsError::fromErrno(ENOTDIR);
        CopyRelay relay(observer);
        FileMover::moveAt(
            source, name, *files, lastComponent(slot), FileMover::Naming::Numbered, false, &relay);
        return files->child(lastComponent(slot));
    } catch (...) {
        forget(slot);
        throw;
    }
}

void SystemTrash::finishPlacing()
{
    QMutexLocker lock(&m_mutex);
    m_placing.clear(); // no trash folder is kept open between batches: its disk may go
    m_digests.clear();
}

std::shared_ptr<FileMover::Folder> SystemTrash::filesFolder(const QString &path)
{
    QMutexLocker lock(&m_mutex);
    std::shared_ptr<FileMover::Folder> &files = m_placing[path];
    // Opened once, without following a link, and used by its descriptor; used only
    // while its path still leads to it without a link and it is still linked in.
    // A folder removed or replaced (by a link to elsewhere, say) meanwhile takes
    // nothing: the items that were to go there fail and stay where they are.
    if (!files)
        files = std::make_shared<FileMover::Folder>(FileMover::Folder::openWithoutLinks(path));
    struct stat byPath, opened;
    if (::lstat(QFile::encodeName(path).constData(), &byPath) != 0
        || ::fstat(files->fd(), &opened) != 0 || !S_ISDIR(byPath.st_mode)
        || byPath.st_dev != opened.st_dev || byPath.st_ino != opened.st_ino || opened.st_nlink == 0
        || files->path() != path)
        throw FsError::fromErrno(ENOTDIR);
    return files;
}

QString SystemTrash::stamp(const QString &trashedPath) const
{
    const QString item = TrashBackend::stamp(trashedPath);
    if (item.isEmpty())
        return {};
    {
        // A record this batch wrote is known without reading it back.
        QMutexLocker lock(&m_mutex);
        if (const auto it = m_digests.constFind(trashedPath); it != m_digests.cend())
            return item + QStringLiteral(" r") + *it;
    }
    QFile info(infoPathOf(trashedPath));
    if (!info.open(QIODevice::ReadOnly))
        return {}; // no record: not the item a trash put there
    return item + QStringLiteral(" r") + recordDigest(info.readAll());
}

QString SystemTrash::originalPath(const QString &trashedPath)
{
    const QString infoPath = infoPathOf(trashedPath);
    if (infoPath.isEmpty())
        return {};
    QFile info(infoPath);
    if (!info.open(QIODevice::ReadOnly))
        return {};
    return recordedOriginal(parentOf(parentOf(trashedPath)), info.readAll());
}

void SystemTrash::dropOrphanRecords(const QStringList &originalPaths)
{
    QSet<QString> names;
    QStringList trashDirs { homeTrash() };
    for (const QString &given : originalPaths) {
        const QString path = PathText::standardized(given);
        names.insert(path);
        char resolved[PATH_MAX];
        if (!::realpath(QFile::encodeName(parentOf(path)).constData(), resolved))
            continue;
        // A folder whose real path isn't valid text has no other name to look under.
        const auto realText = PathText::fromLocalBytes(resolved);
        if (!realText)
            continue;
        const QString &realFolder = *realText;
        names.insert((realFolder == QLatin1String("/") ? QString() : realFolder) + QLatin1Char('/')
            + lastComponent(path));
        struct stat st;
        if (::stat(resolved, &st) == 0) {
            const QString top = mountTop(realFolder, st.st_dev);
            trashDirs.append(sharedTrashOf(top));
            trashDirs.append(ownTrashOf(top));
        }
    }
    trashDirs.removeDuplicates();
    for (const QString &trashDir : std::as_const(trashDirs)) {
        const QString infoDir = trashDir + QStringLiteral("/info");
        FileMover::removePartials(infoDir);
        const QStringList records = QDir(infoDir).entryList(
            { QStringLiteral("*.trashinfo") }, QDir::Files | QDir::Hidden | QDir::System);
        for (const QString &record : records) {
            const QString item
                = trashDir + QStringLiteral("/files/") + record.chopped(kInfoSuffix.size());
            if (FileMover::exists(item))
                continue;
            const QString recordPath = infoDir + QLatin1Char('/') + record;
            QFile file(recordPath);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QByteArray content = file.readAll();
            if (content.isEmpty() || names.contains(recordedOriginal(trashDir, content))) {
                if (::unlink(QFile::encodeName(recordPath).constData()) != 0)
                    qCWarning(lcTrash) << "recovery: could not drop the record" << recordPath << ":"
                                       << FsError::textFor(errno);
            }
        }
    }
}

void SystemTrash::forget(const QString &trashedPath)
{
    {
        QMutexLocker lock(&m_mutex);
        m_digests.remove(trashedPath);
    }
    const QString info = infoPathOf(trashedPath);
    if (info.isEmpty())
        return;
    if (::unlink(QFile::encodeName(info).constData()) != 0 && errno != ENOENT)
        qCWarning(lcTrash) << "restore: could not drop the record" << info << ":"
                           << FsError::textFor(errno);
}

namespace {

// Removes the files at `paths` (a missing one is no failure), several at a time;
// `context` starts the line logged for each that can't be removed.
void removeRecords(const QStringList &paths, const char *context)
{
    auto removeRange = [&paths, context](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i) {
            if (::unlink(QFile::encodeName(paths[i]).constData()) != 0 && errno != ENOENT)
                qCWarning(lcTrash) << context << "could not drop the record" << paths[i] << ":"
                                   << FsError::textFor(errno);
        }
    };
    constexpr qsizetype perThread = 64;
    const qsizetype threads = qMin<qsizetype>(8, (paths.size() + perThread - 1) / perThread);
    if (threads <= 1) {
        removeRange(0, paths.size());
        return;
    }
    std::vector<std::thread> workers;
    const qsizetype step = (paths.size() + threads - 1) / threads;
    for (qsizetype from = 0; from < paths.size(); from += step)
        workers.emplace_back(removeRange, from, qMin(paths.size(), from + step));
    for (std::thread &worker : workers)
        worker.join();
}

} // namespace

void SystemTrash::forgetAll(const QStringList &trashedPaths)
{
    QStringList records;
    records.reserve(trashedPaths.size());
    for (const QString &trashedPath : trashedPaths) {
        if (const QString info = infoPathOf(trashedPath); !info.isEmpty())
            records.append(info);
    }
    removeRecords(records, "restore:");
}

void SystemTrash::dropReservations(const QStringList &trashedPaths)
{
    QSet<QString> folders;
    QStringList records;
    for (const QString &trashedPath : trashedPaths) {
        const QString info = infoPathOf(trashedPath);
        if (info.isEmpty())
            continue;
        folders.insert(parentOf(trashedPath));
        folders.insert(parentOf(info));
        if (!FileMover::exists(trashedPath))
            records.append(info);
    }
    for (const QString &folder : std::as_const(folders))
        FileMover::removePartials(folder);
    removeRecords(records, "recovery:");
}

} // namespace folby
