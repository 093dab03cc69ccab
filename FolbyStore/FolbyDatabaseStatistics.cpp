#include "FolbyStore/FolbyDatabase.h"

#include "FolbyStore/DatabaseSql.h"

#include <QHash>

#include <algorithm>
#include <optional>

namespace folby {

using namespace Qt::StringLiterals;
using namespace databasesql;

// Statistics and size snapshots ------------------------------------------------------------

QList<CategoryStat> FolbyDatabase::categoryStats() const
{
    // One category at a time, each its own read transaction along the category's index:
    // a category's count and bytes are of one moment, the categories of moments a little
    // apart.
    QList<CategoryStat> result;
    std::optional<QString> after;
    for (;;) {
        if (after)
            betweenPieces();
        const bool more = m_pool->read([&](SqlConnection &db) {
            SqlStatement &next = after
                ? db.cached(
                    u"SELECT category FROM files WHERE category > ? ORDER BY category LIMIT 1"_s)
                : db.cached(u"SELECT category FROM files ORDER BY category LIMIT 1"_s);
            if (after)
                next.bindText(1, *after);
            if (!next.step())
                return false;
            const QString name = next.text(0);
            next.reset();
            after = name;
            SqlStatement &totals
                = db.cached(u"SELECT COUNT(*), SUM(size) FROM files WHERE category = ?"_s);
            totals.bindText(1, name);
            const auto category = FileCategory::fromRawValue(name);
            if (totals.step() && category)
                result.append(
                    { *category, totals.int64(0), totals.isNull(1) ? 0 : totals.int64(1) });
            return true;
        });
        if (!more)
            return result;
    }
}

QList<SourceStat> FolbyDatabase::sourceStats() const
{
    // A web download is grouped by its site, any other by its kind. The read groups by
    // kind and name, which follows the order of their covering index (no sorting), and
    // the groups are merged here.
    return m_pool->read([](SqlConnection &db) {
        SqlStatement &statement
            = db.cached(u"SELECT source_kind, source_name, COUNT(*), SUM(size) FROM files\n"
                        "WHERE source_kind IS NOT NULL GROUP BY source_kind, source_name"_s);
        QList<SourceStat> result;
        // The value grouped by ("=" + a site or kind; "!" for a site without a name).
        QHash<QString, qsizetype> groups;
        while (statement.step()) {
            const QString kind = statement.text(0);
            const std::optional<QString> name
                = statement.isNull(1) ? std::nullopt : std::optional<QString>(statement.text(1));
            const QString group = kind != u"web"_s ? u'=' + kind : name ? u'=' + *name : u"!"_s;
            const qint64 count = statement.int64(2);
            const qint64 bytes = statement.isNull(3) ? 0 : statement.int64(3);
            const auto found = groups.constFind(group);
            if (found != groups.cend()) {
                result[*found].count += count;
                result[*found].bytes += bytes;
                continue;
            }
            groups.insert(group, result.size());
            result.append({ kind, name.value_or(kind), count, bytes });
        }
        std::stable_sort(result.begin(), result.end(),
            [](const SourceStat &a, const SourceStat &b) { return a.count > b.count; });
        return result;
    });
}

qint64 FolbyDatabase::totalCount() const
{
    return m_pool->read(
        [](SqlConnection &db) { return countOf(db, u"SELECT COUNT(*) FROM files"_s); });
}

qint64 FolbyDatabase::recordSnapshot(const QString &day)
{
    return m_pool->write([&](SqlConnection &db) {
        // The day's rows are replaced as a whole, so a category emptied since an
        // earlier recording that day does not keep its old figures.
        SqlStatement &clear = db.cached(u"DELETE FROM size_snapshots WHERE day = ?"_s);
        clear.bindText(1, day);
        clear.run();
        SqlStatement &insert
            = db.cached(u"INSERT OR REPLACE INTO size_snapshots(day, category, bytes, count)\n"
                        "SELECT ?, category, SUM(size), COUNT(*) FROM files GROUP BY category"_s);
        insert.bindText(1, day);
        insert.run();
        SqlStatement &total
            = db.cached(u"SELECT COALESCE(SUM(count), 0) FROM size_snapshots WHERE day = ?"_s);
        total.bindText(1, day);
        const qint64 files = total.firstInt64().value_or(0);
        return files;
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
            result.append({ statement.text(0), *category, statement.int64(2) });
        }
        return result;
    });
}

} // namespace folby
