#include "FolbyPlatform/FileMover.h"

#include "FolbyCore/Logging.h"
#include "FolbyCore/PathText.h"
#include "FolbyPlatform/FsError.h"
#include "FolbyPlatform/MoveObserver.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QStringList>

#include <climits>
#include <cmath>
#include <cstring>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <vector>

namespace folby {

namespace {

constexpr int kMaxCandidates = 1000000;
const char kPartialPrefix[] = ".folby-partial-";

class Fd
{
public:
    explicit Fd(int fd = -1)
        : m_fd(fd)
    { }
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

[[noreturn]] void fail(int code) { throw FsError::fromErrno(code); }

QByteArray encoded(const QString &path) { return QFile::encodeName(path); }

std::optional<QString> realPathOf(const QString &path)
{
    char resolved[PATH_MAX];
    if (!::realpath(encoded(path).constData(), resolved))
        return std::nullopt;
    // A folder reached through a link whose target isn't valid text: its decoded
    // name would open another folder.
    if (auto text = PathText::fromLocalBytes(resolved))
        return text;
    qCWarning(lcPlatform) << "move: refused" << path
                          << "- it resolves to a path that isn't valid text";
    errno = EILSEQ;
    return std::nullopt;
}

// Opens a folder below `dirfd` without following a link; O_PATH when the folder
// cannot be read (it can still take part in renames and lookups).
int openFolderAt(int dirfd, const char *name)
{
    int fd = ::openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == EACCES)
        fd = ::openat(dirfd, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    return fd;
}

// openat2() with every link refused along the whole path, in one call. -1 with
// ENOSYS where the kernel (or a sandbox filtering it) does not offer it.
int openFolderWithoutLinks(const QByteArray &path, int flags)
{
#ifdef SYS_openat2
    open_how how {};
    how.flags = quint64(flags);
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    return int(::syscall(SYS_openat2, AT_FDCWD, path.constData(), &how, sizeof how));
#else
    (void)path;
    (void)flags;
    errno = ENOSYS;
    return -1;
#endif
}

// Opens a resolved absolute path without following a link anywhere on it: a
// component swapped for a link since it was resolved fails the open. One openat2()
// call where the kernel has it, else one component at a time.
int openResolved(const QString &real)
{
    static std::atomic<bool> walkOnly = false;
    if (!walkOnly.load(std::memory_order_relaxed)) {
        const QByteArray path = encoded(real);
        int fd = openFolderWithoutLinks(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0 && errno == EACCES)
            fd = openFolderWithoutLinks(path, O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0 || (errno != ENOSYS && errno != EPERM))
            return fd;
        if (errno == ENOSYS)
            walkOnly.store(true, std::memory_order_relaxed);
    }
    int current = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (current < 0)
        return -1;
    const QList<QByteArray> parts = encoded(real).split('/');
    for (const QByteArray &name : parts) {
        if (name.isEmpty())
            continue;
        const int next = openFolderAt(current, name.constData());
        const int err = errno;
        ::close(current);
        if (next < 0) {
            errno = err;
            return -1;
        }
        current = next;
    }
    return current;
}

// renameat2(RENAME_NOREPLACE), with a fallback for file systems that refuse the
// flag: a placeholder is created exclusively and then replaced by the item. The
// observer hears of the placeholder before it is made (so a crash leaves a record of
// it) and once it is there.
int renameNoReplace(int fromDir, const QByteArray &from, int toDir, const QByteArray &to,
    MoveObserver *observer = nullptr, const QString &target = QString())
{
    if (::renameat2(fromDir, from.constData(), toDir, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    const int err = errno;
    if (err != EINVAL && err != ENOSYS)
        return err;

    struct stat st;
    if (::fstatat(fromDir, from.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    // A name already taken is reported as such before anything is recorded or made.
    struct stat taken;
    if (::fstatat(toDir, to.constData(), &taken, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    if (observer)
        observer->placeholderAhead(target); // may throw: nothing is made then
    const bool isDir = S_ISDIR(st.st_mode);
    if (isDir) {
        if (::mkdirat(toDir, to.constData(), 0700) != 0)
            return errno;
    } else {
        const int fd = ::openat(
            toDir, to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return errno;
        ::close(fd);
    }
    const auto dropPlaceholder
        = [&] { ::unlinkat(toDir, to.constData(), isDir ? AT_REMOVEDIR : 0); };
    try {
        if (observer)
            observer->placeholderMade(target);
    } catch (...) {
        dropPlaceholder();
        throw;
    }
    if (::renameat(fromDir, from.constData(), toDir, to.constData()) == 0)
        return 0;
    const int renameErr = errno;
    dropPlaceholder();
    return renameErr;
}

int openForReadingAt(int dirfd, const QByteArray &name, int extraFlags)
{
    int fd = ::openat(
        dirfd, name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOATIME | extraFlags);
    if (fd < 0 && errno == EPERM)
        fd = ::openat(dirfd, name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | extraFlags);
    return fd;
}

// Copies every extended attribute. Attributes the destination cannot hold at all
// (ENOTSUP) and namespaces we may not write (EPERM outside "user.") are passed over;
// any other failure fails the copy.
void copyXattrs(int in, int out)
{
    ssize_t listSize = ::flistxattr(in, nullptr, 0);
    if (listSize <= 0)
        return;
    std::vector<char> names(size_t(listSize) + 1, 0);
    listSize = ::flistxattr(in, names.data(), names.size());
    if (listSize <= 0)
        return;
    std::vector<char> value;
    for (const char *name = names.data(); name < names.data() + listSize;
         name += std::strlen(name) + 1) {
        ssize_t size = ::fgetxattr(in, name, nullptr, 0);
        if (size < 0)
            continue;
        value.resize(size_t(size) + 1);
        size = ::fgetxattr(in, name, value.data(), value.size());
        if (size < 0)
            continue;
        if (::fsetxattr(out, name, value.data(), size_t(size), 0) != 0) {
            const int err = errno;
            const bool userAttr = std::strncmp(name, "user.", 5) == 0;
            if (err == ENOTSUP || (!userAttr && (err == EPERM || err == EACCES)))
                continue;
            fail(err);
        }
    }
}

void copyMetadata(int out, const struct stat &st)
{
    // chown may be refused to an ordinary user; the copy then belongs to us.
    if (::fchown(out, st.st_uid, st.st_gid) != 0 && errno != EPERM)
        qCDebug(lcPlatform) << "copy: owner not kept" << errno;
    // A file system without modes (FAT, exFAT) refuses or does not offer a mode
    // change: the copy then has the modes that file system gives everything.
    if (::fchmod(out, st.st_mode & 07777) != 0) {
        if (errno != EPERM && errno != ENOSYS && errno != EOPNOTSUPP)
            fail(errno);
        qCDebug(lcPlatform) << "copy: mode not kept" << errno;
    }
    const struct timespec times[2] = { st.st_atim, st.st_mtim };
    if (::futimens(out, times) != 0)
        fail(errno);
}

void copyFileContent(int in, int out, off_t size)
{
    bool useCopyRange = true;
    off_t done = 0;
    std::vector<char> buffer;
    for (;;) {
        if (useCopyRange) {
            const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size_t(1) << 30, 0);
            if (n > 0) {
                done += n;
                continue;
            }
            if (n == 0 && done >= size)
                return;
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno != EXDEV && errno != ENOSYS && errno != EINVAL
                && errno != EOPNOTSUPP)
                fail(errno);
            // Not supported here (or a file whose size changed): plain reads and writes.
            useCopyRange = false;
            buffer.resize(1 << 20);
        }
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        if (n == 0)
            return;
        ssize_t written = 0;
        while (written < n) {
            const ssize_t w = ::write(out, buffer.data() + written, size_t(n - written));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                fail(errno);
            }
            written += w;
        }
    }
}

// The names inside an open folder, "." and ".." left out.
std::vector<QByteArray> entriesOf(int dirfd)
{
    std::vector<QByteArray> names;
    const int dup = ::openat(dirfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dup < 0)
        fail(errno);
    DIR *dir = ::fdopendir(dup);
    if (!dir) {
        const int err = errno;
        ::close(dup);
        fail(err);
    }
    errno = 0;
    while (dirent *entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        names.emplace_back(entry->d_name);
    }
    const int readErr = errno;
    ::closedir(dir);
    if (readErr != 0)
        fail(readErr);
    return names;
}

// Copies the entry `from` of folder `fromDir` to `to` in `toDir`. `checkRemovable`:
// every folder of the source must let us remove its entries (it is to be removed
// after the copy), so a move that could only half remove its source stops here.
void copyAt(
    int fromDir, const QByteArray &from, int toDir, const QByteArray &to, bool checkRemovable)
{
    struct stat st;
    if (::fstatat(fromDir, from.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        fail(errno);

    if (S_ISREG(st.st_mode)) {
        Fd in(openForReadingAt(fromDir, from, 0));
        if (in.get() < 0)
            fail(errno);
        Fd out(::openat(
            toDir, to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (out.get() < 0)
            fail(errno);
        copyFileContent(in.get(), out.get(), st.st_size);
        copyXattrs(in.get(), out.get());
        copyMetadata(out.get(), st);
        if (::fsync(out.get()) != 0)
            fail(errno);
        return;
    }
    if (S_ISDIR(st.st_mode)) {
        if (checkRemovable && ::faccessat(fromDir, from.constData(), W_OK | X_OK, AT_EACCESS) != 0)
            fail(errno);
        Fd in(openForReadingAt(fromDir, from, O_DIRECTORY));
        if (in.get() < 0)
            fail(errno);
        if (::mkdirat(toDir, to.constData(), 0700) != 0)
            fail(errno);
        Fd out(::openat(toDir, to.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (out.get() < 0)
            fail(errno);
        for (const QByteArray &name : entriesOf(in.get()))
            copyAt(in.get(), name, out.get(), name, checkRemovable);
        copyXattrs(in.get(), out.get());
        copyMetadata(out.get(), st);
        if (::fsync(out.get()) != 0)
            fail(errno);
        return;
    }
    if (S_ISLNK(st.st_mode)) {
        std::vector<char> target(size_t(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, 0);
        const ssize_t n = ::readlinkat(fromDir, from.constData(), target.data(), target.size() - 1);
        if (n < 0)
            fail(errno);
        target[size_t(n)] = 0;
        if (::symlinkat(target.data(), toDir, to.constData()) != 0)
            fail(errno);
        if (::fchownat(toDir, to.constData(), st.st_uid, st.st_gid, AT_SYMLINK_NOFOLLOW) != 0)
            qCDebug(lcPlatform) << "copy: link owner not kept" << errno;
        const struct timespec times[2] = { st.st_atim, st.st_mtim };
        if (::utimensat(toDir, to.constData(), times, AT_SYMLINK_NOFOLLOW) != 0)
            qCDebug(lcPlatform) << "copy: link times not kept" << errno;
        return;
    }
    // Sockets, pipes and device nodes have no content to carry over.
    fail(ENOTSUP);
}

// Removes the entry `name` of `dirfd` with everything inside; returns the first
// error (0 when all is gone). Links are removed, never followed.
int removeAt(int dirfd, const QByteArray &name)
{
    struct stat st;
    if (::fstatat(dirfd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? 0 : errno;
    if (!S_ISDIR(st.st_mode))
        return ::unlinkat(dirfd, name.constData(), 0) == 0 || errno == ENOENT ? 0 : errno;
    Fd dir(::openat(dirfd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dir.get() < 0)
        return errno;
    int firstErr = 0;
    try {
        for (const QByteArray &child : entriesOf(dir.get())) {
            const int err = removeAt(dir.get(), child);
            if (err != 0 && firstErr == 0)
                firstErr = err;
        }
    } catch (const FsError &e) {
        return e.code();
    }
    if (firstErr != 0)
        return firstErr;
    return ::unlinkat(dirfd, name.constData(), AT_REMOVEDIR) == 0 ? 0 : errno;
}

// Puts back, from the copy, every entry that is missing in the original. True when
// the original is whole again.
bool putBackMissing(
    int copyDir, const QByteArray &copyName, int origDir, const QByteArray &origName)
{
    struct stat orig, copy;
    if (::fstatat(copyDir, copyName.constData(), &copy, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (::fstatat(origDir, origName.constData(), &orig, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)
            return false;
        try {
            copyAt(copyDir, copyName, origDir, origName, false);
            return true;
        } catch (const FsError &e) {
            qCWarning(lcPlatform) << "move: putting back" << QFile::decodeName(origName)
                                  << "failed:" << e.message();
            return false;
        }
    }
    if (!S_ISDIR(orig.st_mode) || !S_ISDIR(copy.st_mode))
        return true;
    Fd in(::openat(copyDir, copyName.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    Fd out(openFolderAt(origDir, origName.constData()));
    if (in.get() < 0 || out.get() < 0)
        return false;
    bool whole = true;
    try {
        for (const QByteArray &name : entriesOf(in.get()))
            whole = putBackMissing(in.get(), name, out.get(), name) && whole;
    } catch (const FsError &) {
        return false;
    }
    return whole;
}

// Whether renames into the folder `dirfd` can refuse to replace: an empty file under
// a partial name is renamed to another with RENAME_NOREPLACE, then removed. Only a
// refusal of the flag itself says no; any other failure leaves the answer to the
// rename that follows.
bool hasNoReplaceRename(int dirfd)
{
    const QByteArray probe = encoded(FileMover::partialName());
    const QByteArray renamed = encoded(FileMover::partialName());
    const int fd = ::openat(
        dirfd, probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return true;
    ::close(fd);
    if (::renameat2(dirfd, probe.constData(), dirfd, renamed.constData(), RENAME_NOREPLACE) == 0) {
        ::unlinkat(dirfd, renamed.constData(), 0);
        return true;
    }
    const int err = errno;
    ::unlinkat(dirfd, probe.constData(), 0);
    return err != EINVAL && err != ENOSYS;
}

QString nameCandidate(const QString &name, int k, FileMover::Naming naming)
{
    return FileMover::candidate(QStringLiteral("/") + name, k, naming).mid(1);
}

} // namespace

// Folder ------------------------------------------------------------------------------

FileMover::Folder::~Folder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

FileMover::Folder::Folder(Folder &&other) noexcept
    : m_fd(other.m_fd)
    , m_path(std::move(other.m_path))
{
    other.m_fd = -1;
}

FileMover::Folder &FileMover::Folder::operator=(Folder &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.m_fd;
        m_path = std::move(other.m_path);
        other.m_fd = -1;
    }
    return *this;
}

FileMover::Folder FileMover::Folder::open(const QString &path)
{
    const auto real = realPathOf(path);
    if (!real)
        fail(errno);
    Folder folder;
    folder.m_fd = openResolved(*real);
    if (folder.m_fd < 0)
        fail(errno == ELOOP ? ENOTDIR : errno);
    folder.m_path = *real;
    return folder;
}

FileMover::Folder FileMover::Folder::create(const QString &path, QString *created)
{
    if (created)
        created->clear();
    const QString wanted = PathText::standardized(path);
    // The nearest folder that exists, resolved; the rest is made below it.
    QString existing = wanted;
    QStringList missing;
    std::optional<QString> real;
    for (;;) {
        real = realPathOf(existing);
        if (real || errno != ENOENT || existing == QLatin1String("/"))
            break;
        missing.prepend(PathText::lastComponent(existing));
        existing = PathText::deletingLastComponent(existing);
    }
    if (!real)
        fail(errno);
    Folder folder;
    folder.m_fd = openResolved(*real);
    if (folder.m_fd < 0)
        fail(errno);
    folder.m_path = *real;
    for (const QString &name : std::as_const(missing)) {
        const QByteArray bytes = encoded(name);
        bool made = false;
        if (::mkdirat(folder.m_fd, bytes.constData(), 0777) == 0)
            made = true;
        else if (errno != EEXIST)
            fail(errno);
        const int next = openFolderAt(folder.m_fd, bytes.constData());
        if (next < 0)
            fail(errno);
        ::close(folder.m_fd);
        folder.m_fd = next;
        folder.m_path = folder.child(name);
        if (made && created && created->isEmpty())
            *created = folder.m_path;
    }
    return folder;
}

FileMover::Folder FileMover::Folder::openWithoutLinks(const QString &path)
{
    const QString standardized = PathText::standardized(path);
    if (!standardized.startsWith(QLatin1Char('/')))
        fail(EINVAL);
    Folder folder;
    folder.m_fd = openResolved(standardized);
    if (folder.m_fd < 0)
        fail(errno == ELOOP ? ENOTDIR : errno);
    folder.m_path = standardized;
    return folder;
}

QString FileMover::Folder::child(const QString &name) const
{
    return m_path == QLatin1String("/") ? QLatin1Char('/') + name
                                        : m_path + QLatin1Char('/') + name;
}

// Moving --------------------------------------------------------------------------------

namespace {

// Across file systems onto one without no-replace renames: the folder `name` of `from`
// (whose lstat is `st`) is copied into a new folder made under the first free
// candidate of `toName` from `first` on, then the original is removed.
FileMover::Moved fillFolderAt(const FileMover::Folder &from, const QString &name,
    const struct stat &st, const FileMover::Folder &to, const QString &toName,
    FileMover::Naming naming, int first, int limit, MoveObserver *observer, int *firstFree)
{
    const QByteArray source = encoded(name);
    // Every folder of the original must let its items go, as for any copy across
    // file systems, before anything is made.
    if (::faccessat(from.fd(), source.constData(), W_OK | X_OK, AT_EACCESS) != 0)
        fail(errno);
    Fd in(openForReadingAt(from.fd(), source, O_DIRECTORY));
    if (in.get() < 0)
        fail(errno);
    const QString marker = FileMover::partialName();
    const QByteArray markerBytes = encoded(marker);

    // The name: made here, so no other item can hold it; a taken one is passed over.
    QString placed;
    for (int k = first; k < limit && placed.isEmpty(); ++k) {
        const QString candidateName = nameCandidate(toName, k, naming);
        struct stat taken;
        if (k != first
            && ::fstatat(to.fd(), encoded(candidateName).constData(), &taken, AT_SYMLINK_NOFOLLOW)
                == 0)
            continue;
        if (observer) {
            if (k != first)
                observer->aboutToPlace(to.child(candidateName));
            observer->folderAhead(to.child(candidateName), marker); // nothing is made on a throw
        }
        if (::mkdirat(to.fd(), encoded(candidateName).constData(), 0700) == 0) {
            placed = candidateName;
            if (firstFree)
                *firstFree = k + 1;
        } else if (errno != EEXIST) {
            fail(errno);
        }
    }
    if (placed.isEmpty())
        fail(EEXIST);
    const QByteArray placedBytes = encoded(placed);
    const QString target = to.child(placed);

    // Until the journal knows the copy complete, a failure takes the folder away again:
    // the original is whole.
    Fd out(::openat(
        to.fd(), placedBytes.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    try {
        if (out.get() < 0)
            fail(errno);
        const int markerFd = ::openat(out.get(), markerBytes.constData(),
            O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (markerFd < 0)
            fail(errno);
        ::close(markerFd);
        if (observer)
            observer->folderMade(target);
        for (const QByteArray &entry : entriesOf(in.get())) {
            copyAt(in.get(), entry, out.get(), entry, true);
            if (observer)
                observer->entryCopied();
        }
        copyXattrs(in.get(), out.get());
        if (::fsync(out.get()) != 0)
            fail(errno);
        if (observer)
            observer->copied(target);
    } catch (...) {
        if (const int err = removeAt(to.fd(), placedBytes); err != 0)
            qCWarning(lcPlatform) << "move: the folder" << target
                                  << "made for a copy could not be removed:"
                                  << FsError::textFor(err);
        throw;
    }

    // Complete and recorded: the marker goes, the folder takes the original's mode and
    // times (the marker's removal changed them), then the original goes.
    if (::unlinkat(out.get(), markerBytes.constData(), 0) != 0 && errno != ENOENT)
        qCWarning(lcPlatform) << "move: the marker in" << target
                              << "could not be removed:" << FsError::textFor(errno);
    try {
        copyMetadata(out.get(), st);
    } catch (const FsError &e) {
        qCInfo(lcPlatform) << "move: the times of" << target << "were not kept:" << e.message();
    }
    const int removeErr = removeAt(from.fd(), source);
    if (removeErr == 0)
        return { target, {} };
    if (putBackMissing(to.fd(), placedBytes, from.fd(), source)) {
        if (const int dropErr = removeAt(to.fd(), placedBytes); dropErr != 0)
            qCWarning(lcPlatform) << "move: the copy at" << target
                                  << "could not be removed after the original was put back:"
                                  << FsError::textFor(dropErr);
        fail(removeErr);
    }
    qCWarning(lcPlatform) << "move: part of" << from.child(name)
                          << "could not be removed; the copy at" << target << "is kept";
    return { target,
        QStringLiteral("It was copied, but part of the original couldn't be removed.") };
}

} // namespace

FileMover::Moved FileMover::moveAt(const Folder &from, const QString &name, const Folder &to,
    const QString &toName, Naming naming, bool alternatives, MoveObserver *observer, int *firstFree)
{
    const QByteArray source = encoded(name);
    const int limit = alternatives ? kMaxCandidates : 1;
    const int first = alternatives && firstFree ? std::clamp(*firstFree, 0, limit - 1) : 0;
    // With alternatives, a name seen taken is passed over before anything is recorded
    // for it; the no-replace rename still decides.
    const auto seenTaken = [&](const QString &candidateName) {
        struct stat st;
        return alternatives
            && ::fstatat(to.fd(), encoded(candidateName).constData(), &st, AT_SYMLINK_NOFOLLOW)
            == 0;
    };
    const auto used = [&](int k) {
        if (firstFree)
            *firstFree = k + 1;
    };
    for (int k = first; k < limit; ++k) {
        const QString targetName = nameCandidate(toName, k, naming);
        if (seenTaken(targetName))
            continue;
        if (observer)
            observer->aboutToPlace(to.child(targetName));
        const int err = renameNoReplace(
            from.fd(), source, to.fd(), encoded(targetName), observer, to.child(targetName));
        if (err == 0) {
            used(k);
            return { to.child(targetName), {} };
        }
        if (err == EEXIST || err == ENOTEMPTY)
            continue;
        if (err != EXDEV)
            fail(err);

        // Across file systems: copy once under a partial name beside the destination,
        // then claim a free name for the copy, then remove the original.
        struct stat st;
        if (::fstatat(from.fd(), source.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            fail(errno);
        if (::faccessat(from.fd(), ".", W_OK | X_OK, AT_EACCESS) != 0)
            fail(errno);
        if (S_ISDIR(st.st_mode) && !hasNoReplaceRename(to.fd()))
            return fillFolderAt(from, name, st, to, toName, naming, k, limit, observer, firstFree);
        const QByteArray temp = encoded(partialName());
        try {
            copyAt(from.fd(), source, to.fd(), temp, true);
            // The journal learns what tells the copy from anything else that may come
            // to lie under its name, before the copy takes that name.
            if (observer)
                observer->copyMade(to.child(nameCandidate(toName, k, naming)),
                    QFile::decodeName(temp), identityAt(to.fd(), QFile::decodeName(temp)));
        } catch (...) {
            removeAt(to.fd(), temp);
            throw;
        }
        QString placed;
        for (int j = k; j < limit && placed.isEmpty(); ++j) {
            const QString candidateName = nameCandidate(toName, j, naming);
            if (j != k && seenTaken(candidateName))
                continue;
            try {
                if (observer && j != k)
                    observer->aboutToPlace(to.child(candidateName));
            } catch (...) {
                removeAt(to.fd(), temp);
                throw;
            }
            int placeErr = 0;
            try {
                placeErr = renameNoReplace(to.fd(), temp, to.fd(), encoded(candidateName), observer,
                    to.child(candidateName));
            } catch (...) {
                removeAt(to.fd(), temp);
                throw;
            }
            if (placeErr == 0) {
                placed = candidateName;
                used(j);
            } else if (placeErr != EEXIST && placeErr != ENOTEMPTY) {
                removeAt(to.fd(), temp);
                fail(placeErr);
            }
        }
        if (placed.isEmpty()) {
            removeAt(to.fd(), temp);
            fail(EEXIST);
        }
        const QByteArray placedBytes = encoded(placed);
        try {
            if (observer)
                observer->copied(to.child(placed));
        } catch (...) {
            removeAt(to.fd(), placedBytes);
            throw;
        }
        const int removeErr = removeAt(from.fd(), source);
        if (removeErr == 0)
            return { to.child(placed), {} };
        // Part of the original may be gone: put back what was removed, so the
        // failure leaves the original as it was; only when that cannot be done is
        // the complete copy kept as the moved item.
        if (putBackMissing(to.fd(), placedBytes, from.fd(), source)) {
            if (const int dropErr = removeAt(to.fd(), placedBytes); dropErr != 0)
                qCWarning(lcPlatform) << "move: the copy at" << to.child(placed)
                                      << "could not be removed after the original was put back:"
                                      << FsError::textFor(dropErr);
            fail(removeErr);
        }
        qCWarning(lcPlatform) << "move: part of" << from.child(name)
                              << "could not be removed; the copy at" << to.child(placed)
                              << "is kept";
        return { to.child(placed),
            QStringLiteral("It was copied, but part of the original couldn't be removed.") };
    }
    fail(EEXIST);
}

void FileMover::move(const QString &from, const QString &to, MoveObserver *observer)
{
    const Folder source = Folder::open(PathText::deletingLastComponent(from));
    const Folder target = Folder::open(PathText::deletingLastComponent(to));
    moveAt(source, PathText::lastComponent(from), target, PathText::lastComponent(to),
        Naming::Numbered, false, observer);
}

QString FileMover::moveToFreeName(
    const QString &from, const QString &to, Naming naming, MoveObserver *observer)
{
    const Folder source = Folder::open(PathText::deletingLastComponent(from));
    const Folder target = Folder::open(PathText::deletingLastComponent(to));
    return moveAt(source, PathText::lastComponent(from), target, PathText::lastComponent(to),
        naming, true, observer)
        .path;
}

// Names ---------------------------------------------------------------------------------

bool FileMover::exists(const QString &path)
{
    struct stat st;
    return ::lstat(encoded(path).constData(), &st) == 0;
}

void FileMover::splitName(const QString &name, QString *base, QString *extension)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0) {
        *base = name;
        extension->clear();
    } else {
        *base = name.left(dot);
        *extension = name.mid(dot + 1);
    }
}

QString FileMover::candidate(const QString &path, int k, Naming naming)
{
    if (k <= 0)
        return path;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = path.left(slash + 1);
    QString base, extension;
    splitName(path.mid(slash + 1), &base, &extension);
    QString name;
    if (naming == Naming::Restored)
        name = k == 1 ? base + QStringLiteral(" (restored)")
                      : base + QStringLiteral(" (restored %1)").arg(k);
    else
        name = base + QStringLiteral(" %1").arg(k + 1);
    if (!extension.isEmpty())
        name += QLatin1Char('.') + extension;
    return folder + name;
}

QString FileMover::freeName(const QString &path, Naming naming)
{
    for (int k = 0; k < kMaxCandidates; ++k) {
        const QString c = candidate(path, k, naming);
        if (!exists(c))
            return c;
    }
    fail(EEXIST);
}

void FileMover::copy(const QString &from, const QString &to)
{
    const Folder source = Folder::open(PathText::deletingLastComponent(from));
    const Folder target = Folder::open(PathText::deletingLastComponent(to));
    copyAt(source.fd(), encoded(PathText::lastComponent(from)), target.fd(),
        encoded(PathText::lastComponent(to)), false);
}

QString FileMover::identityAt(int dirfd, const QString &name)
{
    const QByteArray bytes = encoded(name);
    struct statx sx;
    if (::statx(dirfd, bytes.constData(), AT_SYMLINK_NOFOLLOW,
            STATX_INO | STATX_BTIME | STATX_SIZE | STATX_MTIME, &sx)
        != 0)
        return {};
    // No device number: the same volume mounted again (the next loop device, a new
    // FUSE session) has another, and its items are still the same.
    QString identity = QStringLiteral("i%1").arg(quint64(sx.stx_ino));
    if (sx.stx_mask & STATX_BTIME)
        identity += QStringLiteral(" b%1.%2")
                        .arg(qint64(sx.stx_btime.tv_sec))
                        .arg(quint32(sx.stx_btime.tv_nsec));
    identity += QStringLiteral(" s%1 m%2.%3")
                    .arg(quint64(sx.stx_size))
                    .arg(qint64(sx.stx_mtime.tv_sec))
                    .arg(quint32(sx.stx_mtime.tv_nsec));
    // A FUSE file system numbers its items anew in each session.
    struct statfs fs;
    const int statted
        = dirfd == AT_FDCWD ? ::statfs(bytes.constData(), &fs) : ::fstatfs(dirfd, &fs);
    if (statted == 0 && fs.f_type == FUSE_SUPER_MAGIC)
        identity += QStringLiteral(" u");
    return identity;
}

bool FileMover::isSameItem(const QString &recorded, const QString &now)
{
    if (recorded.isEmpty() || now.isEmpty())
        return false;
    const auto fields = [](const QString &identity) {
        QHash<QChar, QString> found;
        for (const QString &field : identity.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            found.insert(field.at(0), field.mid(1));
        return found;
    };
    const QHash<QChar, QString> a = fields(recorded);
    const QHash<QChar, QString> b = fields(now);
    if (a.value(u'b') != b.value(u'b'))
        return false;
    // Item numbers of a FUSE session say nothing in another: there the item is known
    // by its birth time where kept, its size and its modification time, to the two
    // seconds FAT keeps (the kernel shows the finer time it was given until it reads
    // the entry again), or a later one (FAT through FUSE stamps an item put over a
    // placeholder with the time of the rename).
    if (a.contains(u'u') || b.contains(u'u')) {
        bool okA = false, okB = false;
        const double mA = a.value(u'm').toDouble(&okA);
        const double mB = b.value(u'm').toDouble(&okB);
        return a.contains(u's') && a.value(u's') == b.value(u's') && okA && okB && mB > mA - 2.0;
    }
    return a.contains(u'i') && a.value(u'i') == b.value(u'i');
}

QString FileMover::identity(const QString &path) { return identityAt(AT_FDCWD, path); }

void FileMover::removeTree(const QString &path)
{
    const Folder folder = Folder::open(PathText::deletingLastComponent(path));
    const int err = removeAt(folder.fd(), encoded(PathText::lastComponent(path)));
    if (err != 0)
        fail(err);
}

QString FileMover::partialName(const QString &suffix)
{
    return QLatin1String(kPartialPrefix)
        + QStringLiteral("%1").arg(
            QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'))
        + suffix;
}

bool FileMover::isPartialName(QStringView name)
{
    return name.startsWith(QLatin1String(kPartialPrefix));
}

int FileMover::removePartials(const QString &folderPath)
{
    int removed = 0;
    try {
        const Folder folder = Folder::open(folderPath);
        for (const QByteArray &name : entriesOf(folder.fd())) {
            if (!name.startsWith(kPartialPrefix))
                continue;
            if (const int err = removeAt(folder.fd(), name); err != 0)
                qCWarning(lcPlatform)
                    << "recovery: could not remove" << folder.child(QFile::decodeName(name)) << ":"
                    << FsError::textFor(err);
            else
                ++removed;
        }
    } catch (const FsError &e) {
        if (e.code() != ENOENT)
            qCWarning(lcPlatform) << "recovery: could not look into" << folderPath << ":"
                                  << e.message();
    }
    return removed;
}

} // namespace folby
