#pragma once

#include "FolbyStore/FolbyDatabase.h"

#include <QString>

#include <memory>

namespace folby::test {

// Closes the database, then removes its folder with everything in it.
struct TempDatabaseDeleter
{
    QString folder;
    void operator()(FolbyDatabase *db) const;
};

// A database that owns its temporary folder.
using TempDatabase = std::unique_ptr<FolbyDatabase, TempDatabaseDeleter>;

// A fresh database "test.sqlite" in a new private folder of the temporary directory;
// the folder goes when the database is destroyed. Throws when it cannot be made.
TempDatabase temporaryDatabase();

} // namespace folby::test
