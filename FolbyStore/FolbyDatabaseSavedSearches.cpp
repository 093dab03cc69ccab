/*
 * Saves, lists and deletes searches, keeping each query's spec as JSON text in spec_json and
 * parsing it again on each listing.
 */
#include "FolbyStore/FolbyDatabase.h"

#include "FolbyCore/Clock.h"
#include "FolbyCore/Error.h"
#include "FolbyCore/Logging.h"
#include "FolbyStore/DatabaseSql.h"

namespace folby {

using namespace Qt::StringLiterals;
using namespace databasesql;

// Saved searches --------------------------------------------------------------------------

qint64 FolbyDatabase::saveSearch(
    const QString &name, const QString &queryText, const QuerySpec &spec)
{
    // Converted before the write starts, so the callback only binds and inserts.
    const QString json = QString::fromUtf8(spec.toJsonText());
    return m_pool->write([&](SqlConnection &db) {
        SqlStatement &statement = db.cached(
            u"INSERT INTO saved_searches(name, query_text, spec_json, created_at) VALUES (?,?,?,?)"_s);
        statement.bindAll({ name, queryText, json, Clock::now() });
        statement.run();
        // id is the table's INTEGER PRIMARY KEY, so the rowid SQLite reports is the id
        // deleteSavedSearch() takes. It belongs to this connection, so it is read before any other
        // insert.
        return db.lastInsertRowId();
    });
}

// Oldest first; searches with equal created_at come in no set order.
QList<SavedSearch> FolbyDatabase::savedSearches() const
{
    return m_pool->read([](SqlConnection &db) {
        SqlStatement &statement = db.cached(u"SELECT * FROM saved_searches ORDER BY created_at"_s);
        QList<SavedSearch> result;
        while (statement.step()) {
            SavedSearch search;
            search.id = statement.requiredInt64("id"_L1);
            search.name = statement.requiredText("name"_L1);
            search.queryText = statement.requiredText("query_text"_L1);
            try {
                search.spec
                    = QuerySpec::fromJsonText(statement.requiredText("spec_json"_L1).toUtf8());
            } catch (const Error &error) {
                // A query that no longer reads hides only this search.
                qCWarning(
                    lcStore, "Saved search %lld no longer reads: %s", search.id, error.what());
                // The row stays stored: with the second of three unreadable, the first and third
                // are returned.
                continue;
            }
            result.append(std::move(search));
        }
        return result;
    });
}

// An id without a row deletes nothing, and AUTOINCREMENT keeps a deleted id from being reused.
void FolbyDatabase::deleteSavedSearch(qint64 id)
{
    m_pool->write([&](SqlConnection &db) {
        SqlStatement &statement = db.cached(u"DELETE FROM saved_searches WHERE id = ?"_s);
        statement.bindInt64(1, id);
        statement.run();
    });
}

} // namespace folby
