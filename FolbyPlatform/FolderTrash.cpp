/*
 * Trashes an item by moving it into one fixed folder through FileMover and returning the path
 * where it ended up.
 */
#include "FolbyPlatform/FolderTrash.h"

#include "FolbyCore/PathText.h"
#include "FolbyPlatform/FileMover.h"
#include "FolbyPlatform/FsError.h"

#include <QDir>

#include <cerrno>

namespace folby {

FolderTrash::FolderTrash(QString directory)
    : m_directory(std::move(directory))
{ }

QString FolderTrash::trashAt(
    const FileMover::Folder &folder, const QString &name, MoveObserver *observer)
{
    // The target is obtained anew on each call, so only its path is kept between calls.
    const FileMover::Folder target = FileMover::Folder::create(m_directory);
    return FileMover::moveAt(
        folder, name, target, name, FileMover::Naming::Numbered, true, observer)
        .path;
}

void FolderTrash::dropReservation(const QString &trashedPath)
{
    FileMover::removePartials(PathText::deletingLastComponent(trashedPath));
}

} // namespace folby
