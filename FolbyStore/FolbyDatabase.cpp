#include "FolbyStore/FolbyDatabase.h"

#include "FolbyCore/DbDate.h"
#include "FolbyCore/Error.h"
#include "FolbyCore/PathText.h"
#include "FolbyStore/EffectiveDate.h"
#include "FolbyStore/IndexSchema.h"
#include "FolbyStore/Sql/SqlMigrator.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace folby {

using namespace Qt::StringLiterals;

namespace {

// How much of the file each reader connection maps into memory.
constexpr qint64 kReaderMapBytes = qint64(1) << 30;

// Lists of ids or paths are cut into statements of at most this many bound values.
constexpr qsizetype kChunk = 500;

// The eight image extensions of text recognition.
const QString kOcrExtensions = u"'png','jpg','jpeg','heic','tiff','webp','gif','bmp'"_s;

// Creates the database file readable and writable by its owner only when it is
// missing. SQLite gives its log and shared-memory files the database file's mode.
void createPrivateFile(const QString &path)
{
    if (path.isEmpty() || path.startsWith(u':'))
        return;
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
    // Any other failure (a missing folder, no permission) is left to SQLite to report.
}

// The text range [low, high) holding exactly the paths below a folder: the prefix
// ends with "/" and the upper bound replaces that "/" with "0", the next character.
// It uses the index on path, and names starting with any character (an emoji
// included) fall inside.
std::pair<QString, QString> subtreeRange(const QString &folder)
{
    QString prefix = folder;
    if (!prefix.endsWith(u'/'))
        prefix += u'/';
    QString upper = prefix;
    upper[upper.size() - 1] = u'0';
    return {prefix, upper};
}

QString placeholders(qsizetype count)
{
    QString text;
    text.reserve(count * 2);
    for (qsizetype i = 0; i < count; ++i) {
        if (i)
            text += u',';
        text += u'?';
    }
    return text;
}

template <typename T>
void deleteInChunks(SqlConnection &db, const QString &column, const QList<T> &values)
{
    for (qsizetype start = 0; start < values.size(); start += kChunk) {
        const qsizetype n = std::min(kChunk, values.size() - start);
        SqlStatement &statement = db.cached(u"DELETE FROM files WHERE "_s + column + u" IN ("_s
                                            + placeholders(n) + u')');
        for (qsizetype i = 0; i < n; ++i)
            statement.bind(int(i + 1), SqlValue(values.at(start + i)));
        statement.run();
    }
}

QList<FileItem> readFiles(SqlStatement &statement)
{
    QList<FileItem> result;
    while (statement.step())
        result.append(FileItem::decode(statement));
    return result;
}

qint64 countOf(SqlConnection &db, const QString &sql)
{
    return db.cached(sql).firstInt64().value_or(0);
}

const QString kUpsert = uR"(INSERT INTO files(root_id, volume_id, path, dir_path, inode, name, ext, category, size,
    created_at, modified_at, added_at, last_opened_at, source_kind, source_name, source_domain,
    source_url, is_screenshot, is_cloud_only, ocr_state, facts_state, seen_generation)
VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)
ON CONFLICT(path) DO UPDATE SET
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
    is_screenshot = excluded.is_screenshot,
    is_cloud_only = excluded.is_cloud_only,
    seen_generation = excluded.seen_generation,
    sensitive_state = CASE WHEN files.size != excluded.size OR files.modified_at IS NOT excluded.modified_at
                           THEN 0 ELSE files.sensitive_state END)"_s;

void bindOptionalText(SqlStatement &statement, int index, const std::optional<QString> &value)
{
    if (value)
        statement.bindText(index, *value);
    else
        statement.bindNull(index);
}

void bindOptionalDate(SqlStatement &statement, int index, const std::optional<QDateTime> &value)
{
    if (value && value->isValid())
        statement.bindText(index, DbDate::toText(*value));
    else
        statement.bindNull(index);
}

} // namespace

// Opening -------------------------------------------------------------------------------

FolbyDatabase::FolbyDatabase(const QString &path)
{
    createPrivateFile(path);

    SqlPool::Configuration configuration;
    configuration.maximumReaders = 5;
    configuration.foreignKeys = true;
    configuration.readerBusyTimeoutMs = 10000;
    configuration.prepareConnection = [](SqlConnection &connection) {
        connection.execute(u"PRAGMA synchronous = NORMAL"_s);
        connection.execute(u"PRAGMA temp_store = MEMORY"_s);
        // Readers map the file rather than copying each page through a small cache:
        // a search touches thousands of scattered pages. The mapped pages are the
        // system's file cache, shared and given back under memory pressure.
        if (connection.mode() == SqlConnection::Mode::ReadOnly)
            connection.execute(u"PRAGMA mmap_size = "_s + QString::number(kReaderMapBytes));
    };
    m_pool = std::make_unique<SqlPool>(path, std::move(configuration));

    SqlMigrator migrator;
    IndexSchema::registerMigrations(migrator);
    m_pool->withWriter([&](SqlConnection &writer) {
        try {
            migrator.migrate(writer);
        } catch (...) {
            writer.releaseStatements();
            throw;
        }
        writer.releaseStatements();
    });
}

FolbyDatabase::~FolbyDatabase() = default;

std::unique_ptr<FolbyDatabase> FolbyDatabase::temporary()
{
    const QString folder = QDir::tempPath() + u"/folby-test-"_s
        + QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!QDir().mkpath(folder))
        throw Error(u"Couldn't create the folder "_s + folder);
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    return std::make_unique<FolbyDatabase>(folder + u"/test.sqlite"_s);
}

const QString &FolbyDatabase::path() const
{
    return m_pool->path();
}

SqlPool &FolbyDatabase::writer() const
{
    return *m_pool;
}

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
        IndexRoot root(std::nullopt, path, volumeID, kind, 0, 0, QDateTime::currentDateTimeUtc());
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
        return root;
    });
}

void FolbyDatabase::removeRoot(qint64 id)
{
    m_pool->write([&](SqlConnection &db) {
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
        SqlStatement &statement = db.cached(
            u"SELECT id, path, size, CAST(strftime('%s', modified_at) AS REAL) AS m,\n"
            "       CAST(strftime('%s', last_opened_at) AS REAL) AS o FROM files WHERE root_id = ?"_s);
        statement.bindInt64(1, rootID);
        QHash<QString, FileFingerprint> result;
        while (statement.step()) {
            FileFingerprint fingerprint;
            fingerprint.id = statement.int64(0);
            fingerprint.size = statement.int64(2);
            fingerprint.modifiedAt = statement.isNull(3) ? 0.0 : statement.real(3);
            fingerprint.lastOpenedAt = statement.isNull(4) ? 0.0 : statement.real(4);
            result.insert(statement.text(1), fingerprint);
        }
        return result;
    });
}

void FolbyDatabase::upsert(const QList<FileItem> &items)
{
    if (items.isEmpty())
        return;
    m_pool->write([&](SqlConnection &db) {
        SqlStatement &statement = db.cached(kUpsert);
        for (const FileItem &item : items) {
            statement.bindInt64(1, item.rootID);
            statement.bindText(2, item.volumeID);
            statement.bindText(3, item.path);
            statement.bindText(4, item.dirPath);
            statement.bindInt64(5, item.inode);
            statement.bindText(6, item.name);
            statement.bindText(7, item.ext);
            statement.bindText(8, item.category.rawValue());
            statement.bindInt64(9, item.size);
            bindOptionalDate(statement, 10, item.createdAt);
            bindOptionalDate(statement, 11, item.modifiedAt);
            bindOptionalDate(statement, 12, item.addedAt);
            bindOptionalDate(statement, 13, item.lastOpenedAt);
            bindOptionalText(statement, 14, item.sourceKind);
            bindOptionalText(statement, 15, item.sourceName);
            bindOptionalText(statement, 16, item.sourceDomain);
            bindOptionalText(statement, 17, item.sourceURL);
            statement.bindInt64(18, item.isScreenshot ? 1 : 0);
            statement.bindInt64(19, item.isCloudOnly ? 1 : 0);
            statement.bindInt64(20, item.ocrState);
            statement.bindInt64(21, item.factsState);
            statement.bindInt64(22, item.seenGeneration);
            statement.run();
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

void FolbyDatabase::movePath(const QString &from, const QString &to)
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
        SqlStatement &move = db.cached(
            u"UPDATE files SET path = ?, dir_path = ?, name = ?, name_state = 3 WHERE path = ?"_s);
        move.bindText(1, to);
        move.bindText(2, PathText::deletingLastComponent(to));
        move.bindText(3, PathText::lastComponent(to));
        move.bindText(4, from);
        move.run();
    });
}

// File queries, statistics and size snapshots -------------------------------------------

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

QList<FileItem> FolbyDatabase::files(const QString &where, const QList<SqlValue> &arguments,
                                     const QString &order, std::optional<qint64> limit,
                                     qint64 offset) const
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

QStringList FolbyDatabase::folders(const QString &name) const
{
    // The typed name is matched literally: its LIKE wildcards are escaped.
    QString escaped;
    escaped.reserve(name.size() + 8);
    for (QChar c : name) {
        if (c == u'\\' || c == u'%' || c == u'_')
            escaped += u'\\';
        escaped += c;
    }
    return m_pool->read([&](SqlConnection &db) {
        SqlStatement &statement = db.cached(
            u"SELECT DISTINCT dir_path FROM files WHERE dir_path LIKE ? ESCAPE '\\' "
            "ORDER BY LENGTH(dir_path) LIMIT 5"_s);
        statement.bindText(1, u"%/"_s + escaped);
        QStringList result;
        while (statement.step())
            result.append(statement.text(0));
        return result;
    });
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

// Enrichment bookkeeping ------------------------------------------------------------------

QList<FileItem> FolbyDatabase::pendingFacts(qint64 limit) const
{
    return files(u"facts_state = 0 AND is_cloud_only = 0"_s, {},
                 u"COALESCE(added_at, modified_at) DESC"_s, limit, 0);
}

QList<FileItem> FolbyDatabase::pendingOCR(qint64 limit) const
{
    return files(u"ocr_state = 0 AND is_cloud_only = 0 AND ext IN ("_s + kOcrExtensions
                     + u") AND size < 40000000"_s,
                 {}, u"is_screenshot DESC, COALESCE(added_at, modified_at) DESC"_s, limit, 0);
}

QList<FileItem> FolbyDatabase::pendingSensitive(qint64 limit) const
{
    return files(u"sensitive_state = 0 AND is_cloud_only = 0 AND ocr_state != 0"_s, {},
                 u"COALESCE(added_at, modified_at) DESC"_s, limit, 0);
}

QList<FileItem> FolbyDatabase::pendingNames(qint64 limit, const QString &downloadsPrefix) const
{
    const auto [low, high] = subtreeRange(downloadsPrefix);
    return files(u"name_state = 0 AND is_cloud_only = 0 AND ocr_state != 0\n"
                 "AND ((is_screenshot = 1 AND category = 'images') OR (ext = 'pdf' AND path >= ? AND path < ?))"_s,
                 {low, high}, u"COALESCE(added_at, created_at) DESC"_s, limit, 0);
}

QList<FileItem> FolbyDatabase::sensitiveFiles(const QSet<SensitiveKind> &kinds) const
{
    if (kinds.isEmpty())
        return {};
    QStringList raw;
    for (SensitiveKind kind : kinds)
        raw.append(kind.rawValue());
    raw.sort();
    QStringList terms;
    QList<SqlValue> arguments;
    for (const QString &value : std::as_const(raw)) {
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
        return countOf(db, u"SELECT COUNT(*) FROM files WHERE sensitive_kinds IS NOT NULL AND "
                           "sensitive_dismissed = 0"_s);
    });
}

qint64 FolbyDatabase::nameSuggestionCount() const
{
    return m_pool->read([](SqlConnection &db) {
        return countOf(db, u"SELECT COUNT(*) FROM files WHERE name_state = 1"_s);
    });
}

EnrichmentProgress FolbyDatabase::enrichmentProgress() const
{
    return m_pool->read([](SqlConnection &db) {
        EnrichmentProgress progress;
        progress.ocrTotal = countOf(db, u"SELECT COUNT(*) FROM files WHERE ext IN ("_s
                                            + kOcrExtensions + u") AND is_cloud_only = 0"_s);
        progress.ocrDone = countOf(db, u"SELECT COUNT(*) FROM files WHERE ocr_state != 0 AND ext IN ("_s
                                           + kOcrExtensions + u')');
        progress.factsPending = countOf(db, u"SELECT COUNT(*) FROM files WHERE facts_state = 0"_s);
        return progress;
    });
}

std::optional<QString> FolbyDatabase::ocrText(qint64 id) const
{
    return m_pool->read([&](SqlConnection &db) -> std::optional<QString> {
        SqlStatement &statement = db.cached(u"SELECT text FROM ocr_fts WHERE rowid = ?"_s);
        statement.bindInt64(1, id);
        if (!statement.step() || statement.isNull(0))
            return std::nullopt;
        return statement.text(0);
    });
}

void FolbyDatabase::saveFacts(qint64 id, std::optional<qint64> width, std::optional<qint64> height,
                              std::optional<double> duration, std::optional<qint64> pageCount,
                              const std::optional<QString> &cameraMake,
                              std::optional<qint64> privateSize)
{
    m_pool->write([&](SqlConnection &db) {
        SqlStatement &statement = db.cached(
            u"UPDATE files SET width = ?, height = ?, duration = ?, page_count = ?, camera_make = ?,\n"
            "    private_size = COALESCE(?, private_size), facts_state = 1 WHERE id = ?"_s);
        statement.bindAll({width, height, duration, pageCount, cameraMake, privateSize, id});
        statement.run();
    });
}

void FolbyDatabase::updateSize(qint64 id, qint64 size)
{
    m_pool->write([&](SqlConnection &db) {
        SqlStatement &statement = db.cached(u"UPDATE files SET size = ? WHERE id = ?"_s);
        statement.bindInt64(1, size);
        statement.bindInt64(2, id);
        statement.run();
    });
}

void FolbyDatabase::saveOCR(qint64 id, const std::optional<QString> &text)
{
    const bool present = text && !text->isEmpty();
    m_pool->write([&](SqlConnection &db) {
        if (present) {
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

void FolbyDatabase::saveSensitive(qint64 id, const QSet<SensitiveKind> &kinds)
{
    std::optional<QString> stored;
    if (!kinds.isEmpty()) {
        QStringList raw;
        for (SensitiveKind kind : kinds)
            raw.append(kind.rawValue());
        // Byte order of the ASCII raw values.
        std::sort(raw.begin(), raw.end(), [](const QString &a, const QString &b) {
            return a.toUtf8() < b.toUtf8();
        });
        stored = raw.join(u',');
    }
    m_pool->write([&](SqlConnection &db) {
        SqlStatement &statement
            = db.cached(u"UPDATE files SET sensitive_kinds = ?, sensitive_state = 1 WHERE id = ?"_s);
        bindOptionalText(statement, 1, stored);
        statement.bindInt64(2, id);
        statement.run();
    });
}

void FolbyDatabase::dismissSensitive(const QList<qint64> &ids)
{
    if (ids.isEmpty())
        return;
    m_pool->write([&](SqlConnection &db) {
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
        SqlStatement &statement = db.cached(
            u"UPDATE files SET suggested_name = ?, name_state = ? WHERE id = ?"_s);
        bindOptionalText(statement, 1, name);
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
        SqlStatement &statement = db.cached(
            u"UPDATE files SET hash_partial = COALESCE(?, hash_partial), "
            "hash_full = COALESCE(?, hash_full) WHERE id = ?"_s);
        for (const FileHashes &entry : hashes) {
            bindOptionalText(statement, 1, entry.partial);
            bindOptionalText(statement, 2, entry.full);
            statement.bindInt64(3, entry.id);
            statement.run();
        }
    });
}

// Saved searches --------------------------------------------------------------------------

qint64 FolbyDatabase::saveSearch(const QString &name, const QString &queryText,
                                 const QuerySpec &spec)
{
    const QString json = QString::fromUtf8(spec.toJsonText());
    return m_pool->write([&](SqlConnection &db) {
        SqlStatement &statement = db.cached(
            u"INSERT INTO saved_searches(name, query_text, spec_json, created_at) VALUES (?,?,?,?)"_s);
        statement.bindAll({name, queryText, json, QDateTime::currentDateTimeUtc()});
        statement.run();
        return db.lastInsertRowId();
    });
}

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
                search.spec = QuerySpec::fromJsonText(statement.requiredText("spec_json"_L1).toUtf8());
            } catch (const Error &) {
                continue; // a query that no longer reads hides only this search
            }
            result.append(std::move(search));
        }
        return result;
    });
}

void FolbyDatabase::deleteSavedSearch(qint64 id)
{
    m_pool->write([&](SqlConnection &db) {
        SqlStatement &statement = db.cached(u"DELETE FROM saved_searches WHERE id = ?"_s);
        statement.bindInt64(1, id);
        statement.run();
    });
}

// Action journal ------------------------------------------------------------------------

BegunBatch FolbyDatabase::beginBatch(const QString &kind, const QString &title,
                                     const QString &source, const QList<PlannedActionItem> &items)
{
    return m_pool->write([&](SqlConnection &db) {
        SqlStatement &batch = db.cached(
            u"INSERT INTO action_batches(kind, title, source, created_at) VALUES (?,?,?,?)"_s);
        batch.bindAll({kind, title, source, QDateTime::currentDateTimeUtc()});
        batch.run();
        BegunBatch begun;
        begun.batch = db.lastInsertRowId();
        begun.items.reserve(items.size());
        SqlStatement &item = db.cached(
            u"INSERT INTO action_items(batch_id, action, original_path, bytes, status) "
            "VALUES (?,?,?,?,'pending')"_s);
        for (const PlannedActionItem &planned : items) {
            item.bindInt64(1, begun.batch);
            item.bindText(2, planned.action);
            item.bindText(3, planned.path);
            item.bindInt64(4, planned.bytes);
            item.run();
            begun.items.append(db.lastInsertRowId());
        }
        return begun;
    });
}

void FolbyDatabase::finishItem(qint64 id, ActionItem::Status status,
                               const std::optional<QString> &resultPath,
                               const std::optional<QString> &error, bool reversible,
                               const std::optional<QString> &stamp)
{
    m_pool->write([&](SqlConnection &db) {
        SqlStatement &statement = db.cached(
            u"UPDATE action_items SET status = ?, result_path = ?, error = ?, reversible = ?, "
            "stamp = ?, undo_path = NULL WHERE id = ?"_s);
        statement.bindAll({ActionItem::rawValue(status), resultPath, error, reversible, stamp, id});
        statement.run();
    });
}

void FolbyDatabase::intendItem(qint64 id, const QString &target, bool copied)
{
    m_pool->write([&](SqlConnection &db) {
        SqlStatement &statement = db.cached(
            u"UPDATE action_items SET result_path = ?, stamp = ? WHERE id = ? AND status = 'pending'"_s);
        statement.bindAll({target, copied ? std::optional<QString>(ActionItem::copiedStamp()) : std::nullopt, id});
        statement.run();
        if (db.changes() != 1)
            throw Error(u"The action's item is not pending."_s);
    });
}

void FolbyDatabase::intendItems(const QList<QPair<qint64, QString>> &targets)
{
    m_pool->write([&](SqlConnection &db) {
        SqlStatement &statement = db.cached(
            u"UPDATE action_items SET result_path = ?, stamp = NULL WHERE id = ? AND status = 'pending'"_s);
        for (const auto &[id, target] : targets) {
            statement.bindAll({target, id});
            statement.run();
            if (db.changes() != 1)
                throw Error(u"The action's item is not pending."_s);
        }
    });
}

void FolbyDatabase::setUndoPath(qint64 id, const std::optional<QString> &path)
{
    m_pool->write([&](SqlConnection &db) {
        SqlStatement &statement = db.cached(u"UPDATE action_items SET undo_path = ? WHERE id = ?"_s);
        statement.bindAll({path, id});
        statement.run();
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

void FolbyDatabase::setItemStatus(qint64 id, ActionItem::Status status,
                                  const std::optional<QString> &error)
{
    m_pool->write([&](SqlConnection &db) {
        SqlStatement &statement = db.cached(
            u"UPDATE action_items SET status = ?, error = COALESCE(?, error) WHERE id = ?"_s);
        statement.bindAll({ActionItem::rawValue(status), error, id});
        statement.run();
    });
}

void FolbyDatabase::markBatchUndone(qint64 id)
{
    m_pool->write([&](SqlConnection &db) {
        SqlStatement &statement
            = db.cached(u"UPDATE action_batches SET undone_at = ? WHERE id = ?"_s);
        statement.bindAll({QDateTime::currentDateTimeUtc(), id});
        statement.run();
    });
}

QList<ActionBatch> FolbyDatabase::batches(qint64 limit) const
{
    return m_pool->read([&](SqlConnection &db) {
        SqlStatement &statement = db.cached(
            u"SELECT b.*, COUNT(i.id) AS n,\n"
            "    SUM(CASE WHEN i.status = 'done' THEN 1 ELSE 0 END) AS d,\n"
            "    SUM(CASE WHEN i.status = 'restored' THEN 1 ELSE 0 END) AS r,\n"
            "    COALESCE(SUM(CASE WHEN i.status IN ('done','restored','gone') THEN i.bytes ELSE 0 END), 0) AS bytes\n"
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

FileTotals FolbyDatabase::trashedBytes(const QDateTime &since) const
{
    return m_pool->read([&](SqlConnection &db) {
        SqlStatement &statement = db.cached(
            u"SELECT COALESCE(SUM(i.bytes), 0) AS b, COUNT(*) AS c FROM action_items i JOIN action_batches b ON b.id = i.batch_id\n"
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

qint64 FolbyDatabase::trashedBytesNotRestored() const
{
    return m_pool->read([](SqlConnection &db) {
        return countOf(db, u"SELECT COALESCE(SUM(bytes), 0) FROM action_items WHERE action = 'trash' "
                           "AND status = 'done'"_s);
    });
}

} // namespace folby
