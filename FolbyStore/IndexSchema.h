#pragma once

#include "FolbyStore/Sql/SqlMigrator.h"

namespace folby {

// The schema of the index database as its three named migrations:
// "v1", "v2-sensitive" and "v3-autoname", registered in that order.
namespace IndexSchema {
// Registers the migrations in order; with `through` given, only up to and including
// the migration of that name (a file at an earlier version, for tests).
void registerMigrations(SqlMigrator &migrator, const QString &through = {});
} // namespace IndexSchema

} // namespace folby
