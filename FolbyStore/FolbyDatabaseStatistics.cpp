#include "FolbyStore/FolbyDatabase.h"

#include "FolbyStore/DatabaseSql.h"

namespace folby {

using namespace Qt::StringLiterals;
using namespace databasesql;

// Statistics and size snapshots ------------------------------------------------------------

QList<CategoryStat> FolbyDatabase::categoryStats() const
{
    return m_pool->read([](SqlConnection &db) {
        SqlStatement &statement = db.cached(
            u"SELECT category, COUNT(*) AS c, SUM(size) AS b FROM files GROUP BY category"_s);
        QList<CategoryStat> result;
        while (statement.step()) {
            const auto category = FileCategory::fromRawValue(statement.text(0));
            if (!category)
                continue;
            result.append({*category, statement.int64(1),
                           statement.isNull(2) ? 0 : statement.int64(2)});
        }
        return result;
    });
}

QList<SourceStat> FolbyDatabase::sourceStats() const
{
    return m_pool->read([](SqlConnection &db) {
        SqlStatement &statement = db.cached(
            u"SELECT source_kind AS k, source_name AS n, COUNT(*) AS c, SUM(size) AS b FROM files\n"
            "WHERE source_kind IS NOT NULL\n"
            "GROUP BY CASE WHEN source_kind = 'web' THEN source_name ELSE source_kind END\n"
            "ORDER BY c DESC"_s);
        QList<SourceStat> result;
        while (statement.step()) {
            SourceStat stat;
            stat.kind = statement.text(0);
            stat.name = statement.isNull(1) ? stat.kind : statement.text(1);
            stat.count = statement.int64(2);
            stat.bytes = statement.isNull(3) ? 0 : statement.int64(3);
            result.append(stat);
        }
        return result;
    });
}

qint64 FolbyDatabase::totalCount() const
{
    return m_pool->read([](SqlConnection &db) { return countOf(db, u"SELECT COUNT(*) FROM files"_s); });
}

void FolbyDatabase::recordSnapshot(const QString &day)
{
    m_pool->write([&](SqlConnection &db) {
        // The day's rows are replaced as a whole, so a category emptied since an
        // earlier recording that day does not keep its old figures.
        SqlStatement &clear = db.cached(u"DELETE FROM size_snapshots WHERE day = ?"_s);
        clear.bindText(1, day);
        clear.run();
        SqlStatement &insert = db.cached(
            u"INSERT OR REPLACE INTO size_snapshots(day, category, bytes, count)\n"
            "SELECT ?, category, SUM(size), COUNT(*) FROM files GROUP BY category"_s);
        insert.bindText(1, day);
        insert.run();
    });
}

QList<SizeSnapshot> FolbyDatabase::snapshots(const QString &sinceDay) const
{
    return m_pool->read([&](SqlConnection &db) {
        SqlStatement &statement = db.cached(
            u"SELECT day, category, bytes FROM size_snapshots WHERE day >= ? ORDER BY day"_s);
        statement.bindText(1, sinceDay);
        QList<SizeSnapshot> result;
        while (statement.step()) {
            const auto category = FileCategory::fromRawValue(statement.text(1));
            if (!category)
                continue;
            result.append({statement.text(0), *category, statement.int64(2)});
        }
        return result;
    });
}

} // namespace folby
