#include "FolbyStore/FolbyDatabase.h"

#include "FolbyCore/Clock.h"
#include "FolbyCore/Logging.h"
#include "FolbyStore/DatabaseSql.h"
#include "FolbyStore/EffectiveDate.h"

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>

namespace folby {

using namespace Qt::StringLiterals;
using namespace databasesql;

namespace {

struct Dropped
{
    QString name;
    QString type; // "index" or "trigger"
    QString sql;
};

// The writer's page cache while rows stream in without their indexes. The path index
// (the one kept) takes its inserts in walk order, scattered over the whole tree, but a
// larger cache bought no speed at a million rows (the pages come back from the
// system's file cache) and cost the process 30 MiB.
constexpr int kBulkCacheKiB = 8 * 1024;

// The writer's page cache while the indexes are built. Each sorter thread holds up to
// this much of keys before it writes a sorted run out: small runs sort within the
// processor's caches and merge cheaply, measured faster than large ones, and leave the
// process smaller.
constexpr int kIndexBuildCacheKiB = 4 * 1024;
// The memory the name index gathers its entries in before it writes them out: its own
// default for each write, more for a rebuild of every row.
constexpr qint64 kNameIndexHashBytes = 1024 * 1024;
constexpr qint64 kNameIndexBuildHashBytes = 16 * 1024 * 1024;

void setNameIndexHash(SqlConnection &db, qint64 bytes)
{
    SqlStatement &set
        = db.cached(u"INSERT INTO files_fts(files_fts, rank) VALUES ('hashsize', ?)"_s);
    set.bindInt64(1, bytes);
    set.run();
}

// Indexes that searches read, created first so a search is fast again soonest; the rest
// serve enrichment, duplicates and clean-up.
int buildRank(const QString &index)
{
    static const QStringList first
        = { EffectiveDate::indexName(), u"files_category_effective"_s, u"files_ext_effective"_s,
              u"files_dir"_s, u"files_size"_s, u"files_category_size"_s, u"files_source_size"_s };
    const qsizetype at = first.indexOf(index);
    return at < 0 ? int(first.size()) : int(at);
}

bool exists(SqlConnection &db, const QString &name)
{
    SqlStatement &statement = db.cached(u"SELECT 1 FROM sqlite_master WHERE name = ?"_s);
    statement.bindText(1, name);
    const bool found = statement.step();
    statement.reset();
    return found;
}

QString quoted(const QString &name)
{
    QString text = name;
    text.replace(u'"', u"\"\""_s);
    return u'"' + text + u'"';
}

// Whether a bulk load is recorded: its root row, or definitions still to restore.
bool loadRecorded(SqlConnection &db)
{
    if (!exists(db, u"bulk_load"_s))
        return false;
    return countOf(db,
               u"SELECT (SELECT COUNT(*) FROM bulk_load) + "
               "(SELECT COUNT(*) FROM bulk_load_dropped)"_s)
        > 0;
}

} // namespace

bool FolbyDatabase::beginBulkLoad(qint64 rootID, const QStringList &kept)
{
    const bool begun = m_pool->write([&](SqlConnection &db) {
        if (countOf(db, u"SELECT COUNT(*) FROM bulk_load"_s) > 0)
            return false;
        SqlStatement &marker
            = db.cached(u"INSERT INTO bulk_load(root_id, begun_at) VALUES (?, ?)"_s);
        marker.bindAll({ rootID, Clock::now() });
        marker.run();

        // Every index of the table that has a definition of its own (the path's unique
        // index belongs to the table and stays) and every trigger that writes the name
        // index or the change log, as the schema holds them now: one added by any later
        // migration is covered too. Other triggers on files stay.
        QList<Dropped> dropped;
        SqlStatement &schema = db.cached(
            u"SELECT name, type, sql FROM sqlite_master WHERE tbl_name = 'files' AND sql IS NOT "
            u"NULL "
            "AND (type = 'index' OR (type = 'trigger' AND (sql LIKE '%files_fts%' OR sql LIKE '%files_changes%'))) ORDER BY rowid"_s);
        while (schema.step()) {
            if (!kept.contains(schema.text(0)))
                dropped.append({ schema.text(0), schema.text(1), schema.text(2) });
        }
        SqlStatement &record
            = db.cached(u"INSERT INTO bulk_load_dropped(name, type, sql) VALUES (?, ?, ?)"_s);
        for (const Dropped &d : std::as_const(dropped)) {
            record.bindAll({ d.name, d.type, d.sql });
            record.run();
        }
        for (const Dropped &d : std::as_const(dropped))
            db.execute(
                (d.type == u"index"_s ? u"DROP INDEX "_s : u"DROP TRIGGER "_s) + quoted(d.name));
        return true;
    });
    if (begun) {
        m_pool->withWriter([](SqlConnection &db) {
            db.execute(u"PRAGMA cache_size = -"_s + QString::number(kBulkCacheKiB));
        });
    }
    return begun;
}

std::optional<qint64> FolbyDatabase::bulkLoadRoot() const
{
    return m_pool->read([](SqlConnection &db) -> std::optional<qint64> {
        if (!exists(db, u"bulk_load"_s))
            return std::nullopt;
        return db.cached(u"SELECT root_id FROM bulk_load LIMIT 1"_s).firstInt64();
    });
}

void FolbyDatabase::finishBulkLoad(const std::function<void()> &searchable)
{
    // Index builds sort through temporary files rather than memory, on a few threads.
    const int threads = std::clamp(QThread::idealThreadCount() / 2, 1, 4);
    m_pool->withWriter([&](SqlConnection &db) {
        db.execute(u"PRAGMA temp_store = FILE"_s);
        db.execute(u"PRAGMA threads = "_s + QString::number(threads));
        db.execute(u"PRAGMA cache_size = -"_s + QString::number(kIndexBuildCacheKiB));
    });
    struct Restore
    {
        SqlPool &pool;
        ~Restore()
        {
            try {
                pool.withWriter([](SqlConnection &db) {
                    useWriterTempStore(db);
                    db.execute(u"PRAGMA threads = 0"_s);
                    db.execute(u"PRAGMA cache_size = -2000"_s);
                });
            } catch (const std::exception &error) {
                qCWarning(lcStore)
                    << "Couldn't restore the writer's settings after a bulk load:" << error.what();
            }
        }
    } restore { *m_pool };

    QList<Dropped> dropped = m_pool->write([](SqlConnection &db) {
        QList<Dropped> list;
        SqlStatement &statement
            = db.cached(u"SELECT name, type, sql FROM bulk_load_dropped ORDER BY rowid"_s);
        while (statement.step())
            list.append({ statement.text(0), statement.text(1), statement.text(2) });
        return list;
    });

    QElapsedTimer timer;
    timer.start();
    // The name index first, rebuilt from every row and given back its triggers in one
    // transaction: no write can fall between the two.
    m_pool->write([&](SqlConnection &db) {
        const SqlInterruption::Attachment interruptible(db);
        // Built from larger runs held in memory: fewer segments written and merged again,
        // a quarter less time for a million names. The default comes back after.
        setNameIndexHash(db, kNameIndexBuildHashBytes);
        db.execute(u"INSERT INTO files_fts(files_fts) VALUES ('rebuild')"_s);
        setNameIndexHash(db, kNameIndexHashBytes);
        for (const Dropped &d : std::as_const(dropped)) {
            if (d.type == u"trigger"_s && !exists(db, d.name))
                db.execute(d.sql);
        }
        db.execute(u"DELETE FROM bulk_load_dropped WHERE type = 'trigger'"_s);
        // Every row may be new to what follows the change log: it reads them all again.
        if (exists(db, u"files_changes"_s))
            db.execute(u"INSERT INTO files_changes(file_id) VALUES (0)"_s);
    });

    const qint64 nameIndexMs = timer.elapsed();
    // Then each index in a transaction of its own, those searches read first.
    dropped.removeIf([](const Dropped &d) { return d.type != u"index"_s; });
    std::stable_sort(dropped.begin(), dropped.end(),
        [](const Dropped &a, const Dropped &b) { return buildRank(a.name) < buildRank(b.name); });
    bool told = false;
    auto tellSearchable = [&] {
        if (!told && searchable)
            searchable();
        told = true;
    };
    for (const Dropped &d : std::as_const(dropped)) {
        if (buildRank(d.name) > 0)
            tellSearchable();
        m_pool->write([&](SqlConnection &db) {
            const SqlInterruption::Attachment interruptible(db);
            if (!exists(db, d.name))
                db.execute(d.sql);
            SqlStatement &done = db.cached(u"DELETE FROM bulk_load_dropped WHERE name = ?"_s);
            done.bindText(1, d.name);
            done.run();
        });
    }
    tellSearchable();
    m_pool->write([](SqlConnection &db) {
        db.execute(u"DELETE FROM bulk_load"_s);
        db.execute(u"DELETE FROM bulk_load_dropped"_s);
    });
    qCDebug(lcStore) << "Bulk load finished: name index" << nameIndexMs << "ms, then"
                     << dropped.size() << "indexes" << timer.elapsed() - nameIndexMs << "ms";
}

void FolbyDatabase::finishInterruptedBulkLoad()
{
    const bool recorded = m_pool->withWriter([this](SqlConnection &db) {
        const bool found = loadRecorded(db);
        if (found)
            m_cutBulkLoadRoot
                = db.cached(u"SELECT root_id FROM bulk_load LIMIT 1"_s).firstInt64().value_or(-1);
        db.releaseStatements();
        return found;
    });
    if (!recorded)
        return;
    qCWarning(lcStore) << "Finishing a bulk load that was cut short: rebuilding the indexes of"
                       << path();
    finishBulkLoad();
}

} // namespace folby
