#include "IndexedTree.h"

#include "FolbyPlatform/FileFacts.h"
#include "FolbyStore/FolbyDatabase.h"

#include <QDirIterator>

namespace folby::test {

FileItem recordOf(const QString &path, qint64 rootID, const QString &volumeID)
{
    const auto stat = FileFacts::stat(path);
    if (!stat)
        return {};
    return FileItem(std::nullopt, rootID, volumeID, path, stat->inode, stat->size, stat->created,
        stat->modified, std::nullopt, std::nullopt, false, false, false, 0);
}

qint64 indexTree(FolbyDatabase &db, const QString &folder)
{
    const qint64 root = *db.addRoot(folder, QStringLiteral("local"), QStringLiteral("folder")).id;
    QList<FileItem> items;
    QDirIterator it(
        folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext())
        items.append(recordOf(it.next(), root));
    db.upsert(items);
    return root;
}

} // namespace folby::test
