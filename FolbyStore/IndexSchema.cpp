#include "FolbyStore/IndexSchema.h"

#include "FolbyStore/EffectiveDate.h"
#include "FolbyStore/Sql/SqlStatement.h"

namespace folby::IndexSchema {

namespace {

void v1(SqlConnection &db)
{
    db.execute(QStringLiteral(R"(CREATE TABLE roots (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    path TEXT NOT NULL UNIQUE,
    volume_id TEXT NOT NULL,
    kind TEXT NOT NULL,
    last_event_id INTEGER NOT NULL DEFAULT 0,
    generation INTEGER NOT NULL DEFAULT 0,
    added_at DATETIME NOT NULL
))"));

    db.execute(QStringLiteral(R"(CREATE TABLE files (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    root_id INTEGER NOT NULL REFERENCES roots(id) ON DELETE CASCADE,
    volume_id TEXT NOT NULL,
    path TEXT NOT NULL UNIQUE,
    dir_path TEXT NOT NULL,
    inode INTEGER NOT NULL,
    name TEXT NOT NULL,
    ext TEXT NOT NULL,
    category TEXT NOT NULL,
    size INTEGER NOT NULL,
    private_size INTEGER,
    created_at DATETIME,
    modified_at DATETIME,
    added_at DATETIME,
    last_opened_at DATETIME,
    source_kind TEXT,
    source_name TEXT,
    source_domain TEXT,
    source_url TEXT,
    is_screenshot BOOLEAN NOT NULL DEFAULT 0,
    is_cloud_only BOOLEAN NOT NULL DEFAULT 0,
    width INTEGER,
    height INTEGER,
    duration DOUBLE,
    page_count INTEGER,
    camera_make TEXT,
    hash_partial TEXT,
    hash_full TEXT,
    ocr_state INTEGER NOT NULL DEFAULT 0,
    facts_state INTEGER NOT NULL DEFAULT 0,
    seen_generation INTEGER NOT NULL DEFAULT 0
))"));

    db.execute(QStringLiteral(R"(
CREATE INDEX files_category_added ON files(category, added_at);
CREATE INDEX files_size ON files(size);
CREATE INDEX files_dir ON files(dir_path);
CREATE INDEX files_source ON files(source_kind);
CREATE INDEX files_ext ON files(ext);
CREATE INDEX files_root_gen ON files(root_id, seen_generation);
CREATE INDEX files_inode ON files(volume_id, inode);
CREATE INDEX files_ocr_pending ON files(ocr_state) WHERE ocr_state = 0;
CREATE INDEX files_facts_pending ON files(facts_state) WHERE facts_state = 0;
CREATE INDEX files_hash ON files(size, hash_partial);
)"));

    // The name index reads its names from "files" and is kept in step by triggers.
    db.execute(QStringLiteral(
        "CREATE VIRTUAL TABLE files_fts USING fts5(name, content='files', content_rowid='id', "
        "tokenize='trigram')"));
    db.execute(QStringLiteral(R"(CREATE TRIGGER files_fts_insert AFTER INSERT ON files BEGIN
    INSERT INTO files_fts(rowid, name) VALUES (new.id, new.name);
END)"));
    db.execute(QStringLiteral(R"(CREATE TRIGGER files_fts_delete AFTER DELETE ON files BEGIN
    INSERT INTO files_fts(files_fts, rowid, name) VALUES ('delete', old.id, old.name);
END)"));
    db.execute(QStringLiteral(R"(CREATE TRIGGER files_fts_update AFTER UPDATE ON files BEGIN
    INSERT INTO files_fts(files_fts, rowid, name) VALUES ('delete', old.id, old.name);
    INSERT INTO files_fts(rowid, name) VALUES (new.id, new.name);
END)"));
    db.execute(QStringLiteral("INSERT INTO files_fts(files_fts) VALUES ('rebuild')"));

    db.execute(QStringLiteral(
        "CREATE VIRTUAL TABLE ocr_fts USING fts5(text, tokenize='unicode61 remove_diacritics 2')"));
    db.execute(QStringLiteral(R"(CREATE TRIGGER files_ocr_cleanup AFTER DELETE ON files BEGIN
    DELETE FROM ocr_fts WHERE rowid = old.id;
END)"));

    db.execute(QStringLiteral(R"(CREATE TABLE action_batches (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    kind TEXT NOT NULL,
    title TEXT NOT NULL,
    source TEXT NOT NULL,
    created_at DATETIME NOT NULL,
    undone_at DATETIME
))"));
    db.execute(QStringLiteral(R"(CREATE TABLE action_items (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    batch_id INTEGER NOT NULL REFERENCES action_batches(id) ON DELETE CASCADE,
    action TEXT NOT NULL,
    original_path TEXT NOT NULL,
    result_path TEXT,
    bytes INTEGER NOT NULL DEFAULT 0,
    status TEXT NOT NULL,
    error TEXT,
    reversible BOOLEAN NOT NULL DEFAULT 1
))"));
    db.execute(QStringLiteral("CREATE INDEX action_items_batch ON action_items(batch_id)"));

    db.execute(QStringLiteral(R"(CREATE TABLE size_snapshots (
    day TEXT NOT NULL,
    category TEXT NOT NULL,
    bytes INTEGER NOT NULL,
    count INTEGER NOT NULL,
    PRIMARY KEY (day, category)
))"));
    db.execute(QStringLiteral(R"(CREATE TABLE saved_searches (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL,
    query_text TEXT NOT NULL,
    spec_json TEXT NOT NULL,
    created_at DATETIME NOT NULL
))"));
}

void v2Sensitive(SqlConnection &db)
{
    db.execute(QStringLiteral("ALTER TABLE files ADD COLUMN sensitive_kinds TEXT"));
    db.execute(
        QStringLiteral("ALTER TABLE files ADD COLUMN sensitive_state INTEGER NOT NULL DEFAULT 0"));
    db.execute(QStringLiteral(
        "ALTER TABLE files ADD COLUMN sensitive_dismissed BOOLEAN NOT NULL DEFAULT 0"));
    db.execute(QStringLiteral("CREATE INDEX files_sensitive_pending ON files(sensitive_state) "
                              "WHERE sensitive_state = 0"));
    db.execute(QStringLiteral("CREATE INDEX files_sensitive ON files(sensitive_kinds) "
                              "WHERE sensitive_kinds IS NOT NULL"));
}

void v3Autoname(SqlConnection &db)
{
    db.execute(QStringLiteral("ALTER TABLE files ADD COLUMN suggested_name TEXT"));
    db.execute(
        QStringLiteral("ALTER TABLE files ADD COLUMN name_state INTEGER NOT NULL DEFAULT 0"));
    db.execute(QStringLiteral(
        "CREATE INDEX files_name_pending ON files(name_state) WHERE name_state = 0"));
    db.execute(QStringLiteral(
        "CREATE INDEX files_name_suggested ON files(name_state) WHERE name_state = 1"));
}

// Newest-first lists and date ranges read the effective date through this index
// instead of sorting every match.
void v4EffectiveDate(SqlConnection &db)
{
    db.execute(QStringLiteral("CREATE INDEX %1 ON files(%2)")
                   .arg(EffectiveDate::indexName(), EffectiveDate::sql()));
}

// The journal follows each file through its move: the place an item is about to
// take, what identified it there, and where a restore is putting it back.
void v5JournalStages(SqlConnection &db)
{
    db.execute(QStringLiteral("ALTER TABLE action_items ADD COLUMN stamp TEXT"));
    db.execute(QStringLiteral("ALTER TABLE action_items ADD COLUMN undo_path TEXT"));
    db.execute(QStringLiteral("CREATE INDEX action_items_pending ON action_items(status) "
                              "WHERE status = 'pending' OR undo_path IS NOT NULL"));
}

// The library's statistics and its commonest lists are read from indexes alone: the
// totals per category and per download source from covering indexes, the newest files
// of a category or an extension straight down an index in date order, and the
// screenshots' count and size from a partial index. Each new two-column index takes
// the place of the single-column one it starts with, so a write keeps as many indexes
// to update (the screenshots' one holds only screenshots).
void v6StatisticsIndexes(SqlConnection &db)
{
    const QString date = EffectiveDate::sql();
    db.execute(QStringLiteral("DROP INDEX IF EXISTS files_category_added"));
    db.execute(
        QStringLiteral("CREATE INDEX files_category_effective ON files(category, %1)").arg(date));
    db.execute(QStringLiteral("CREATE INDEX files_category_size ON files(category, size)"));
    db.execute(QStringLiteral("DROP INDEX IF EXISTS files_ext"));
    db.execute(QStringLiteral("CREATE INDEX files_ext_effective ON files(ext, %1)").arg(date));
    db.execute(QStringLiteral("DROP INDEX IF EXISTS files_source"));
    db.execute(
        QStringLiteral("CREATE INDEX files_source_size ON files(source_kind, source_name, size)"));
    db.execute(QStringLiteral(
        "CREATE INDEX files_screenshot_size ON files(size) WHERE is_screenshot = 1"));
}

// A bulk load of a root's first crawl (FolbyDatabase::beginBulkLoad) records here,
// in the transaction that drops them, the root it is for and the definition of every
// index and name-index trigger it dropped, so that a load cut short is finished at the
// next open.
void v7BulkLoad(SqlConnection &db)
{
    db.execute(QStringLiteral(R"(CREATE TABLE bulk_load (
    root_id INTEGER NOT NULL,
    begun_at DATETIME NOT NULL
))"));
    db.execute(QStringLiteral(R"(CREATE TABLE bulk_load_dropped (
    name TEXT NOT NULL PRIMARY KEY,
    type TEXT NOT NULL,
    sql TEXT NOT NULL
))"));
}

// Roots may lie inside one another, and each file row belongs to the innermost root
// that holds it. Rows written before that rule are given to it: root by root, the
// outer ones first, so a deeper root takes its rows last.
void v8InnermostRoots(SqlConnection &db)
{
    db.execute(QStringLiteral(R"(UPDATE files SET root_id = (
    SELECT r.id FROM roots r
    WHERE r.path = '/' OR (files.path >= r.path || '/' AND files.path < r.path || '0')
    ORDER BY length(r.path) DESC LIMIT 1)
WHERE EXISTS (
    SELECT 1 FROM roots inner_root JOIN roots outer_root ON inner_root.id != outer_root.id
    WHERE outer_root.path = '/' OR (inner_root.path >= outer_root.path || '/'
                                    AND inner_root.path < outer_root.path || '0'))
  AND root_id != (
    SELECT r.id FROM roots r
    WHERE r.path = '/' OR (files.path >= r.path || '/' AND files.path < r.path || '0')
    ORDER BY length(r.path) DESC LIMIT 1))"));
}

// A log of the files whose name or list key (effective date, size, what trashing frees)
// changed, for what keeps the names in memory (NameCatalog): it reads the rows logged
// since it last looked rather than the whole table. Only real changes are logged (a
// re-crawl rewrites every row unchanged), and the log keeps its last 64 Ki entries or
// so. A bulk load drops the triggers with the name index's and logs id 0 when done.
void v9FileChanges(SqlConnection &db)
{
    db.execute(QStringLiteral(R"(
CREATE TABLE files_changes (seq INTEGER PRIMARY KEY, file_id INTEGER NOT NULL);
CREATE TRIGGER files_changes_insert AFTER INSERT ON files BEGIN
    INSERT INTO files_changes(file_id) VALUES (new.id);
END;
CREATE TRIGGER files_changes_delete AFTER DELETE ON files BEGIN
    INSERT INTO files_changes(file_id) VALUES (old.id);
END;
CREATE TRIGGER files_changes_update AFTER UPDATE ON files
WHEN old.name IS NOT new.name OR old.added_at IS NOT new.added_at
    OR old.created_at IS NOT new.created_at OR old.modified_at IS NOT new.modified_at
    OR old.size IS NOT new.size OR old.private_size IS NOT new.private_size OR old.id IS NOT new.id
BEGIN
    INSERT INTO files_changes(file_id) VALUES (new.id);
END;
CREATE TRIGGER files_changes_trim AFTER INSERT ON files_changes WHEN new.seq % 4096 = 0 BEGIN
    DELETE FROM files_changes WHERE seq <= new.seq - 65536;
END;
)"));
}

// The files' kinds are held in memory beside their names (NameCatalog), so the log also
// takes a change of what a kind is told from: the extension, the category, the
// screen-capture flag and whether a camera is known. A bulk load under way keeps the
// trigger's text to create it again when done: the text kept is changed instead.
void v10KindChanges(SqlConnection &db)
{
    const QString trigger
        = QStringLiteral(R"(CREATE TRIGGER files_changes_update AFTER UPDATE ON files
WHEN old.name IS NOT new.name OR old.added_at IS NOT new.added_at
    OR old.created_at IS NOT new.created_at OR old.modified_at IS NOT new.modified_at
    OR old.size IS NOT new.size OR old.private_size IS NOT new.private_size OR old.id IS NOT new.id
    OR old.ext IS NOT new.ext OR old.category IS NOT new.category
    OR old.is_screenshot IS NOT new.is_screenshot
    OR (old.camera_make IS NULL) IS NOT (new.camera_make IS NULL)
BEGIN
    INSERT INTO files_changes(file_id) VALUES (new.id);
END)");
    db.execute(QStringLiteral("DROP TRIGGER IF EXISTS files_changes_update"));
    SqlStatement kept(db.handle(),
        QStringLiteral("UPDATE bulk_load_dropped SET sql = ? WHERE name = 'files_changes_update'"));
    kept.bindText(1, trigger);
    kept.run();
    if (db.changes() == 0)
        db.execute(trigger);
}

// The search reads the few files of a web domain's clause and those ever opened through
// these partial indexes: without them a search for a domain, or for files never opened,
// tests every row of the table.
void v11SourcedAndOpened(SqlConnection &db)
{
    db.execute(QStringLiteral("CREATE INDEX files_sourced ON files(source_domain) "
                              "WHERE source_domain IS NOT NULL OR source_url IS NOT NULL"));
    db.execute(QStringLiteral("CREATE INDEX files_opened ON files(last_opened_at) "
                              "WHERE last_opened_at IS NOT NULL"));
}

// The planner's statistics once took the change log for a table of one row (it was
// analysed with the files' table when a crawl's load ended), so that each read of the
// changes since a number walked the whole log, up to 64 Ki rows, on every search while the
// library changed. The log's statistics go; the files' table alone is analysed now.
void v12ChangeLogStatistics(SqlConnection &db)
{
    SqlStatement analysed(db.handle(),
        QStringLiteral(
            "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'sqlite_stat1'"));
    if (analysed.step())
        db.execute(QStringLiteral("DELETE FROM sqlite_stat1 WHERE tbl = 'files_changes'"));
}

// The name index keeps no sizes. FTS5 stores each name's length in tokens as a row of a
// table of its own, which only a relevance ranking reads; no search here ranks by it (the
// name index only tells which files hold a piece of three characters). Without them the
// index of a million names is rebuilt in a third less time (a first crawl waits on that
// rebuild before it is searchable), and each name written costs one row less. The
// triggers that keep it in step stay as they are: they name the table, not its options.
void v13NameIndexWithoutSizes(SqlConnection &db)
{
    db.execute(QStringLiteral("DROP TABLE files_fts"));
    db.execute(QStringLiteral(
        "CREATE VIRTUAL TABLE files_fts USING fts5(name, content='files', content_rowid='id', "
        "tokenize='trigram', columnsize=0)"));
    db.execute(QStringLiteral("INSERT INTO files_fts(files_fts) VALUES ('rebuild')"));
}

} // namespace

void registerMigrations(SqlMigrator &migrator, const QString &through)
{
    const std::pair<QString, SqlMigrator::Migration> all[] = {
        { QStringLiteral("v1"), v1 },
        { QStringLiteral("v2-sensitive"), v2Sensitive },
        { QStringLiteral("v3-autoname"), v3Autoname },
        { QStringLiteral("v4-effective-date"), v4EffectiveDate },
        { QStringLiteral("v5-journal-stages"), v5JournalStages },
        { QStringLiteral("v6-statistics-indexes"), v6StatisticsIndexes },
        { QStringLiteral("v7-bulk-load"), v7BulkLoad },
        { QStringLiteral("v8-innermost-roots"), v8InnermostRoots },
        { QStringLiteral("v9-file-changes"), v9FileChanges },
        { QStringLiteral("v10-kind-changes"), v10KindChanges },
        { QStringLiteral("v11-sourced-and-opened"), v11SourcedAndOpened },
        { QStringLiteral("v12-change-log-statistics"), v12ChangeLogStatistics },
        { QStringLiteral("v13-name-index-without-sizes"), v13NameIndexWithoutSizes },
    };
    for (const auto &[identifier, migration] : all) {
        migrator.registerMigration(identifier, migration);
        if (identifier == through)
            break;
    }
}

} // namespace folby::IndexSchema
