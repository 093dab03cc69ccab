// Reads that serve the search's choice of plan: counts from the full-text indexes
// alone, a bounded attempt at a plan, and the planner's statistics.

#include "FolbyStore/FolbyDatabase.h"

#include "FolbyStore/Sql/DatabaseError.h"
#include "FolbyStore/Sql/SqlInterruption.h"

#include <sqlite3.h>

#include <algorithm>

namespace folby {

using namespace Qt::StringLiterals;

namespace {

// SQLite calls the progress handler every this many virtual-machine steps.
constexpr int kStepsPerCall = 1000;

struct Budget
{
    qint64 callsLeft = 0;
    // The read's own interruption (a superseded keystroke), whose progress handler the
    // budget's stands in for while it is installed.
    SqlInterruption *interruption = nullptr;
};

int spend(void *context)
{
    auto *budget = static_cast<Budget *>(context);
    if (budget->interruption && budget->interruption->isInterrupted())
        return 1;
    return --budget->callsLeft < 0 ? 1 : 0; // non-zero interrupts the statement
}

int stopWhenInterrupted(void *interruption)
{
    return static_cast<SqlInterruption *>(interruption)->isInterrupted() ? 1 : 0;
}

// Installs a step budget on a connection for the lifetime of the object, then gives
// the connection back to the read's interruption, if it has one, so that the read's
// later statements can still be stopped by it.
class BudgetGuard
{
public:
    BudgetGuard(SqlConnection &db, qint64 steps)
        : m_db(db)
    {
        m_budget.callsLeft = std::max<qint64>(1, steps / kStepsPerCall);
        m_budget.interruption = SqlInterruption::current();
        sqlite3_progress_handler(m_db.handle(), kStepsPerCall, spend, &m_budget);
    }
    ~BudgetGuard()
    {
        if (m_budget.interruption)
            sqlite3_progress_handler(
                m_db.handle(), kStepsPerCall, stopWhenInterrupted, m_budget.interruption);
        else
            sqlite3_progress_handler(m_db.handle(), 0, nullptr, nullptr);
    }

    bool spent() const { return m_budget.callsLeft < 0; }

private:
    SqlConnection &m_db;
    Budget m_budget;
};

} // namespace

qint64 FolbyDatabase::countOnly(const QString &where, const QList<SqlValue> &arguments) const
{
    return m_pool->read([&](SqlConnection &db) {
        SqlStatement &statement = db.cached(u"SELECT COUNT(*) FROM files WHERE "_s + where);
        statement.bindAll(arguments);
        return statement.step() && !statement.isNull(0) ? statement.int64(0) : qint64(0);
    });
}

std::optional<QList<FileItem>> FolbyDatabase::filesWithin(const QString &where,
    const QList<SqlValue> &arguments, const QString &order, qint64 limit, qint64 offset,
    qint64 budget) const
{
    const QString sql = u"SELECT files.* FROM files WHERE "_s + where + u" ORDER BY "_s + order
        + u" LIMIT "_s + QString::number(limit) + u" OFFSET "_s + QString::number(offset);
    return m_pool->read([&](SqlConnection &db) -> std::optional<QList<FileItem>> {
        SqlStatement &statement = db.cached(sql);
        statement.bindAll(arguments);
        BudgetGuard guard(db, budget);
        QList<FileItem> result;
        try {
            while (statement.step())
                result.append(FileItem::decode(statement));
        } catch (const DatabaseError &error) {
            if (error.code() == SQLITE_INTERRUPT && guard.spent())
                return std::nullopt;
            throw;
        }
        return result;
    });
}

QList<FileItem> FolbyDatabase::filesAmong(const QString &among,
    const QList<SqlValue> &amongArguments, const QString &where, const QList<SqlValue> &arguments,
    const QString &order, qint64 limit, qint64 offset) const
{
    // The narrow rows are gathered first; CROSS JOIN keeps them the outer loop, each
    // row then read by its id. The gathered column has its own name, so "id" in
    // `where` and `order` still means the file's.
    const QString sql = u"WITH among(among_id) AS MATERIALIZED (SELECT id FROM files WHERE "_s
        + among + u") SELECT files.* FROM among CROSS JOIN files ON files.id = among.among_id"_s
        + u" WHERE "_s + where + u" ORDER BY "_s + order + u" LIMIT "_s + QString::number(limit)
        + u" OFFSET "_s + QString::number(offset);
    return m_pool->read([&](SqlConnection &db) {
        SqlStatement &statement = db.cached(sql);
        statement.bindAll(amongArguments + arguments);
        QList<FileItem> result;
        while (statement.step())
            result.append(FileItem::decode(statement));
        return result;
    });
}

std::optional<QList<FileKey>> FolbyDatabase::fileKeysWithin(const QString &where,
    const QList<SqlValue> &arguments, const QString &order, qint64 limit, qint64 offset,
    qint64 budget) const
{
    const QString sql = u"SELECT "_s + keyColumns() + u" FROM files WHERE "_s + where
        + u" ORDER BY "_s + order + u" LIMIT "_s + QString::number(limit) + u" OFFSET "_s
        + QString::number(offset);
    return m_pool->read([&](SqlConnection &db) -> std::optional<QList<FileKey>> {
        SqlStatement &statement = db.cached(sql);
        statement.bindAll(arguments);
        BudgetGuard guard(db, budget);
        QList<FileKey> result;
        try {
            while (statement.step())
                result.append(readKey(statement));
        } catch (const DatabaseError &error) {
            if (error.code() == SQLITE_INTERRUPT && guard.spent())
                return std::nullopt;
            throw;
        }
        return result;
    });
}

QList<FileKey> FolbyDatabase::fileKeysAmong(const QString &among,
    const QList<SqlValue> &amongArguments, const QString &where, const QList<SqlValue> &arguments,
    const QString &order, qint64 limit, qint64 offset) const
{
    // As filesAmong(): the gathered column has its own name, so "id" is the file's.
    const QString sql = u"WITH among(among_id) AS MATERIALIZED (SELECT id FROM files WHERE "_s
        + among + u") SELECT "_s + keyColumns()
        + u" FROM among CROSS JOIN files ON files.id = among.among_id"_s + u" WHERE "_s + where
        + u" ORDER BY "_s + order + u" LIMIT "_s + QString::number(limit) + u" OFFSET "_s
        + QString::number(offset);
    return m_pool->read([&](SqlConnection &db) {
        SqlStatement &statement = db.cached(sql);
        statement.bindAll(amongArguments + arguments);
        QList<FileKey> result;
        while (statement.step())
            result.append(readKey(statement));
        return result;
    });
}

FileTotals FolbyDatabase::countAmong(const QString &among, const QList<SqlValue> &amongArguments,
    const QString &where, const QList<SqlValue> &arguments) const
{
    const QString sql = u"WITH among(among_id) AS MATERIALIZED (SELECT id FROM files WHERE "_s
        + among + u") SELECT COUNT(*), COALESCE(SUM(size), 0) FROM among"_s
        + u" CROSS JOIN files ON files.id = among.among_id WHERE "_s + where;
    return m_pool->read([&](SqlConnection &db) {
        SqlStatement &statement = db.cached(sql);
        statement.bindAll(amongArguments + arguments);
        FileTotals totals;
        if (statement.step()) {
            totals.count = statement.isNull(0) ? 0 : statement.int64(0);
            totals.bytes = statement.isNull(1) ? 0 : statement.int64(1);
        }
        return totals;
    });
}

qint64 FolbyDatabase::countUpTo(
    const QString &where, const QList<SqlValue> &arguments, qint64 cap) const
{
    return m_pool->read([&](SqlConnection &db) {
        SqlStatement &statement = db.cached(
            u"SELECT COUNT(*) FROM (SELECT 1 FROM files WHERE "_s + where + u" LIMIT ?)"_s);
        statement.bindAll(arguments + QList<SqlValue> { SqlValue(cap) });
        return statement.step() ? statement.int64(0) : qint64(0);
    });
}

qint64 FolbyDatabase::nameMatchCount(const QString &expression, std::optional<qint64> cap) const
{
    return m_pool->read([&](SqlConnection &db) {
        SqlStatement &statement = cap
            ? db.cached(u"SELECT COUNT(*) FROM (SELECT 1 FROM files_fts WHERE files_fts MATCH ? "
                        "LIMIT ?)"_s)
            : db.cached(u"SELECT COUNT(*) FROM files_fts WHERE files_fts MATCH ?"_s);
        statement.bindText(1, expression);
        if (cap)
            statement.bindInt64(2, *cap);
        return statement.step() ? statement.int64(0) : qint64(0);
    });
}

qint64 FolbyDatabase::nameOrTextMatchCount(
    const QString &nameExpression, const QString &textExpression) const
{
    return m_pool->read([&](SqlConnection &db) {
        SqlStatement &names
            = db.cached(u"SELECT COUNT(*) FROM files_fts WHERE files_fts MATCH ?"_s);
        names.bindText(1, nameExpression);
        const qint64 byName = names.step() ? names.int64(0) : 0;
        names.reset();
        // Recognised text is rare beside names: its matches are checked one by one.
        SqlStatement &texts = db.cached(
            u"SELECT COUNT(*) FROM ocr_fts WHERE ocr_fts MATCH ?1\n"
            "AND EXISTS (SELECT 1 FROM files WHERE files.id = ocr_fts.rowid)\n"
            "AND rowid NOT IN (SELECT rowid FROM files_fts WHERE files_fts MATCH ?2)"_s);
        texts.bindText(1, textExpression);
        texts.bindText(2, nameExpression);
        const qint64 byTextOnly = texts.step() ? texts.int64(0) : 0;
        texts.reset();
        return byName + byTextOnly;
    });
}

std::optional<std::pair<QStringList, qint64>> FolbyDatabase::nameTermsStartingWith(
    const QString &prefix, qsizetype maxTerms) const
{
    return m_pool->read([&](SqlConnection &db) -> std::optional<std::pair<QStringList, qint64>> {
        // The index's own list of terms, made on each connection (in its temporary
        // schema, so a read-only one can hold it too).
        db.execute(u"CREATE VIRTUAL TABLE IF NOT EXISTS temp.files_fts_terms "
                   "USING fts5vocab(main, files_fts, row)"_s);
        // Every term beginning with the prefix sorts between it and the prefix followed
        // by the last code point.
        SqlStatement &statement = db.cached(
            u"SELECT term, doc FROM temp.files_fts_terms WHERE term >= ?1 AND term <= ?2 LIMIT ?3"_s);
        statement.bindText(1, prefix);
        statement.bindText(2, prefix + QString::fromUcs4(U"\U0010FFFF", 1));
        statement.bindInt64(3, maxTerms + 1);
        QStringList terms;
        qint64 names = 0;
        while (statement.step()) {
            terms << statement.text(0);
            names += statement.int64(1);
        }
        if (terms.size() > maxTerms)
            return std::nullopt;
        return std::pair { terms, names };
    });
}

QStringList FolbyDatabase::extensions() const
{
    return m_pool->read([](SqlConnection &db) {
        // One step down the extension index per distinct extension.
        SqlStatement &statement = db.cached(
            u"WITH RECURSIVE e(x) AS (SELECT MIN(ext) FROM files UNION ALL "
            "SELECT (SELECT MIN(ext) FROM files WHERE ext > e.x) FROM e WHERE e.x IS NOT NULL) "
            "SELECT x FROM e WHERE x IS NOT NULL"_s);
        QStringList extensions;
        while (statement.step())
            extensions << statement.text(0);
        return extensions;
    });
}

qint64 FolbyDatabase::fileIDBound() const
{
    return m_pool->read([](SqlConnection &db) {
        return db.cached(u"SELECT MAX(id) FROM files"_s).firstInt64().value_or(0);
    });
}

void FolbyDatabase::analyze()
{
    // A sampled analysis: a few thousand rows per index tell the planner enough. Only of
    // the files' table: the change log, nearly empty when a crawl's load ends, would be
    // taken for one row ever after, and read whole where a change's number finds its place.
    m_pool->withWriter([](SqlConnection &db) {
        db.execute(u"PRAGMA analysis_limit = 4000"_s);
        db.execute(u"ANALYZE files"_s);
    });
}

} // namespace folby
