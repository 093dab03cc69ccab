#include "FolbyPlatform/FileMover.h"

#include "FolbyPlatform/FsError.h"

#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>

#include <climits>
#include <cstring>

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <vector>

namespace folby {

namespace {

constexpr int kMaxCandidates = 1000000;

class Fd
{
public:
    explicit Fd(int fd = -1)
        : m_fd(fd)
    {
    }
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return m_fd; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

[[noreturn]] void fail(int code)
{
    throw FsError::fromErrno(code);
}

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

QString parentOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0)
        return QStringLiteral("/");
    return path.left(slash);
}

// renameat2(RENAME_NOREPLACE), with a fallback for file systems that refuse the
// flag: a placeholder is created exclusively and then replaced by the item.
int renameNoReplace(const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    const int err = errno;
    if (err != EINVAL && err != ENOSYS)
        return err;

    struct stat st;
    if (::lstat(from.constData(), &st) != 0)
        return errno;
    if (S_ISDIR(st.st_mode)) {
        if (::mkdir(to.constData(), 0700) != 0)
            return errno;
    } else {
        const int fd = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
            return errno;
        ::close(fd);
    }
    if (::rename(from.constData(), to.constData()) != 0) {
        const int renameErr = errno;
        if (S_ISDIR(st.st_mode))
            ::rmdir(to.constData());
        else
            ::unlink(to.constData());
        return renameErr;
    }
    return 0;
}

int openForReading(const QByteArray &path, int extraFlags)
{
    int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOATIME | extraFlags);
    if (fd < 0 && errno == EPERM)
        fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | extraFlags);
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
    for (const char *name = names.data(); name < names.data() + listSize; name += std::strlen(name) + 1) {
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
    if (::fchown(out, st.st_uid, st.st_gid) != 0) {
    }
    if (::fchmod(out, st.st_mode & 07777) != 0)
        fail(errno);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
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
            if (n < 0 && errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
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

void copyEntry(const QByteArray &from, const QByteArray &to)
{
    struct stat st;
    if (::lstat(from.constData(), &st) != 0)
        fail(errno);

    if (S_ISREG(st.st_mode)) {
        Fd in(openForReading(from, O_NOFOLLOW));
        if (in.get() < 0)
            fail(errno);
        Fd out(::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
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
        if (::mkdir(to.constData(), 0700) != 0)
            fail(errno);
        {
            DIR *dir = ::opendir(from.constData());
            if (!dir)
                fail(errno);
            std::vector<QByteArray> names;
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
            for (const QByteArray &name : names)
                copyEntry(from + '/' + name, to + '/' + name);
        }
        Fd in(openForReading(from, O_DIRECTORY | O_NOFOLLOW));
        Fd out(::open(to.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (in.get() < 0 || out.get() < 0)
            fail(errno);
        copyXattrs(in.get(), out.get());
        copyMetadata(out.get(), st);
        return;
    }
    if (S_ISLNK(st.st_mode)) {
        std::vector<char> target(size_t(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, 0);
        const ssize_t n = ::readlink(from.constData(), target.data(), target.size() - 1);
        if (n < 0)
            fail(errno);
        target[size_t(n)] = 0;
        if (::symlink(target.data(), to.constData()) != 0)
            fail(errno);
        if (::lchown(to.constData(), st.st_uid, st.st_gid) != 0) {
        }
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::utimensat(AT_FDCWD, to.constData(), times, AT_SYMLINK_NOFOLLOW);
        return;
    }
    // Sockets, pipes and device nodes have no content to carry over.
    fail(ENOTSUP);
}

int removeEntry(const QByteArray &path)
{
    struct stat st;
    if (::lstat(path.constData(), &st) != 0)
        return errno == ENOENT ? 0 : errno;
    if (!S_ISDIR(st.st_mode))
        return ::unlink(path.constData()) == 0 ? 0 : errno;
    DIR *dir = ::opendir(path.constData());
    if (!dir)
        return errno;
    std::vector<QByteArray> names;
    while (dirent *entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    int firstErr = 0;
    for (const QByteArray &name : names) {
        const int err = removeEntry(path + '/' + name);
        if (err != 0 && firstErr == 0)
            firstErr = err;
    }
    if (firstErr != 0)
        return firstErr;
    return ::rmdir(path.constData()) == 0 ? 0 : errno;
}

QByteArray temporarySibling(const QString &destination)
{
    const QString name = QStringLiteral(".folby-partial-%1")
                             .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
    return encoded(parentOf(destination) + QLatin1Char('/') + name);
}

} // namespace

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
        name = k == 1 ? base + QStringLiteral(" (restored)") : base + QStringLiteral(" (restored %1)").arg(k);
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

namespace {

// Moves `from` to the first of the candidates 0 … limit-1 of `to` that is free at
// the moment of the move.
QString moveFirstFree(const QString &from, const QString &to, FileMover::Naming naming, int limit)
{
    const QByteArray source = encoded(from);
    for (int k = 0; k < limit; ++k) {
        const QString target = FileMover::candidate(to, k, naming);
        const int err = renameNoReplace(source, encoded(target));
        if (err == 0)
            return target;
        if (err == EEXIST || err == ENOTEMPTY)
            continue;
        if (err != EXDEV)
            fail(err);

        // Across file systems: copy once under a hidden name beside the destination,
        // then claim a free name for the copy, then remove the original.
        const QByteArray temp = temporarySibling(to);
        try {
            copyEntry(source, temp);
        } catch (...) {
            removeEntry(temp);
            throw;
        }
        QString placed;
        for (int j = k; j < limit && placed.isEmpty(); ++j) {
            const QString name = FileMover::candidate(to, j, naming);
            const int placeErr = renameNoReplace(temp, encoded(name));
            if (placeErr == 0)
                placed = name;
            else if (placeErr != EEXIST && placeErr != ENOTEMPTY) {
                removeEntry(temp);
                fail(placeErr);
            }
        }
        if (placed.isEmpty()) {
            removeEntry(temp);
            fail(EEXIST);
        }
        struct stat st;
        const bool isDir = ::lstat(source.constData(), &st) == 0 && S_ISDIR(st.st_mode);
        const int removeErr = removeEntry(source);
        if (removeErr == 0)
            return placed;
        if (!isDir) {
            // The original is still whole: take the copy back so nothing is doubled.
            removeEntry(encoded(placed));
            fail(removeErr);
        }
        // Part of the folder may already be gone: keep the complete copy.
        throw FsError(removeErr, QStringLiteral("It was copied, but part of the original couldn't be removed."));
    }
    fail(EEXIST);
}

} // namespace

void FileMover::move(const QString &from, const QString &to)
{
    moveFirstFree(from, to, Naming::Numbered, 1);
}

QString FileMover::moveToFreeName(const QString &from, const QString &to, Naming naming)
{
    return moveFirstFree(from, to, naming, kMaxCandidates);
}

void FileMover::copy(const QString &from, const QString &to)
{
    copyEntry(encoded(from), encoded(to));
}

void FileMover::removeTree(const QString &path)
{
    const int err = removeEntry(encoded(path));
    if (err != 0)
        fail(err);
}

} // namespace folby
