/*
 * Makes a root for a folder, walks everything below it and stores the records in one upsert.
 */
#include "IndexedTree.h"

#include "FolbyStore/FolbyDatabase.h"

#include <QDirIterator>

namespace folby::test {

qint64 indexTree(FolbyDatabase &db, const QString &folder)
{
    const qint64 root = *db.addRoot(folder, QStringLiteral("local"), QStringLiteral("folder")).id;
    QList<FileItem> items;
    // Hidden files are taken too; links are left out, and linked folders are not entered.
    QDirIterator it(
        folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext())
        items.append(recordOf(it.next(), root));
    db.upsert(items);
    return root;
}

} // namespace folby::test
