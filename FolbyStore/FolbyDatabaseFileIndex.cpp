#include "FolbyStore/FolbyDatabase.h"
#include "FolbyStore/Sql/SqlInterruption.h"

#include "FolbyCore/Clock.h"
#include "FolbyCore/DbDate.h"
#include "FolbyCore/PathText.h"
#include "FolbyStore/DatabaseSql.h"
#include "FolbyStore/EffectiveDate.h"
#include "FolbyStore/LikePattern.h"

#include <QScopeGuard>
#include <QSet>

#include <algorithm>
#include <iterator>

namespace folby {

using namespace Qt::StringLiterals;
using namespace databasesql;

namespace {

// The innermost root whose folder holds the path `file` (an SQL expression): a file
// belongs to the deepest listed location that covers it. NULL when none does. The id
// comes from the row with the longest path (paths are unique, so one row): read with
// max() rather than an ordered LIMIT 1, which has SQLite build and drop a temporary
// b-tree on every run, a fifth of the writer's time in a crawl's inserts.
QString innermostRoot(const QString &file)
{
    return u"(SELECT id FROM (SELECT r.id AS id, max(length(r.path)) FROM roots r "
           "WHERE r.path = '/' OR ("_s
        + file + u" >= r.path || '/' AND "_s + file + u" < r.path || '0')))"_s;
}

// The roots strictly around the folder bound as %1, innermost first.
const QString kOuterRoots = uR"(SELECT id FROM roots
    WHERE path != %1 AND (path = '/' OR (%1 >= path || '/' AND %1 < path || '0'))
    ORDER BY length(path) DESC)"_s;

// A file's row as its record gives it, up to what a row already at its path makes of it.
const QString kInsertFile
    = uR"(INSERT INTO files(root_id, volume_id, path, dir_path, inode, name, ext, category, size,
    created_at, modified_at, added_at, last_opened_at, source_kind, source_name, source_domain,
    source_url, is_screenshot, is_cloud_only, ocr_state, facts_state, seen_generation)
VALUES (COALESCE()"_s
    + innermostRoot(u"?3"_s) + uR"(, ?1),
    ?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16,?17,?18,?19,?20,?21,?22)
ON CONFLICT(path) DO )"_s;

// A file new to the index: added, or left alone when its path has a row (then
// kUpsert). Unlike kUpsert, which may update the row in place, it changes one row or
// none, so SQLite keeps no copy of each page it touches to take the statement back:
// with kUpsert alone, a crawl of a million new files wrote tens of gigabytes of such
// copies to a temporary file.
const QString kInsertNew = kInsertFile + u"NOTHING"_s;

// A row keeps its own facts where the file gives none: its download source, and the
// screen-capture flag of a picture or video that is still the same file (its inode),
// since on this system that flag comes from the name, which Folby's own renames change.
const QString kUpsert = kInsertFile + uR"(UPDATE SET
    root_id = excluded.root_id,
    volume_id = excluded.volume_id,
    inode = excluded.inode,
    category = excluded.category,
    ocr_state = CASE WHEN files.size != excluded.size OR files.modified_at IS NOT excluded.modified_at
                     THEN excluded.ocr_state ELSE files.ocr_state END,
    facts_state = CASE WHEN files.size != excluded.size OR files.modified_at IS NOT excluded.modified_at
                       THEN 0 ELSE files.facts_state END,
    hash_partial = CASE WHEN files.size != excluded.size OR files.modified_at IS NOT excluded.modified_at
                        THEN NULL ELSE files.hash_partial END,
    hash_full = CASE WHEN files.size != excluded.size OR files.modified_at IS NOT excluded.modified_at
                     THEN NULL ELSE files.hash_full END,
    private_size = CASE WHEN files.size != excluded.size THEN NULL ELSE files.private_size END,
    size = excluded.size,
    created_at = excluded.created_at,
    modified_at = excluded.modified_at,
    added_at = excluded.added_at,
    last_opened_at = COALESCE(excluded.last_opened_at, files.last_opened_at),
    source_kind = COALESCE(excluded.source_kind, files.source_kind),
    source_name = COALESCE(excluded.source_name, files.source_name),
    source_domain = COALESCE(excluded.source_domain, files.source_domain),
    source_url = COALESCE(excluded.source_url, files.source_url),
    is_screenshot = CASE WHEN files.inode = excluded.inode AND excluded.category IN ('images', 'videos')
                         THEN MAX(files.is_screenshot, excluded.is_screenshot)
                         ELSE excluded.is_screenshot END,
    is_cloud_only = excluded.is_cloud_only,
    seen_generation = excluded.seen_generation,
    sensitive_state = CASE WHEN files.size != excluded.size OR files.modified_at IS NOT excluded.modified_at
                           THEN 0 ELSE files.sensitive_state END)"_s;

// A list's order that its keys can be read along in pieces: the effective date or the
// size, then the id, both the same way.
struct KeyOrder
{
    bool byDate = true;
    bool descending = true;

    static std::optional<KeyOrder> of(const QString &order)
    {
        const QString date = EffectiveDate::sql();
        if (order == date + u" DESC, id DESC"_s)
            return KeyOrder { true, true };
        if (order == date + u" ASC, id ASC"_s)
            return KeyOrder { true, false };
        if (order == u"size DESC, id DESC"_s)
            return KeyOrder { false, true };
        if (order == u"size ASC, id ASC"_s)
            return KeyOrder { false, false };
        return std::nullopt;
    }

    // Whether `a` comes before `b` (a file without a date comes last newest first, first
    // oldest first, as SQLite orders NULL).
    bool before(const FileKey &a, const FileKey &b) const
    {
        const qint64 x = byDate ? a.dateMs : a.size;
        const qint64 y = byDate ? b.dateMs : b.size;
        if (x != y)
            return descending ? x > y : x < y;
        return descending ? a.id > b.id : a.id < b.id;
    }
};

// Where the last piece of a list's keys ended: the sort value of its last row as stored
// (the date's text, or the size) and its id.
struct KeyCursor
{
    bool started = false;
    bool dated = true; // the last row had a date (always for a size)
    SqlValue value;
    qint64 id = 0;
};

// Reads up to `n` keys of the rows matching `where` that follow `cursor` in `order`,
// moving the cursor past them. A list by date holds its undated rows together (after the
// dated ones newest first, before them oldest first): each side is read through its own
// condition, so every piece is a range of the order's index. False when the list ended.
bool readKeysAfter(SqlConnection &db, const QString &where, const QList<SqlValue> &arguments,
    const QString &order, const QString &keyColumns, KeyOrder keyOrder, KeyCursor &cursor, qint64 n,
    QList<FileKey> &out, FileKey (*readKey)(const SqlStatement &))
{
    const QString value = keyOrder.byDate ? EffectiveDate::sql() : u"size"_s;
    const QString ahead = keyOrder.descending ? u"<"_s : u">"_s;
    // Without a cursor, the list from its start; a list by date then goes on with the
    // rows on the other side of NULL.
    bool otherSide = false;
    while (n > 0) {
        QString condition;
        QList<SqlValue> bound = arguments;
        if (!cursor.started) {
            condition = u"1"_s;
        } else if (otherSide) {
            condition = value + (keyOrder.descending ? u" IS NULL"_s : u" IS NOT NULL"_s);
        } else if (!cursor.dated) {
            condition = value + u" IS NULL AND id "_s + ahead + u" ?"_s;
            bound << cursor.id;
        } else {
            condition = value + ahead + u"= ? AND ("_s + value + ahead + u" ? OR id "_s + ahead
                + u" ?)"_s;
            bound << cursor.value << cursor.value << cursor.id;
        }
        SqlStatement &statement
            = db.cached(u"SELECT "_s + keyColumns + u" FROM files WHERE ("_s + where + u") AND "_s
                + condition + u" ORDER BY "_s + order + u" LIMIT "_s + QString::number(n));
        statement.bindAll(bound);
        qint64 read = 0;
        const int column = keyOrder.byDate ? 1 : 2;
        while (statement.step()) {
            out.append(readKey(statement));
            cursor.started = true;
            cursor.dated = !statement.isNull(column);
            cursor.value = cursor.dated ? (keyOrder.byDate ? SqlValue(statement.text(column))
                                                           : SqlValue(statement.int64(column)))
                                        : SqlValue();
            cursor.id = out.constLast().id;
            ++read;
        }
        n -= read;
        if (n == 0)
            return true;
        // This side of NULL ended: the other side follows when it comes after it.
        const bool nullLast = keyOrder.descending;
        if (!keyOrder.byDate || otherSide || !cursor.started || condition == u"1"_s
            || cursor.dated != nullLast)
            return false;
        otherSide = true;
    }
    return true;
}

// The last change of the files' log (0 when empty).
qint64 lastChange(SqlConnection &db)
{
    SqlStatement &statement = db.cached(u"SELECT COALESCE(MAX(seq), 0) FROM files_changes"_s);
    return statement.step() ? statement.int64(0) : 0;
}

// The files changed (added, removed, renamed, or their date, size or kind changed) since
// the change `seen` of the log, at most `most`; none when the log cannot tell (a bulk
// load under way or finished, or the log trimmed past `seen`).
std::optional<QList<qint64>> changedSince(SqlConnection &db, qint64 seen, qint64 most)
{
    {
        SqlStatement &loading = db.cached(u"SELECT EXISTS (SELECT 1 FROM bulk_load)"_s);
        if (loading.step() && loading.int64(0) != 0)
            return std::nullopt;
    }
    SqlStatement &bounds = db.cached(changeLogBoundsSql());
    if (!bounds.step())
        return std::nullopt;
    const qint64 first = bounds.int64(0);
    const qint64 last = bounds.int64(1);
    bounds.reset();
    if (last <= seen)
        return QList<qint64>();
    if (first > seen + 1 || last - seen > most)
        return std::nullopt;
    SqlStatement &changes
        = db.cached(u"SELECT DISTINCT file_id FROM files_changes WHERE seq > ? ORDER BY file_id"_s);
    changes.bindInt64(1, seen);
    QList<qint64> ids;
    while (changes.step()) {
        const qint64 id = changes.int64(0);
        // A bulk load finished, or a change of many rows at once, logs id 0.
        if (id <= 0)
            return std::nullopt;
        ids.append(id);
    }
    return ids;
}
} // namespace

// Roots and file-index writes ---------------------------------------------------------

QList<IndexRoot> FolbyDatabase::roots() const
{
    return m_pool->read([](SqlConnection &db) {
        SqlStatement &statement = db.cached(u"SELECT * FROM roots ORDER BY added_at"_s);
        QList<IndexRoot> result;
        while (statement.step())
            result.append(IndexRoot::decode(statement));
        return result;
    });
}

IndexRoot FolbyDatabase::addRoot(const QString &path, const QString &volumeID, const QString &kind)
{
    return m_pool->write([&](SqlConnection &db) {
        SqlStatement &existing = db.cached(u"SELECT * FROM roots WHERE path = ?"_s);
        existing.bindText(1, path);
        if (existing.step()) {
            IndexRoot root = IndexRoot::decode(existing);
            existing.reset();
            return root;
        }
        IndexRoot root(std::nullopt, path, volumeID, kind, 0, 0, Clock::now());
        SqlStatement &insert = db.cached(
            u"INSERT INTO roots(path, volume_id, kind, last_event_id, generation, added_at) "
            "VALUES (?,?,?,?,?,?)"_s);
        insert.bindText(1, root.path);
        insert.bindText(2, root.volumeID);
        insert.bindText(3, root.kind);
        insert.bindInt64(4, root.lastEventID);
        insert.bindInt64(5, root.generation);
        insert.bindText(6, DbDate::toText(root.addedAt));
        insert.run();
        root.id = db.lastInsertRowId();
        // Files below the new root that belonged to a root around it are the new one's
        // now; those of roots inside it stay theirs.
        const auto [low, high] = subtreeRange(path);
        SqlStatement &adopt = db.cached(
            u"UPDATE files SET root_id = ?1 WHERE path >= ?2 AND path < ?3 AND root_id IN ("_s
            + kOuterRoots.arg(u"?4"_s) + u")"_s);
        adopt.bindInt64(1, *root.id);
        adopt.bindText(2, low);
        adopt.bindText(3, high);
        adopt.bindText(4, path);
        adopt.run();
        return root;
    });
}

void FolbyDatabase::removeRoot(qint64 id, const FolderAdmission &admits)
{
    m_pool->write([&](SqlConnection &db) {
        // The root's files stay indexed when another root still covers them and would
        // index them itself: they move to the innermost root around it. Files no other
        // root covers, or only one whose crawl leaves their folder out, go with it.
        SqlStatement &find = db.cached(u"SELECT path FROM roots WHERE id = ?"_s);
        find.bindInt64(1, id);
        std::optional<QString> path;
        if (find.step())
            path = find.text(0);
        find.reset();
        if (path) {
            SqlStatement &outer = db.cached(kOuterRoots.arg(u"?1"_s) + u" LIMIT 1"_s);
            outer.bindText(1, *path);
            std::optional<qint64> heir;
            if (outer.step())
                heir = outer.int64(0);
            outer.reset();
            std::optional<QString> heirPath;
            if (heir && *heir != id && admits) {
                SqlStatement &root = db.cached(u"SELECT path FROM roots WHERE id = ?"_s);
                root.bindInt64(1, *heir);
                if (root.step())
                    heirPath = root.text(0);
                root.reset();
            }
            // The folders the outer root leaves out, when there are any.
            QStringList admitted;
            bool leavesSomeOut = false;
            if (heirPath) {
                SqlStatement &folders
                    = db.cached(u"SELECT DISTINCT dir_path FROM files WHERE root_id = ?"_s);
                folders.bindInt64(1, id);
                while (folders.step()) {
                    const QString folder = folders.text(0);
                    if (admits(folder, *heirPath))
                        admitted << folder;
                    else
                        leavesSomeOut = true;
                }
                folders.reset();
            }
            if (heir && *heir != id && !leavesSomeOut) {
                SqlStatement &move = db.cached(u"UPDATE files SET root_id = ? WHERE root_id = ?"_s);
                move.bindInt64(1, *heir);
                move.bindInt64(2, id);
                move.run();
            } else if (heir && *heir != id) {
                SqlStatement &move = db.cached(
                    u"UPDATE files SET root_id = ? WHERE root_id = ? AND dir_path = ?"_s);
                for (const QString &folder : std::as_const(admitted)) {
                    move.bindInt64(1, *heir);
                    move.bindInt64(2, id);
                    move.bindText(3, folder);
                    move.run();
                }
            }
        }
        SqlStatement &statement = db.cached(u"DELETE FROM roots WHERE id = ?"_s);
        statement.bindInt64(1, id);
        statement.run();
    });
}

void FolbyDatabase::updateRootEventID(qint64 id, qint64 eventID)
{
    m_pool->write([&](SqlConnection &db) {
        SqlStatement &statement = db.cached(u"UPDATE roots SET last_event_id = ? WHERE id = ?"_s);
        statement.bindInt64(1, eventID);
        statement.bindInt64(2, id);
        statement.run();
    });
}

QHash<QString, FileFingerprint> FolbyDatabase::fingerprints(qint64 rootID) const
{
    return m_pool->read([&](SqlConnection &db) {
        SqlStatement &statement
            = db.cached(u"SELECT "_s + fingerprintColumns() + u" FROM files WHERE root_id = ?"_s);
        statement.bindInt64(1, rootID);
        QHash<QString, FileFingerprint> result;
        while (statement.step())
            result.insert(statement.text(1), fingerprintOf(statement));
        return result;
    });
}

void FolbyDatabase::upsert(const QList<FileItem> &items)
{
    std::vector<FileRow> rows;
    rows.reserve(size_t(items.size()));
    for (const FileItem &item : items)
        rows.emplace_back(item);
    upsertRows(rows);
}

void FolbyDatabase::upsertRows(const std::vector<FileRow> &rows)
{
    if (rows.empty())
        return;
    m_pool->write([&](SqlConnection &db) {
        // A crawl's batch made under a quitting scope is stopped and rolled back whole:
        // quitting does not wait for a write the disk holds up, and the next crawl
        // writes the batch again. Batches already committed stay.
        const SqlInterruption::Attachment interruptible(db);
        SqlStatement &insert = db.cached(kInsertNew);
        SqlStatement &upsert = db.cached(kUpsert);
        // The rows' texts are bound in place: no statement keeps them past this write.
        const auto unbind = qScopeGuard([&] {
            insert.reset();
            upsert.reset();
        });
        for (const FileRow &row : rows) {
            row.bind(insert);
            insert.run();
            if (db.changes() > 0)
                continue;
            row.bind(upsert);
            upsert.run();
        }
    });
}

void FolbyDatabase::deleteFiles(const QList<qint64> &ids)
{
    if (ids.isEmpty())
        return;
    m_pool->write([&](SqlConnection &db) { deleteInChunks(db, u"id"_s, ids); });
}

void FolbyDatabase::deleteFiles(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    m_pool->write([&](SqlConnection &db) { deleteInChunks(db, u"path"_s, paths); });
}

void FolbyDatabase::deleteFilesUnder(const QString &folder)
{
    const auto [low, high] = subtreeRange(folder);
    m_pool->write([&](SqlConnection &db) {
        SqlStatement &statement = db.cached(u"DELETE FROM files WHERE path >= ? AND path < ?"_s);
        statement.bindText(1, low);
        statement.bindText(2, high);
        statement.run();
    });
}

void FolbyDatabase::writeTogether(const std::function<void()> &writes)
{
    m_pool->write([&](SqlConnection &) { writes(); });
}

void FolbyDatabase::movePath(const QString &from, const QString &to, std::optional<qint64> inode)
{
    m_pool->write([&](SqlConnection &db) {
        // A row already at the new path is deleted as a row of its own, so the delete
        // triggers keep the name index whole; only when there is a row to move.
        if (from != to) {
            SqlStatement &displace = db.cached(
                u"DELETE FROM files WHERE path = ? AND EXISTS (SELECT 1 FROM files WHERE path = ?)"_s);
            displace.bindText(1, to);
            displace.bindText(2, from);
            displace.run();
        }
        // The row follows the file into whichever root now holds it.
        SqlStatement &move = db.cached(u"UPDATE files SET path = ?1, dir_path = ?2, name = ?3, "
                                       u"name_state = 3, inode = COALESCE(?4, inode), "
                                       "root_id = COALESCE("_s
            + innermostRoot(u"?1"_s) + u", root_id) WHERE path = ?5"_s);
        move.bindText(1, to);
        move.bindText(2, PathText::deletingLastComponent(to));
        move.bindText(3, PathText::lastComponent(to));
        if (inode)
            move.bindInt64(4, *inode);
        else
            move.bindNull(4);
        move.bindText(5, from);
        move.run();
    });
}

void FolbyDatabase::movePathsUnder(
    const QString &from, const QString &to, const QHash<QString, qint64> &inodes)
{
    if (from == to)
        return;
    const QString fromPrefix = from.endsWith(u'/') ? from : from + u'/';
    const QString toPrefix = to.endsWith(u'/') ? to : to + u'/';
    const QString end = QChar(0xFFFF);
    m_pool->write([&](SqlConnection &db) {
        // Rows left below the new place are of files no longer there: the folder
        // that took it was new.
        SqlStatement &displace = db.cached(u"DELETE FROM files WHERE path >= ? AND path < ?"_s);
        displace.bindText(1, toPrefix);
        displace.bindText(2, toPrefix + end);
        displace.run();
        // Lengths counted by SQLite, in characters, as substr() counts them.
        SqlStatement &move
            = db.cached(u"UPDATE files SET path = ?1 || substr(path, length(?4) + 1), "
                        u"dir_path = ?2 || substr(dir_path, length(?3) + 1), root_id = COALESCE("_s
                + innermostRoot(u"(?1 || substr(path, length(?4) + 1))"_s)
                + u", root_id) WHERE path >= ?4 AND path < ?5"_s);
        move.bindText(1, toPrefix);
        move.bindText(2, to);
        move.bindText(3, from);
        move.bindText(4, fromPrefix);
        move.bindText(5, fromPrefix + end);
        move.run();
        SqlStatement &inode = db.cached(u"UPDATE files SET inode = ? WHERE path = ?"_s);
        for (auto it = inodes.cbegin(); it != inodes.cend(); ++it) {
            inode.bindInt64(1, it.value());
            inode.bindText(2, it.key());
            inode.run();
        }
    });
}

QSet<QString> FolbyDatabase::followMoves(const QStringList &gone, const QList<FileItem> &arrived)
{
    QSet<QString> followed;
    if (gone.isEmpty() || arrived.isEmpty())
        return followed;
    m_pool->write([&](SqlConnection &db) {
        QHash<QPair<QString, qint64>, QString> byInode; // (volume, inode) → gone path
        QSet<QPair<QString, qint64>> twice; // held by two gone rows: not followed
        SqlStatement &find = db.cached(u"SELECT inode, volume_id FROM files WHERE path = ?"_s);
        for (const QString &path : gone) {
            find.bindText(1, path);
            if (!find.step() || find.isNull(0)) {
                find.reset();
                continue;
            }
            const QPair<QString, qint64> key { find.text(1), find.int64(0) };
            find.reset();
            if (key.second == 0)
                continue;
            if (byInode.contains(key))
                twice.insert(key);
            byInode.insert(key, path);
        }
        SqlStatement &taken = db.cached(u"SELECT 1 FROM files WHERE path = ?"_s);
        SqlStatement &move = db.cached(u"UPDATE files SET path = ?1, dir_path = ?2, name = ?3, "
                                       u"name_state = 3, inode = ?4, root_id = COALESCE("_s
            + innermostRoot(u"?1"_s) + u", root_id) WHERE path = ?5"_s);
        for (const FileItem &item : arrived) {
            const QPair<QString, qint64> key { item.volumeID, item.inode };
            const auto it = byInode.constFind(key);
            if (it == byInode.cend() || twice.contains(key) || followed.contains(*it))
                continue;
            taken.bindText(1, item.path);
            const bool hasRow = taken.step();
            taken.reset();
            if (hasRow)
                continue;
            move.bindText(1, item.path);
            move.bindText(2, PathText::deletingLastComponent(item.path));
            move.bindText(3, PathText::lastComponent(item.path));
            move.bindInt64(4, item.inode);
            move.bindText(5, *it);
            move.run();
            followed.insert(*it);
        }
    });
    return followed;
}

// File queries ----------------------------------------------------------------------------

std::optional<FileItem> FolbyDatabase::file(qint64 id) const
{
    return m_pool->read([&](SqlConnection &db) -> std::optional<FileItem> {
        SqlStatement &statement = db.cached(u"SELECT * FROM files WHERE id = ?"_s);
        statement.bindInt64(1, id);
        if (!statement.step())
            return std::nullopt;
        return FileItem::decode(statement);
    });
}

std::optional<FileItem> FolbyDatabase::file(const QString &path) const
{
    return m_pool->read([&](SqlConnection &db) -> std::optional<FileItem> {
        SqlStatement &statement = db.cached(u"SELECT * FROM files WHERE path = ?"_s);
        statement.bindText(1, path);
        if (!statement.step())
            return std::nullopt;
        return FileItem::decode(statement);
    });
}

QList<FileItem> FolbyDatabase::files(const QList<qint64> &ids) const
{
    if (ids.isEmpty())
        return {};
    QList<qint64> unique;
    {
        QSet<qint64> seen;
        seen.reserve(ids.size());
        for (qint64 id : ids) {
            if (!seen.contains(id)) {
                seen.insert(id);
                unique.append(id);
            }
        }
    }
    const QHash<qint64, FileItem> byID = m_pool->read([&](SqlConnection &db) {
        QHash<qint64, FileItem> rows;
        rows.reserve(unique.size());
        for (qsizetype start = 0; start < unique.size(); start += kChunk) {
            const qsizetype n = std::min(kChunk, unique.size() - start);
            SqlStatement &statement
                = db.cached(u"SELECT * FROM files WHERE id IN ("_s + placeholders(n) + u')');
            for (qsizetype i = 0; i < n; ++i)
                statement.bindInt64(int(i + 1), unique.at(start + i));
            while (statement.step()) {
                FileItem item = FileItem::decode(statement);
                const qint64 id = item.id.value_or(0);
                rows.insert(id, std::move(item));
            }
        }
        return rows;
    });
    QList<FileItem> result;
    result.reserve(ids.size());
    for (qint64 id : ids) {
        const auto it = byID.constFind(id);
        if (it != byID.constEnd())
            result.append(*it);
    }
    return result;
}

QSet<qint64> FolbyDatabase::presentIDs(const QList<qint64> &ids) const
{
    if (ids.isEmpty())
        return {};
    return m_pool->read([&](SqlConnection &db) {
        QSet<qint64> present;
        for (qsizetype start = 0; start < ids.size(); start += kChunk) {
            const qsizetype n = std::min(kChunk, ids.size() - start);
            SqlStatement &statement
                = db.cached(u"SELECT id FROM files WHERE id IN ("_s + placeholders(n) + u')');
            for (qsizetype i = 0; i < n; ++i)
                statement.bindInt64(int(i + 1), ids.at(start + i));
            while (statement.step())
                present.insert(statement.int64(0));
        }
        return present;
    });
}

QList<FileItem> FolbyDatabase::files(const QString &where, const QList<SqlValue> &arguments,
    const QString &order, std::optional<qint64> limit, qint64 offset) const
{
    QString sql = u"SELECT files.* FROM files WHERE "_s + where + u" ORDER BY "_s + order;
    if (limit)
        sql += u" LIMIT "_s + QString::number(*limit) + u" OFFSET "_s + QString::number(offset);
    return m_pool->read([&](SqlConnection &db) {
        SqlStatement &statement = db.cached(sql);
        statement.bindAll(arguments);
        return readFiles(statement);
    });
}

QList<FilePlace> FolbyDatabase::filePlaces(const QString &where, const QList<SqlValue> &arguments,
    const QString &order, qint64 limit) const
{
    const QString sql = u"SELECT path, ext, size FROM files WHERE "_s + where + u" ORDER BY "_s
        + order + u" LIMIT "_s + QString::number(limit);
    return m_pool->read([&](SqlConnection &db) {
        SqlStatement &statement = db.cached(sql);
        statement.bindAll(arguments);
        QList<FilePlace> places;
        while (statement.step())
            places.append({ statement.text(0), statement.text(1), statement.int64(2) });
        return places;
    });
}

QString FolbyDatabase::keyColumns()
{
    return u"id, "_s + EffectiveDate::sql() + u", size, COALESCE(private_size, size)"_s;
}

FileKey FolbyDatabase::readKey(const SqlStatement &statement)
{
    FileKey key;
    key.id = statement.int64(0);
    if (!statement.isNull(1)) {
        const QDateTime date = DbDate::fromText(statement.text(1));
        if (date.isValid())
            key.dateMs = date.toMSecsSinceEpoch();
    }
    key.size = statement.int64(2);
    key.reclaimable = statement.int64(3);
    return key;
}

QList<FileKey> FolbyDatabase::fileKeys(const QString &where, const QList<SqlValue> &arguments,
    const QString &order, qint64 limit, qint64 offset) const
{
    const std::optional<KeyOrder> keyOrder = KeyOrder::of(order);
    const qint64 piece = std::max<qint64>(1, m_pieces.rows);
    if (keyOrder && offset == 0 && limit > piece) {
        // Tried again when the change log could not tell what changed meanwhile.
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (auto keys = fileKeysInPieces(
                    where, arguments, order, keyOrder->byDate, keyOrder->descending, limit, piece))
                return std::move(*keys);
        }
    }
    const QString sql = u"SELECT "_s + keyColumns() + u" FROM files WHERE "_s + where
        + u" ORDER BY "_s + order + u" LIMIT "_s + QString::number(limit) + u" OFFSET "_s
        + QString::number(offset);
    return m_pool->read([&](SqlConnection &db) {
        SqlStatement &statement = db.cached(sql);
        statement.bindAll(arguments);
        QList<FileKey> keys;
        while (statement.step())
            keys.append(readKey(statement));
        return keys;
    });
}

// The keys are read in pieces along the order, each its own read transaction, and then
// brought to one moment: the rows whose key changed meanwhile (the change log names them)
// are taken out and read again in one last transaction, with the rows that now follow
// the last one read when the list was cut at its limit. A row is thus listed once, at its
// place as of that last read; one whose key did not change is where it was when read.
// None when the change log cannot tell what changed (a bulk load, a gap in the log).
std::optional<QList<FileKey>> FolbyDatabase::fileKeysInPieces(const QString &where,
    const QList<SqlValue> &arguments, const QString &order, bool byDate, bool descending,
    qint64 limit, qint64 piece) const
{
    const KeyOrder keyOrder { byDate, descending };
    QList<FileKey> keys;
    KeyCursor cursor;
    qint64 seenChange = 0;
    bool more = true;
    while (more && keys.size() < limit) {
        if (cursor.started) {
            betweenPieces();
            // A list longer than a piece is read into room for all of it: grown piece by
            // piece it would take up to twice its size, and copies of it while it grows.
            keys.reserve(limit);
        }
        more = m_pool->read([&](SqlConnection &db) {
            if (!cursor.started)
                seenChange = lastChange(db);
            return readKeysAfter(db, where, arguments, order, keyColumns(), keyOrder, cursor,
                std::min(piece, limit - qint64(keys.size())), keys, &FolbyDatabase::readKey);
        });
    }
    // The list is kept as long as it is shown: no room left over beyond a quarter.
    if (keys.capacity() > keys.size() + keys.size() / 4)
        keys.squeeze();
    if (!cursor.started)
        return keys;
    betweenPieces();
    return m_pool->read([&](SqlConnection &db) -> std::optional<QList<FileKey>> {
        const std::optional<QList<qint64>> changed = changedSince(db, seenChange, 50'000);
        if (!changed)
            return std::nullopt;
        if (changed->isEmpty())
            return std::move(keys);
        const QSet<qint64> gone(changed->cbegin(), changed->cend());
        const qsizetype before = keys.size();
        keys.removeIf([&](const FileKey &key) { return gone.contains(key.id); });
        QList<FileKey> again;
        QString ids = u"["_s;
        for (qint64 id : *changed)
            ids += QString::number(id) + u',';
        ids.back() = u']';
        SqlStatement &statement = db.cached(u"SELECT "_s + keyColumns() + u" FROM files WHERE ("_s
            + where + u") AND id IN (SELECT value FROM json_each(?))"_s);
        statement.bindAll(arguments + QList<SqlValue> { SqlValue(ids) });
        while (statement.step())
            again.append(readKey(statement));
        // Cut at the limit: the rows that follow the last one read take the places of those
        // taken out (the changed ones among them are in `again` already).
        if (before == limit && keys.size() < limit) {
            QList<FileKey> following;
            readKeysAfter(db,
                u"("_s + where + u") AND id NOT IN (SELECT value FROM json_each(?))"_s,
                arguments + QList<SqlValue> { SqlValue(ids) }, order, keyColumns(), keyOrder,
                cursor, limit - keys.size(), following, &FolbyDatabase::readKey);
            again << following;
        }
        const auto before2
            = [&](const FileKey &a, const FileKey &b) { return keyOrder.before(a, b); };
        std::sort(again.begin(), again.end(), before2);
        QList<FileKey> merged;
        merged.reserve(std::min<qsizetype>(limit, keys.size() + again.size()));
        std::merge(keys.cbegin(), keys.cend(), again.cbegin(), again.cend(),
            std::back_inserter(merged), before2);
        if (merged.size() > limit)
            merged.resize(limit);
        return merged;
    });
}

FileTotals FolbyDatabase::count(const QString &where, const QList<SqlValue> &arguments) const
{
    const QString sql
        = u"SELECT COUNT(*) AS c, COALESCE(SUM(size), 0) AS b FROM files WHERE "_s + where;
    return m_pool->read([&](SqlConnection &db) {
        SqlStatement &statement = db.cached(sql);
        statement.bindAll(arguments);
        FileTotals totals;
        if (statement.step()) {
            totals.count = statement.isNull(0) ? 0 : statement.int64(0);
            totals.bytes = statement.isNull(1) ? 0 : statement.int64(1);
        }
        return totals;
    });
}

QStringList FolbyDatabase::folders(const QString &name) const
{
    // The typed name is matched literally: its LIKE wildcards are escaped.
    const QString escaped = likeLiteral(name);
    return m_pool->read([&](SqlConnection &db) {
        SqlStatement &statement
            = db.cached(u"SELECT DISTINCT dir_path FROM files WHERE dir_path LIKE ? ESCAPE '\\' "
                        "ORDER BY LENGTH(dir_path) LIMIT 5"_s);
        statement.bindText(1, u"%/"_s + escaped);
        QStringList result;
        while (statement.step())
            result.append(statement.text(0));
        return result;
    });
}

} // namespace folby
