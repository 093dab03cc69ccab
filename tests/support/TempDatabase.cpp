/*
 * Ties a database to its own temporary folder through the unique_ptr's deleter, which closes the
 * database before removing the files under it.
 */
#include "tests/support/TempDatabase.h"

#include "FolbyCore/Error.h"
#include "tests/support/RemoveTree.h"

#include <QDir>
#include <QFile>

#include <cstdlib>

namespace folby::test {

void TempDatabaseDeleter::operator()(FolbyDatabase *db) const
{
    delete db;
    if (!folder.isEmpty() && !removeTree(folder))
        qWarning("Couldn't remove the test database folder %s", qUtf8Printable(folder));
}

TempDatabase temporaryDatabase()
{
    // mkdtemp replaces the X's in this buffer, so the folder's name is read back from it.
    QByteArray pattern = QFile::encodeName(QDir::tempPath() + QStringLiteral("/folby-test-XXXXXX"));
    if (!::mkdtemp(pattern.data())) // 0700, unique
        throw Error(QStringLiteral("Couldn't create a temporary folder in ") + QDir::tempPath());
    const QString folder = QFile::decodeName(pattern);
    // Until the TempDatabase exists no deleter owns the folder, so a failed open must remove it
    // here.
    try {
        return TempDatabase(new FolbyDatabase(folder + QStringLiteral("/test.sqlite")),
            TempDatabaseDeleter { folder });
    } catch (...) {
        removeTree(folder);
        throw;
    }
}

} // namespace folby::test
