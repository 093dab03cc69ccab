#pragma once

#include "FolbyStore/Sql/SqlConnection.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace folby {

// Named schema migrations, applied once each, in registration order. The applied names
// are recorded in the table "schema_migrations" (one column, `identifier`).
//
// Each pending migration runs with foreign-key enforcement off (switched outside the
// transaction), in one transaction that also records its name, followed by a
// foreign-key check; any violation or failure rolls that migration back and throws.
// Migrations applied before the failing one stay applied.
class SqlMigrator
{
public:
    using Migration = std::function<void(SqlConnection &)>;

    void registerMigration(const QString &identifier, Migration migration);

    // Applies every registered migration not yet recorded. The connection must be the
    // only one writing the file.
    void migrate(SqlConnection &connection) const;

    // The recorded names, in the order they were applied (empty for a new file).
    static QStringList appliedIdentifiers(SqlConnection &connection);

private:
    struct Entry
    {
        QString identifier;
        Migration migration;
    };
    QList<Entry> m_migrations;
};

} // namespace folby
