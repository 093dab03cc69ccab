/*
 * Tracks which files still await enrichment and stores what it yields. Each stage has a state
 * column in files: the pending lists pick rows where it is 0, and saving a result with another
 * state takes the row off its list. Text recognition goes ahead of two other stages, since
 * pendingSensitive() and pendingNames() wait for ocr_state to leave 0. Recognised text is kept in
 * ocr_fts, with the file's id as rowid, while the other results are columns of files.
 */
#include "FolbyStore/FolbyDatabase.h"

#include "FolbyStore/DatabaseSql.h"
#include "FolbyStore/EffectiveDate.h"

namespace folby {

using namespace Qt::StringLiterals;
using namespace databasesql;

namespace {

// The eight image extensions of text recognition.
const QString kOcrExtensions = u"'png','jpg','jpeg','heic','tiff','webp','gif','bmp'"_s;

} // namespace

// Enrichment bookkeeping ------------------------------------------------------------------

QList<FileItem> FolbyDatabase::pendingFacts(qint64 limit) const
{
    // The offset stays 0 because saved rows leave the list: asking again after saving gives the
    // next batch.
    return files(u"facts_state = 0 AND is_cloud_only = 0"_s, {},
        u"COALESCE(added_at, modified_at) DESC"_s, limit, 0);
}

QList<FileItem> FolbyDatabase::pendingOCR(qint64 limit) const
{
    // Screenshots come before other pictures, and within each group the latest added come first. A
    // picture of 40000000 bytes or more is not listed.
    return files(u"ocr_state = 0 AND is_cloud_only = 0 AND ext IN ("_s + kOcrExtensions
            + u") AND size < 40000000"_s,
        {}, u"is_screenshot DESC, COALESCE(added_at, modified_at) DESC"_s, limit, 0);
}

QList<FileItem> FolbyDatabase::pendingSensitive(qint64 limit) const
{
    // Any ocr_state but 0 will do, so a file in which no text was found (state 2) is listed too.
    return files(u"sensitive_state = 0 AND is_cloud_only = 0 AND ocr_state != 0"_s, {},
        u"COALESCE(added_at, modified_at) DESC"_s, limit, 0);
}

QList<FileItem> FolbyDatabase::pendingNames(qint64 limit, const QString &downloadsPrefix) const
{
    const auto [low, high] = subtreeRange(downloadsPrefix);
    // The path bounds apply to the PDFs alone; screenshots are taken from any folder. pendingOCR()
    // does not list PDFs, so their ocr_state has to leave 0 by some way other than that list.
    return files(
        u"name_state = 0 AND is_cloud_only = 0 AND ocr_state != 0\n"
        "AND ((is_screenshot = 1 AND category = 'images') OR (ext = 'pdf' AND path >= ? AND path < ?))"_s,
        { low, high }, u"COALESCE(added_at, created_at) DESC"_s, limit, 0);
}

QList<FileItem> FolbyDatabase::sensitiveFiles(const QSet<SensitiveKind> &kinds) const
{
    // Without kinds the brackets below would be empty, which is not valid SQL.
    if (kinds.isEmpty())
        return {};
    QStringList raw;
    for (SensitiveKind kind : kinds)
        raw.append(kind.rawValue());
    // A QSet has no fixed order; sorting binds the same kinds in the same order each time.
    raw.sort();
    QStringList terms;
    QList<SqlValue> arguments;
    for (const QString &value : std::as_const(raw)) {
        // saveSensitive() stores the kinds as one comma-separated text, so each is looked for
        // anywhere in it. The terms are joined with OR: a file holding two of the wanted kinds is
        // still one row.
        terms.append(u"sensitive_kinds LIKE ?"_s);
        arguments.append(u"%"_s + value + u"%"_s);
    }
    return files(u"sensitive_kinds IS NOT NULL AND sensitive_dismissed = 0 AND ("_s
            + terms.join(u" OR "_s) + u')',
        arguments, EffectiveDate::sql() + u" DESC"_s);
}

QList<FileItem> FolbyDatabase::nameSuggestions() const
{
    return files(u"name_state = 1 AND suggested_name IS NOT NULL"_s, {},
        u"COALESCE(added_at, created_at) DESC"_s);
}

qint64 FolbyDatabase::sensitiveCount() const
{
    return m_pool->read([](SqlConnection &db) {
        return countOf(db,
            u"SELECT COUNT(*) FROM files WHERE sensitive_kinds IS NOT NULL AND "
            "sensitive_dismissed = 0"_s);
    });
}

qint64 FolbyDatabase::nameSuggestionCount() const
{
    return m_pool->read([](SqlConnection &db) {
        // State 1 alone is enough here: saveNameSuggestion() sets it only together with a name.
        return countOf(db, u"SELECT COUNT(*) FROM files WHERE name_state = 1"_s);
    });
}

EnrichmentProgress FolbyDatabase::enrichmentProgress() const
{
    // All three counts are made inside one read, so they describe the same moment.
    return m_pool->read([](SqlConnection &db) {
        EnrichmentProgress progress;
        progress.ocrTotal = countOf(db,
            u"SELECT COUNT(*) FROM files WHERE ext IN ("_s + kOcrExtensions
                + u") AND is_cloud_only = 0"_s);
        progress.ocrDone = countOf(db,
            u"SELECT COUNT(*) FROM files WHERE ocr_state != 0 AND ext IN ("_s + kOcrExtensions
                + u')');
        progress.factsPending = countOf(db, u"SELECT COUNT(*) FROM files WHERE facts_state = 0"_s);
        return progress;
    });
}

std::optional<QString> FolbyDatabase::ocrText(qint64 id) const
{
    return m_pool->read([&](SqlConnection &db) -> std::optional<QString> {
        SqlStatement &statement = db.cached(u"SELECT text FROM ocr_fts WHERE rowid = ?"_s);
        statement.bindInt64(1, id);
        // No row and a NULL text give the same answer. It does not tell whether recognition has
        // run; ocr_state does.
        if (!statement.step() || statement.isNull(0))
            return std::nullopt;
        return statement.text(0);
    });
}

QList<std::pair<qint64, QString>> FolbyDatabase::ocrTexts(
    const QList<qint64> &ids, qint64 maxChars) const
{
    if (ids.isEmpty())
        return {};
    return m_pool->read([&](SqlConnection &db) {
        QList<std::pair<qint64, QString>> texts;
        qint64 total = 0;
        // Ids are bound at most kChunk to a statement, and no further chunk is read once the texts
        // reach maxChars.
        for (qsizetype start = 0; start < ids.size() && total < maxChars; start += kChunk) {
            const qsizetype n = std::min(kChunk, ids.size() - start);
            SqlStatement &statement = db.cached(
                u"SELECT rowid, text FROM ocr_fts WHERE rowid IN ("_s + placeholders(n) + u')');
            for (qsizetype i = 0; i < n; ++i)
                statement.bindInt64(int(i + 1), ids.at(start + i));
            // The rows of an IN query come in no promised order, so they are gathered by id first
            // and then listed in the order of `ids`.
            QHash<qint64, QString> found;
            while (statement.step())
                if (!statement.isNull(1))
                    found.insert(statement.int64(0), statement.text(1));
            for (qsizetype i = 0; i < n && total < maxChars; ++i) {
                const QString text = found.value(ids.at(start + i));
                if (text.isEmpty())
                    continue;
                // The limit is tested before a text is added, and texts are not cut, so the total
                // can pass it. With maxChars 1000 and texts of 600, 700 and 50, the first two are
                // returned (1300) and the third is not.
                total += text.size();
                texts.append({ ids.at(start + i), text });
            }
        }
        return texts;
    });
}

void FolbyDatabase::saveFacts(qint64 id, std::optional<qint64> width, std::optional<qint64> height,
    std::optional<double> duration, std::optional<qint64> pageCount,
    const std::optional<QString> &cameraMake, std::optional<qint64> privateSize, qint64 state)
{
    m_pool->write([&](SqlConnection &db) {
        // A fact that is not given overwrites the old one with NULL, except private_size, which
        // keeps its stored value. The values below must stay in the order of the question marks.
        SqlStatement &statement = db.cached(
            u"UPDATE files SET width = ?, height = ?, duration = ?, page_count = ?, camera_make = "
            u"?,\n"
            "    private_size = COALESCE(?, private_size), facts_state = ? WHERE id = ?"_s);
        statement.bindAll(
            { width, height, duration, pageCount, cameraMake, privateSize, state, id });
        statement.run();
    });
}

void FolbyDatabase::updateSize(qint64 id, qint64 size)
{
    m_pool->write([&](SqlConnection &db) {
        // Only the size is set here; unlike kUpsert, this statement does not reset the hashes or
        // the enrichment states.
        SqlStatement &statement = db.cached(u"UPDATE files SET size = ? WHERE id = ?"_s);
        statement.bindInt64(1, size);
        statement.bindInt64(2, id);
        statement.run();
    });
}

void FolbyDatabase::saveOCR(qint64 id, const std::optional<QString> &text)
{
    // Null and empty text count alike as nothing found: no text row is written and the state
    // becomes 2. Text and state are saved in the same write, so state 1 goes with a stored text.
    const bool present = text && !text->isEmpty();
    m_pool->write([&](SqlConnection &db) {
        if (present) {
            // OR REPLACE lets recognition run again for a file that already has a text.
            SqlStatement &insert
                = db.cached(u"INSERT OR REPLACE INTO ocr_fts(rowid, text) VALUES (?, ?)"_s);
            insert.bindInt64(1, id);
            insert.bindText(2, *text);
            insert.run();
        }
        SqlStatement &update = db.cached(u"UPDATE files SET ocr_state = ? WHERE id = ?"_s);
        update.bindInt64(1, present ? 1 : 2);
        update.bindInt64(2, id);
        update.run();
    });
}

void FolbyDatabase::saveSensitive(qint64 id, const QSet<SensitiveKind> &kinds, qint64 state)
{
    // Stays null for an empty set, so the column becomes NULL and sensitiveFiles() and
    // sensitiveCount() pass the file over.
    std::optional<QString> stored;
    if (!kinds.isEmpty()) {
        QStringList raw;
        for (SensitiveKind kind : kinds)
            raw.append(kind.rawValue());
        // Byte order of the ASCII raw values.
        std::sort(raw.begin(), raw.end(),
            [](const QString &a, const QString &b) { return a.toUtf8() < b.toUtf8(); });
        stored = raw.join(u',');
    }
    m_pool->write([&](SqlConnection &db) {
        // sensitive_dismissed is left as it is, so a file the user dismissed stays hidden after a
        // new result is saved.
        SqlStatement &statement = db.cached(
            u"UPDATE files SET sensitive_kinds = ?, sensitive_state = ? WHERE id = ?"_s);
        bindOptionalText(statement, 1, stored);
        statement.bindInt64(2, state);
        statement.bindInt64(3, id);
        statement.run();
    });
}

void FolbyDatabase::dismissSensitive(const QList<qint64> &ids)
{
    if (ids.isEmpty())
        return;
    m_pool->write([&](SqlConnection &db) {
        // The kinds found stay in the row; the flag alone takes the file off the list and out of
        // the count.
        SqlStatement &statement
            = db.cached(u"UPDATE files SET sensitive_dismissed = 1 WHERE id = ?"_s);
        for (qint64 id : ids) {
            statement.bindInt64(1, id);
            statement.run();
        }
    });
}

void FolbyDatabase::saveNameSuggestion(qint64 id, const std::optional<QString> &name)
{
    m_pool->write([&](SqlConnection &db) {
        SqlStatement &statement
            = db.cached(u"UPDATE files SET suggested_name = ?, name_state = ? WHERE id = ?"_s);
        bindOptionalText(statement, 1, name);
        // 1 means a name waits to be offered, 2 that there is none to offer. Either one takes the
        // file off pendingNames().
        statement.bindInt64(2, name ? 1 : 2);
        statement.bindInt64(3, id);
        statement.run();
    });
}

void FolbyDatabase::settleName(const QList<qint64> &ids)
{
    if (ids.isEmpty())
        return;
    m_pool->write([&](SqlConnection &db) {
        // State 3 ends the matter: the file leaves both nameSuggestions() and pendingNames(),
        // though suggested_name keeps its text. movePath() sets the same state when a file is
        // renamed.
        SqlStatement &statement = db.cached(u"UPDATE files SET name_state = 3 WHERE id = ?"_s);
        for (qint64 id : ids) {
            statement.bindInt64(1, id);
            statement.run();
        }
    });
}

void FolbyDatabase::saveHashes(const QList<FileHashes> &hashes)
{
    if (hashes.isEmpty())
        return;
    m_pool->write([&](SqlConnection &db) {
        // A hash that is not given keeps its stored value, so the partial and the full one can be
        // saved at different times. Neither can be cleared here; kUpsert does that when a file's
        // size or modification date changes.
        SqlStatement &statement
            = db.cached(u"UPDATE files SET hash_partial = COALESCE(?, hash_partial), "
                        "hash_full = COALESCE(?, hash_full) WHERE id = ?"_s);
        for (const FileHashes &entry : hashes) {
            bindOptionalText(statement, 1, entry.partial);
            bindOptionalText(statement, 2, entry.full);
            statement.bindInt64(3, entry.id);
            statement.run();
        }
    });
}

} // namespace folby
