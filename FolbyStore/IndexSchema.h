#pragma once

#include "FolbyStore/Sql/SqlMigrator.h"

namespace folby {

// The schema of the index database as its named migrations, registered in order:
// "v1", "v2-sensitive", "v3-autoname", "v4-effective-date" (an index over the
// effective date), "v5-journal-stages", "v6-statistics-indexes", "v7-bulk-load" (the
// record of a bulk load in progress) and "v8-innermost-roots" (each file row given to
// the innermost root that holds it).
namespace IndexSchema {
// Registers the migrations in order; with `through` given, only up to and including
// the migration of that name (a file at an earlier version, for tests).
void registerMigrations(SqlMigrator &migrator, const QString &through = {});
} // namespace IndexSchema

} // namespace folby
