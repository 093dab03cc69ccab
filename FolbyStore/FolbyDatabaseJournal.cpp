/*
 * Journals file actions in two tables: a row in action_batches for each group and a row in
 * action_items for each path in it. Items start as 'pending', the intend methods put a target on a
 * row while it is still pending, and the finish and settle methods then write the outcome over it.
 * Undo works on the same rows, with undo_path marking an item whose undo is under way and the
 * status telling how it ended. Totals and restorability are worked out from item statuses at query
 * time, so a status change is all it takes to move them.
 */
#include "FolbyStore/FolbyDatabase.h"

#include "FolbyCore/Clock.h"
#include "FolbyCore/Error.h"
#include "FolbyStore/DatabaseSql.h"

namespace folby {

using namespace Qt::StringLiterals;
using namespace databasesql;

// Action journal ------------------------------------------------------------------------

namespace {

// Runs on the caller's connection, so beginBatch can add the batch and its items in one write
// call. The ids come back in the order of the input, so the id at index i belongs to the item at
// index i.
QList<qint64> insertPendingItems(
    SqlConnection &db, qint64 batchID, const QList<PlannedActionItem> &items)
{
    QList<qint64> ids;
    ids.reserve(items.size());
    SqlStatement &item
        = db.cached(u"INSERT INTO action_items(batch_id, action, original_path, bytes, status) "
                    "VALUES (?,?,?,?,'pending')"_s);
    for (const PlannedActionItem &planned : items) {
        item.bindInt64(1, batchID);
        item.bindText(2, planned.action);
        item.bindText(3, planned.path);
        item.bindInt64(4, planned.bytes);
        item.run();
        // Has to follow its own insert directly, as the next turn of the loop replaces the value.
        ids.append(db.lastInsertRowId());
    }
    return ids;
}

} // namespace

BegunBatch FolbyDatabase::beginBatch(const QString &kind, const QString &title,
    const QString &source, const QList<PlannedActionItem> &items)
{
    return m_pool->write([&](SqlConnection &db) {
        SqlStatement &batch = db.cached(
            u"INSERT INTO action_batches(kind, title, source, created_at) VALUES (?,?,?,?)"_s);
        batch.bindAll({ kind, title, source, Clock::now() });
        batch.run();
        BegunBatch begun;
        // Taken before the items go in, because their inserts move the last row id on to an item's
        // id. An empty item list still leaves a batch row behind.
        begun.batch = db.lastInsertRowId();
        begun.items = insertPendingItems(db, begun.batch, items);
        return begun;
    });
}

QList<qint64> FolbyDatabase::addBatchItems(qint64 batchID, const QList<PlannedActionItem> &items)
{
    if (items.isEmpty())
        return {};
    return m_pool->write([&](SqlConnection &db) { return insertPendingItems(db, batchID, items); });
}

// Overwrites every outcome column, so a null result path or stamp erases what intendItem stored
// there. Clearing undo_path also drops the row from itemsBeingUndone. The row may be in any
// status, and an id that matches no row changes nothing and raises no error.
void FolbyDatabase::finishItem(qint64 id, ActionItem::Status status,
    const std::optional<QString> &resultPath, const std::optional<QString> &error, bool reversible,
    const std::optional<QString> &stamp)
{
    m_pool->write([&](SqlConnection &db) {
        SqlStatement &statement = db.cached(
            u"UPDATE action_items SET status = ?, result_path = ?, error = ?, reversible = ?, "
            "stamp = ?, undo_path = NULL WHERE id = ?"_s);
        statement.bindAll(
            { ActionItem::rawValue(status), resultPath, error, reversible, stamp, id });
        statement.run();
    });
}

// The bulk form for successes: each row becomes 'done' with a null error, and the status and error
// held in the items are not read. The result path is bound as it is, whereas settleItems turns an
// empty one into NULL.
void FolbyDatabase::finishItemsDone(const QList<FinishedActionItem> &items)
{
    if (items.isEmpty())
        return;
    m_pool->write([&](SqlConnection &db) {
        SqlStatement &statement = db.cached(
            u"UPDATE action_items SET status = ?, result_path = ?, error = ?, reversible = ?, "
            "stamp = ?, undo_path = NULL WHERE id = ?"_s);
        for (const FinishedActionItem &item : items) {
            statement.bindAll({ ActionItem::rawValue(ActionItem::Status::done), item.resultPath,
                std::optional<QString>(), true, item.stamp, item.id });
            statement.run();
        }
    });
}

// Unlike finishItemsDone, takes the status and error from each item, so one call can mix outcomes.
// Every row is marked reversible, whatever its status.
void FolbyDatabase::settleItems(const QList<FinishedActionItem> &items)
{
    if (items.isEmpty())
        return;
    m_pool->write([&](SqlConnection &db) {
        SqlStatement &statement = db.cached(
            u"UPDATE action_items SET status = ?, result_path = ?, error = ?, reversible = ?, "
            "stamp = ?, undo_path = NULL WHERE id = ?"_s);
        for (const FinishedActionItem &item : items) {
            // An empty path is stored as NULL, which hasRestorableItems reads as nothing to
            // restore, even for a 'done' item.
            statement.bindAll({ ActionItem::rawValue(item.status),
                item.resultPath.isEmpty() ? std::optional<QString>()
                                          : std::optional<QString>(item.resultPath),
                item.error, true, item.stamp, item.id });
            statement.run();
        }
    });
}

// Stores the copied marker as the stamp for a copy and NULL otherwise; the overload below does the
// write.
void FolbyDatabase::intendItem(qint64 id, const QString &target, bool copied)
{
    intendItem(
        id, target, copied ? std::optional<QString>(ActionItem::copiedStamp()) : std::nullopt);
}

// Records where an item is headed before its outcome is known. The status stays 'pending', so
// pendingItems still returns the row if no outcome is ever written, now with its target.
void FolbyDatabase::intendItem(
    qint64 id, const QString &target, const std::optional<QString> &stamp)
{
    m_pool->write([&](SqlConnection &db) {
        SqlStatement &statement = db.cached(
            u"UPDATE action_items SET result_path = ?, stamp = ? WHERE id = ? AND status = 'pending'"_s);
        statement.bindAll({ target, stamp, id });
        statement.run();
        // The status test sits in the UPDATE itself, so zero changes means the id is unknown or
        // the item has moved on. For an item already 'done', nothing is overwritten and the caller
        // gets the error.
        if (db.changes() != 1)
            throw Error(u"The action's item is not pending."_s);
    });
}

// The first id that is not pending throws and ends the loop, so later targets are not reached. An
// id listed twice passes both times, as its status does not change, and keeps the last target.
void FolbyDatabase::intendItems(const QList<QPair<qint64, QString>> &targets)
{
    m_pool->write([&](SqlConnection &db) {
        SqlStatement &statement = db.cached(
            u"UPDATE action_items SET result_path = ?, stamp = NULL WHERE id = ? AND status = 'pending'"_s);
        for (const auto &[id, target] : targets) {
            statement.bindAll({ target, id });
            statement.run();
            if (db.changes() != 1)
                throw Error(u"The action's item is not pending."_s);
        }
    });
}

// A path marks the item for itemsBeingUndone and null removes the mark; the status is left alone.
void FolbyDatabase::setUndoPath(qint64 id, const std::optional<QString> &path)
{
    m_pool->write([&](SqlConnection &db) {
        SqlStatement &statement
            = db.cached(u"UPDATE action_items SET undo_path = ? WHERE id = ?"_s);
        statement.bindAll({ path, id });
        statement.run();
    });
}

void FolbyDatabase::setUndoPaths(const QList<QPair<qint64, QString>> &paths)
{
    if (paths.isEmpty())
        return;
    m_pool->write([&](SqlConnection &db) {
        SqlStatement &statement
            = db.cached(u"UPDATE action_items SET undo_path = ? WHERE id = ?"_s);
        for (const auto &[id, path] : paths) {
            statement.bindAll({ path, id });
            statement.run();
        }
    });
}

// Leaves error and undo_path as they were. A row moved to 'restored' still drops out of
// itemsBeingUndone, which accepts only 'done' and 'failed'.
void FolbyDatabase::setItemsStatus(const QList<qint64> &ids, ActionItem::Status status)
{
    if (ids.isEmpty())
        return;
    m_pool->write([&](SqlConnection &db) {
        SqlStatement &statement = db.cached(u"UPDATE action_items SET status = ? WHERE id = ?"_s);
        for (const qint64 id : ids) {
            statement.bindAll({ ActionItem::rawValue(status), id });
            statement.run();
        }
    });
}

// Pending rows are left out even when intendItem has already given them a stamp and a target. The
// rows come in no promised order.
QList<ActionItem> FolbyDatabase::stampedItems() const
{
    return m_pool->read([](SqlConnection &db) {
        SqlStatement &statement = db.cached(
            u"SELECT * FROM action_items WHERE stamp IS NOT NULL AND result_path IS NOT NULL "
            "AND status IN ('done', 'failed')"_s);
        QList<ActionItem> result;
        while (statement.step())
            result.append(ActionItem::decode(statement));
        return result;
    });
}

void FolbyDatabase::setItemStamps(const QList<QPair<qint64, QString>> &stamps)
{
    if (stamps.isEmpty())
        return;
    m_pool->write([&](SqlConnection &db) {
        SqlStatement &statement = db.cached(u"UPDATE action_items SET stamp = ? WHERE id = ?"_s);
        for (const auto &[id, stamp] : stamps) {
            statement.bindAll({ stamp, id });
            statement.run();
        }
    });
}

QList<ActionItem> FolbyDatabase::itemsBeingUndone() const
{
    return m_pool->read([](SqlConnection &db) {
        SqlStatement &statement = db.cached(
            u"SELECT * FROM action_items WHERE undo_path IS NOT NULL AND status IN ('done', 'failed')"_s);
        QList<ActionItem> result;
        while (statement.step())
            result.append(ActionItem::decode(statement));
        return result;
    });
}

// COALESCE keeps the stored error when null is passed, so this method can replace an error but not
// clear it; finishItem can.
void FolbyDatabase::setItemStatus(
    qint64 id, ActionItem::Status status, const std::optional<QString> &error)
{
    m_pool->write([&](SqlConnection &db) {
        SqlStatement &statement = db.cached(
            u"UPDATE action_items SET status = ?, error = COALESCE(?, error) WHERE id = ?"_s);
        statement.bindAll({ ActionItem::rawValue(status), error, id });
        statement.run();
    });
}

// Touches only the batch row; item statuses are set separately. A second call replaces the earlier
// time.
void FolbyDatabase::markBatchUndone(qint64 id)
{
    m_pool->write([&](SqlConnection &db) {
        SqlStatement &statement
            = db.cached(u"UPDATE action_batches SET undone_at = ? WHERE id = ?"_s);
        statement.bindAll({ Clock::now(), id });
        statement.run();
    });
}

// The LEFT JOIN keeps batches without items, which count as 0 because COUNT(i.id) skips NULL.
// 'gone' items add to n and bytes but to none of d, r and u: with done 100, restored 50, gone 30
// and failed 20 bytes, n is 4, d, r and u are 1 each, and bytes is 130.
QList<ActionBatch> FolbyDatabase::batches(qint64 limit) const
{
    return m_pool->read([&](SqlConnection &db) {
        SqlStatement &statement
            = db.cached(u"SELECT b.*, COUNT(i.id) AS n,\n"
                        "    SUM(CASE WHEN i.status = 'done' THEN 1 ELSE 0 END) AS d,\n"
                        "    SUM(CASE WHEN i.status = 'restored' THEN 1 ELSE 0 END) AS r,\n"
                        "    SUM(CASE WHEN i.status IN ('failed','skipped','pending') THEN 1 ELSE "
                        "0 END) AS u,\n"
                        "    COALESCE(SUM(CASE WHEN i.status IN ('done','gone') THEN i.bytes ELSE "
                        "0 END), 0) AS bytes\n"
                        "FROM action_batches b LEFT JOIN action_items i ON i.batch_id = b.id\n"
                        "GROUP BY b.id ORDER BY b.created_at DESC LIMIT ?"_s);
        statement.bindInt64(1, limit);
        QList<ActionBatch> result;
        while (statement.step())
            result.append(ActionBatch::decode(statement));
        return result;
    });
}

QList<ActionItem> FolbyDatabase::items(qint64 batchID) const
{
    return m_pool->read([&](SqlConnection &db) {
        SqlStatement &statement
            = db.cached(u"SELECT * FROM action_items WHERE batch_id = ? ORDER BY id"_s);
        statement.bindInt64(1, batchID);
        QList<ActionItem> result;
        while (statement.step())
            result.append(ActionItem::decode(statement));
        return result;
    });
}

// Pages through a batch from shallow to deep, so a folder comes before its contents; pass the last
// id returned as afterID. With ids 1 '/a/b/c', 2 '/a', 3 '/a/b' and a limit of 2, afterID 0 gives
// 2 and 3, then afterID 3 gives 1. An afterID not in the batch gets depth -1, below any real
// depth, so reading starts from the beginning.
QList<ActionItem> FolbyDatabase::itemsByDepth(qint64 batchID, qint64 afterID, qint64 limit) const
{
    return m_pool->read([&](SqlConnection &db) {
        // The depth as SQL counts it, the item read last's included, so that the pieces
        // follow on from each other whatever the path holds. Only the ids and depths of
        // the batch are sorted, then the piece's rows read: sorting whole rows held every
        // item of a long batch in the sorter at once, for each piece.
        SqlStatement &statement
            = db.cached(u"WITH items AS (SELECT id, length(original_path) - "
                        "length(replace(original_path, '/', '')) AS depth FROM action_items "
                        "WHERE batch_id = ?1), "
                        "piece AS (SELECT id, depth FROM items WHERE (depth, id) > "
                        "(COALESCE((SELECT depth FROM items WHERE id = ?2), -1), ?2) "
                        "ORDER BY depth, id LIMIT ?3) "
                        "SELECT action_items.* FROM piece JOIN action_items "
                        "ON action_items.id = piece.id ORDER BY piece.depth, piece.id"_s);
        // The numbered parameters let ?2 appear twice in the query yet be bound once. The outer
        // ORDER BY is needed because the join does not promise to keep the piece's order.
        statement.bindAll({ batchID, afterID, limit });
        QList<ActionItem> result;
        while (statement.step())
            result.append(ActionItem::decode(statement));
        return result;
    });
}

// A 'done' item counts with any non-NULL result path, even an empty one, while a 'failed' item
// needs a non-empty path. Pending items do not count, even with a target recorded.
bool FolbyDatabase::hasRestorableItems(qint64 batchID) const
{
    return m_pool->read([&](SqlConnection &db) {
        SqlStatement &statement
            = db.cached(u"SELECT EXISTS(SELECT 1 FROM action_items WHERE batch_id = ? "
                        "AND result_path IS NOT NULL "
                        "AND (status = 'done' OR (status = 'failed' AND result_path <> '')))"_s);
        statement.bindInt64(1, batchID);
        return statement.step() && statement.int64(0) != 0;
    });
}

// Covers all batches. A result_path on one of these rows is an intended target, not a confirmed
// result.
QList<ActionItem> FolbyDatabase::pendingItems() const
{
    return m_pool->read([](SqlConnection &db) {
        SqlStatement &statement
            = db.cached(u"SELECT * FROM action_items WHERE status = 'pending'"_s);
        QList<ActionItem> result;
        while (statement.step())
            result.append(ActionItem::decode(statement));
        return result;
    });
}

// The date compared is the batch's creation, inclusive, so items added later by addBatchItems
// count under their batch's date. With no match the aggregate still yields one row, of zeros.
FileTotals FolbyDatabase::trashedBytes(const QDateTime &since) const
{
    return m_pool->read([&](SqlConnection &db) {
        SqlStatement &statement
            = db.cached(u"SELECT COALESCE(SUM(i.bytes), 0) AS b, COUNT(*) AS c FROM action_items i "
                        u"JOIN action_batches b ON b.id = i.batch_id\n"
                        "WHERE i.action = 'trash' AND i.status = 'done' AND b.created_at >= ?"_s);
        statement.bind(1, SqlValue(since));
        FileTotals totals;
        if (statement.step()) {
            totals.bytes = statement.isNull(0) ? 0 : statement.int64(0);
            totals.count = statement.isNull(1) ? 0 : statement.int64(1);
        }
        return totals;
    });
}

// Restored items need no subtraction, since leaving 'done' removes them from the sum. 'gone' items
// are excluded too, unlike in the bytes of batches.
qint64 FolbyDatabase::trashedBytesNotRestored() const
{
    return m_pool->read([](SqlConnection &db) {
        return countOf(db,
            u"SELECT COALESCE(SUM(bytes), 0) FROM action_items WHERE action = 'trash' "
            "AND status = 'done'"_s);
    });
}

} // namespace folby
