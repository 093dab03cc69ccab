#include "FileFixture.h"

#include "FolbyPlatform/FileFacts.h"
#include "FolbyStore/FolbyDatabase.h"

namespace folby::test {

FileItem makeFile(
    qint64 rootID, const QString &path, qint64 size, std::optional<QDateTime> modifiedAt)
{
    return FileItem(std::nullopt, rootID, QStringLiteral("local"), path, 1, size, std::nullopt,
        std::move(modifiedAt), std::nullopt, std::nullopt, false, false, false, 0);
}

FileItem listedFile(qint64 id, const QString &path, qint64 size)
{
    FileItem item = makeFile(0, path, size, std::nullopt);
    item.id = id;
    return item;
}

FileItem recordOf(const QString &path, qint64 rootID, const QString &volumeID)
{
    const auto stat = FileFacts::stat(path);
    FileItem item = makeFile(rootID, path, 0, std::nullopt);
    item.volumeID = volumeID;
    item.inode = 0;
    if (stat) {
        item.inode = stat->inode;
        item.size = stat->size;
        item.createdAt = stat->created;
        item.modifiedAt = stat->modified;
    }
    return item;
}

FileItem indexFile(FolbyDatabase &db, qint64 rootID, const QString &path)
{
    const FileItem item = recordOf(path, rootID);
    db.upsert({ item });
    return db.file(path).value_or(item);
}

} // namespace folby::test
