/*
 * Brings a database's schema up to date by running the registered migrations whose names it has
 * not recorded yet. The recorded names are read once, before the loop; each pending migration then
 * commits its changes together with its own name. A failure therefore leaves the earlier
 * migrations recorded, and the next call resumes at the one that failed.
 */
#include "FolbyStore/Sql/SqlMigrator.h"

#include "FolbyStore/Sql/DatabaseError.h"

#include <sqlite3.h>

namespace folby {

namespace {

const QString kCreateTable = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS schema_migrations (identifier TEXT NOT NULL PRIMARY KEY)");

// Asked first because preparing a SELECT on a missing table is an error, and a new file has no
// such table.
bool hasBookkeeping(SqlConnection &connection)
{
    SqlStatement &statement = connection.cached(QStringLiteral(
        "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'schema_migrations'"));
    const bool found = statement.step();
    statement.reset();
    return found;
}

} // namespace

const QString &SqlMigrator::bookkeepingTable()
{
    static const QString name = QStringLiteral("schema_migrations");
    return name;
}

// Identifiers must be unique: a pending one registered twice would run twice, and its second
// INSERT would break the primary key.
void SqlMigrator::registerMigration(const QString &identifier, Migration migration)
{
    m_migrations.append({ identifier, std::move(migration) });
}

QStringList SqlMigrator::appliedIdentifiers(SqlConnection &connection)
{
    QStringList applied;
    if (!hasBookkeeping(connection))
        return applied;
    SqlStatement &statement = connection.cached(
        QStringLiteral("SELECT identifier FROM schema_migrations ORDER BY rowid"));
    while (statement.step())
        applied.append(statement.text(0));
    return applied;
}

void SqlMigrator::migrate(SqlConnection &connection) const
{
    // The bookkeeping table is created inside the first migration's transaction, so a
    // file whose first migration fails is left exactly as it was.
    const QStringList applied = appliedIdentifiers(connection);
    connection.releaseStatements();

    for (const Entry &entry : m_migrations) {
        if (applied.contains(entry.identifier))
            continue;
        connection.execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
        try {
            connection.begin(true);
            connection.execute(kCreateTable);
            entry.migration(connection);
            SqlStatement &record = connection.cached(
                QStringLiteral("INSERT INTO schema_migrations(identifier) VALUES (?)"));
            record.bindText(1, entry.identifier);
            record.run();

            const QString check = QStringLiteral("PRAGMA foreign_key_check");
            // The check yields one row per violation, so a single row is enough to fail; the table
            // name is read before the reset ends that row.
            SqlStatement &violations = connection.cached(check);
            if (violations.step()) {
                const QString table = violations.text(0);
                violations.reset();
                throw DatabaseError(SQLITE_CONSTRAINT,
                    QStringLiteral("FOREIGN KEY constraint failed in table ") + table, check);
            }
            connection.commit();
        } catch (...) {
            connection.rollback();
            connection.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
            throw;
        }
        connection.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
    }
}

} // namespace folby
