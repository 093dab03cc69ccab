/*
 * Reads metadata about one path from Linux system calls and turns it into Qt values. Raw statx
 * results pass through one conversion into the Stat record, which the attribute, last-use and
 * private-size queries then build on. Folder sizes come from a separate recursive walk over open
 * directory descriptors, and volume identity from matching device numbers against the UUID links
 * and then the mount table. The fixed name lists are built on first use and shared afterwards; no
 * other state survives a call. Failures surface as an empty optional, an empty set, zero or
 * "local", depending on the query.
 */
#include "FolbyPlatform/FileFacts.h"

#include "FolbyCore/SafetyPolicy.h"
#include "FolbyPlatform/ContentFile.h"

#include <QDir>
#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <vector>

namespace folby {

namespace {

// A link is described itself rather than its target, and looking at an automount point does not
// trigger the mount.
constexpr int statFlags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT;

// For example, -1 s with 500,000,000 ns gives -1000 + 500 = -500 ms.
QDateTime fromTimestamp(const statx_timestamp &t)
{
    // Floor to milliseconds: tv_nsec is never negative, so this also holds before 1970.
    return QDateTime::fromMSecsSinceEpoch(qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000, Qt::UTC);
}

QByteArray encoded(const QString &path) { return QFile::encodeName(path); }

QString realPathOf(const QByteArray &path)
{
    char buffer[PATH_MAX];
    if (!::realpath(path.constData(), buffer))
        return {};
    return QFile::decodeName(buffer);
}

} // namespace

const unsigned FileFacts::allFields = STATX_TYPE | STATX_MODE | STATX_INO | STATX_SIZE | STATX_MTIME
    | STATX_ATIME | STATX_BTIME | STATX_NLINK | STATX_BLOCKS;
const unsigned FileFacts::crawlFields
    = STATX_TYPE | STATX_MODE | STATX_INO | STATX_SIZE | STATX_MTIME | STATX_ATIME | STATX_BTIME;

const QStringList &FileFacts::originAttributes()
{
    static const QStringList names { QStringLiteral("user.xdg.origin.url"),
        QStringLiteral("user.xdg.referrer.url") };
    return names;
}

const QStringList &FileFacts::screenshotPrefixes()
{
    // Entries must be in composed form (NFC), because looksLikeScreenshot() composes the file name
    // before comparing; a decomposed accent here would never match.
    static const QStringList prefixes {
        QStringLiteral("Screenshot "),
        QStringLiteral("Screen Shot "),
        QStringLiteral("Screen Recording "),
        QStringLiteral("CleanShot "),
        QStringLiteral("Screenshot_"),
        QStringLiteral("Capture d\u2019\u00e9cran"),
        QStringLiteral("Bildschirmfoto"),
        QStringLiteral("\u30b9\u30af\u30ea\u30fc\u30f3\u30b7\u30e7\u30c3\u30c8"),
        QStringLiteral("Shottr"),
        QStringLiteral("Xnapper"),
    };
    return prefixes;
}

const QSet<QString> &FileFacts::packageExtensions()
{
    // Applications, bundles and media libraries, plus the document packages.
    static const QSet<QString> exts = [] {
        // A copy, so the additions below do not alter the set SafetyPolicy uses for its own
        // decisions.
        QSet<QString> set = SafetyPolicy::packageExtensions();
        set << QStringLiteral("key") << QStringLiteral("numbers") << QStringLiteral("pages");
        return set;
    }();
    return exts;
}

FileFacts::Stat FileFacts::fromStatx(const struct statx &raw)
{
    Stat s;
    s.inode = qint64(raw.stx_ino);
    s.size = qint64(raw.stx_size);
    s.modified = fromTimestamp(raw.stx_mtime);
    s.accessed = fromTimestamp(raw.stx_atime);
    // A birth time of exactly 0 is what file-system images made without one carry:
    // no birth time at all rather than a file from 1970.
    if ((raw.stx_mask & STATX_BTIME) && (raw.stx_btime.tv_sec != 0 || raw.stx_btime.tv_nsec != 0))
        s.birth = fromTimestamp(raw.stx_btime);
    // A copied or restored file keeps its age: never later than its modification.
    s.created = (s.birth.isValid() && s.birth < s.modified) ? s.birth : s.modified;
    // The type is a value within the S_IFMT bits, not a set of flags: a block device also has the
    // S_IFDIR bit set, so only equality tells them apart.
    const unsigned type = raw.stx_mode & S_IFMT;
    s.isDirectory = type == S_IFDIR;
    s.isSymlink = type == S_IFLNK;
    // stx_mask tells what was actually filled in. Without a link count, links stays 0, which
    // privateSize() treats as not private.
    if (raw.stx_mask & STATX_NLINK)
        s.links = raw.stx_nlink;
    // stx_blocks counts 512-byte units whatever the file system's block size: 8 units are 4096
    // bytes.
    if (raw.stx_mask & STATX_BLOCKS)
        s.allocated = qint64(raw.stx_blocks) * 512;
    return s;
}

std::optional<FileFacts::Stat> FileFacts::statAt(int dirFd, const char *name, unsigned fields)
{
    struct statx raw;
    if (::statx(dirFd, name, statFlags, fields, &raw) != 0)
        return std::nullopt;
    return fromStatx(raw);
}

std::optional<FileFacts::Stat> FileFacts::stat(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    return statAt(AT_FDCWD, encoded(path).constData());
}

std::optional<QDateTime> FileFacts::lastUsed(const Stat &stat)
{
    if (!stat.accessed.isValid() || !stat.modified.isValid())
        return std::nullopt;
    const qint64 accessed = stat.accessed.toMSecsSinceEpoch();
    // Writing or creating a file can set its access time too, so a close one is no evidence of
    // use: 1000 ms after the modification is still absent, 1001 ms passes.
    if (accessed - stat.modified.toMSecsSinceEpoch() <= 1000)
        return std::nullopt;
    // Catches a copy that kept an old modification time: its access time is far from that, but
    // close to the birth of the copy.
    if (stat.birth.isValid() && accessed - stat.birth.toMSecsSinceEpoch() <= 1000)
        return std::nullopt;
    return stat.accessed;
}

FileFacts::Attributes FileFacts::attributes(const QString &path)
{
    const auto s = stat(path);
    // If the stat failed, the default Stat has invalid dates, so lastUsed stays absent while the
    // extended attributes are still tried.
    return attributes(path, s ? *s : Stat {});
}

FileFacts::Attributes FileFacts::attributes(const QString &path, const Stat &stat)
{
    Attributes a;
    a.lastUsed = lastUsed(stat);
    const QSet<QString> names = xattrNames(path);
    if (names.isEmpty())
        return a;
    for (const QString &name : originAttributes()) {
        if (!names.contains(name))
            continue;
        const auto bytes = xattr(path, name);
        if (!bytes)
            continue;
        QByteArray value = *bytes;
        // Drops terminators stored as part of the value; one made only of NULs ends up empty and
        // is not listed.
        while (value.endsWith('\0'))
            value.chop(1);
        const QString text = QString::fromUtf8(value);
        if (!text.isEmpty())
            a.whereFroms << text;
    }
    return a;
}

bool FileFacts::looksLikeScreenshot(const QString &name)
{
    const QString nfc = name.normalized(QString::NormalizationForm_C);
    for (const QString &prefix : screenshotPrefixes()) {
        if (nfc.startsWith(prefix))
            return true;
    }
    return false;
}

bool FileFacts::isPackageName(QStringView name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Rejects names without a dot (-1), names whose only dot leads, such as ".pages", and names
    // ending in a dot. Only the name is tested; whether it belongs to a folder is for the caller
    // to check.
    if (dot <= 0 || dot == name.size() - 1)
        return false;
    return packageExtensions().contains(name.mid(dot + 1).toString().toLower());
}

namespace {

// Takes ownership of dirFd: closedir() closes it through the stream, and the failure path closes
// it directly. Each level of recursion keeps one descriptor open. Entries that cannot be read add
// nothing, folders' own blocks are not counted, and a file with two hard links inside the tree
// counts twice.
qint64 sumAllocated(int dirFd)
{
    DIR *dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return 0;
    }
    qint64 total = 0;
    while (dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        // Following "." or ".." would recurse without end; names such as "..data" still pass.
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        struct statx raw;
        if (::statx(::dirfd(dir), name, statFlags, STATX_TYPE | STATX_BLOCKS, &raw) != 0)
            continue;
        if ((raw.stx_mode & S_IFMT) == S_IFDIR) {
            // O_NOFOLLOW matters although the type was just checked: the entry may have been
            // replaced by a link since.
            const int child = ContentFile::openAt(
                ::dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0)
                total += sumAllocated(child);
        } else {
            total += qint64(raw.stx_blocks) * 512;
        }
    }
    ::closedir(dir);
    return total;
}

} // namespace

qint64 FileFacts::directorySize(const QString &path)
{
    const int fd = ContentFile::openAt(
        AT_FDCWD, encoded(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // Zero therefore means either nothing allocated or a folder that could not be opened.
    if (fd < 0)
        return 0;
    return sumAllocated(fd);
}

std::optional<qint64> FileFacts::privateSize(const QString &path)
{
    const auto s = stat(path);
    // With another hard link, removing this name would not release the blocks.
    if (!s || s->links != 1)
        return std::nullopt;
    return s->allocated;
}

QSet<QString> FileFacts::xattrNames(const QString &path)
{
    const QByteArray p = encoded(path);
    const ssize_t size = ::llistxattr(p.constData(), nullptr, 0);
    if (size < 1)
        return {};
    QByteArray buffer(size, '\0');
    // If the list grew since it was measured, this call fails and the result is empty.
    const ssize_t read = ::llistxattr(p.constData(), buffer.data(), size_t(buffer.size()));
    if (read < 1)
        return {};
    QSet<QString> names;
    // Each name ends in a NUL, so the split leaves an empty last piece.
    for (const QByteArray &piece : buffer.left(read).split('\0')) {
        if (!piece.isEmpty())
            names.insert(QString::fromUtf8(piece));
    }
    return names;
}

std::optional<QByteArray> FileFacts::xattr(const QString &path, const QString &name)
{
    const QByteArray p = encoded(path);
    const QByteArray n = name.toUtf8();
    const ssize_t size = ::lgetxattr(p.constData(), n.constData(), nullptr, 0);
    // An attribute with an empty value is reported as absent, like a missing one.
    if (size < 1)
        return std::nullopt;
    QByteArray buffer(size, '\0');
    const ssize_t read
        = ::lgetxattr(p.constData(), n.constData(), buffer.data(), size_t(buffer.size()));
    if (read < 1)
        return std::nullopt;
    // The value may have shrunk between the two calls.
    buffer.truncate(read);
    return buffer;
}

QString FileFacts::volumeID(const QString &path)
{
    return volumeID(
        path, QStringLiteral("/proc/self/mountinfo"), QStringLiteral("/dev/disk/by-uuid"));
}

QString FileFacts::volumeID(
    const QString &path, const QString &mountInfoFile, const QString &uuidLinkDir)
{
    const QString local = QStringLiteral("local");
    struct stat st;
    if (::stat(encoded(path).constData(), &st) != 0)
        return local;

    // The links lead to block devices, which QDir lists only with the System filter.
    const QStringList uuids
        = QDir(uuidLinkDir).entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    // A file system on a block device: the device number is the block device's own.
    for (const QString &uuid : uuids) {
        struct stat dev;
        const QByteArray link = encoded(uuidLinkDir + QLatin1Char('/') + uuid);
        if (::stat(link.constData(), &dev) == 0 && S_ISBLK(dev.st_mode) && dev.st_rdev == st.st_dev)
            return uuid;
    }

    // Otherwise (btrfs subvolumes, device mapper names) go through the mount table:
    // the mount with this device number names its source device.
    QFile table(mountInfoFile);
    if (!table.open(QIODevice::ReadOnly))
        return local;
    const QByteArray wanted
        = QByteArray::number(major(st.st_dev)) + ':' + QByteArray::number(minor(st.st_dev));
    QString source;
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 5 || fields.at(2) != wanted)
            continue;
        // The number of optional fields before the dash varies, so the source is found from the
        // dash. In "25 1 0:30 / / rw shared:1 - btrfs /dev/sda2 rw" the dash is field 7 and the
        // source field 9.
        const qsizetype dash = fields.indexOf("-");
        if (dash < 0 || dash + 2 >= fields.size())
            continue;
        const QByteArray src = fields.at(dash + 2);
        // Sources that are not paths, as for tmpfs, cannot match a UUID link.
        if (src.startsWith('/')) {
            source = realPathOf(src);
            break;
        }
    }
    // Also keeps a failed resolution, which is empty, from equalling a UUID link that fails to
    // resolve below.
    if (source.isEmpty())
        return local;
    for (const QString &uuid : uuids) {
        // Both sides are fully resolved, so different names for one device node compare equal.
        if (realPathOf(encoded(uuidLinkDir + QLatin1Char('/') + uuid)) == source)
            return uuid;
    }
    return local;
}

} // namespace folby
