/*
 * Gives back-ends a path-based way into trashAt() and a default stamp built from lstat().
 */
#include "FolbyPlatform/TrashBackend.h"

#include "FolbyCore/PathText.h"

#include <QFile>

#include <sys/stat.h>

namespace folby {

QString TrashBackend::trash(const QString &path, MoveObserver *observer)
{
    const QString standardized = PathText::standardized(path);
    const FileMover::Folder folder
        = FileMover::Folder::open(PathText::deletingLastComponent(standardized));
    return trashAt(folder, PathText::lastComponent(standardized), observer);
}

QString TrashBackend::stamp(const QString &trashedPath) const
{
    struct stat st;
    if (::lstat(QFile::encodeName(trashedPath).constData(), &st) != 0)
        return {};
    // A directory's own size can change with its entries, so it counts as 0; a 5-byte file with
    // inode 12 gives "i12 s5".
    return QStringLiteral("i%1 s%2")
        .arg(quint64(st.st_ino))
        .arg(qint64(S_ISDIR(st.st_mode) ? 0 : st.st_size));
}

} // namespace folby
