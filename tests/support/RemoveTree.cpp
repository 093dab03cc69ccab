/*
 * Deletes depth first: removeTree passes the encoded path to removeAt, which tries a plain unlink
 * and, for a folder, lists the entries, calls itself on each and then removes the emptied folder.
 */
#include "tests/support/RemoveTree.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace folby::test {

namespace {

int openFolder(int parent, const char *name)
{
    const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::openat(parent, name, flags);
    if (fd < 0 && errno == EACCES && ::fchmodat(parent, name, S_IRWXU, 0) == 0)
        fd = ::openat(parent, name, flags);
    return fd;
}

bool removeAt(int parent, const char *name)
{
    if (::unlinkat(parent, name, 0) == 0 || errno == ENOENT)
        return true;
    // Linux reports a folder here as EISDIR, POSIX allows EPERM; on another error there is nothing
    // to descend into.
    if (errno != EISDIR && errno != EPERM)
        return false;
    const int fd = openFolder(parent, name);
    if (fd < 0)
        return errno == ENOENT;
    ::fchmod(fd, S_IRWXU); // entries of a read-only folder can then go
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    // Names first, then removal: the listing is not disturbed while it is read.
    QList<QByteArray> names;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray entryName(entry->d_name);
        if (entryName != "." && entryName != "..")
            names.append(entryName);
    }
    bool removed = true;
    // The call stands before "&& removed", so after one failure the remaining entries are still
    // tried.
    for (const QByteArray &entryName : std::as_const(names))
        removed = removeAt(::dirfd(dir), entryName.constData()) && removed;
    ::closedir(dir);
    return ::unlinkat(parent, name, AT_REMOVEDIR) == 0 && removed;
}

} // namespace

bool removeTree(const QString &path)
{
    // An empty path is refused before it reaches the file system and counts as a failure.
    if (path.isEmpty())
        return false;
    return removeAt(AT_FDCWD, QFile::encodeName(path).constData());
}

} // namespace folby::test
