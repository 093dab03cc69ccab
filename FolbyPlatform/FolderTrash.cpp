#include "FolbyPlatform/FolderTrash.h"

#include "FolbyPlatform/FileMover.h"
#include "FolbyPlatform/FsError.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

namespace folby {

FolderTrash::FolderTrash(QString directory)
    : m_directory(std::move(directory))
{
}

QString FolderTrash::trash(const QString &path)
{
    if (!QDir().mkpath(m_directory))
        throw FsError::fromErrno(errno ? errno : EACCES);
    const QString name = QFileInfo(path).fileName();
    return FileMover::moveToFreeName(path, QDir(m_directory).absoluteFilePath(name),
                                     FileMover::Naming::Numbered);
}

} // namespace folby
