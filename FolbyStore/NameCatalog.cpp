#include "FolbyStore/NameCatalog.h"

#include "FolbyCore/DbDate.h"
#include "FolbyStore/EffectiveDate.h"
#include "FolbyStore/Sql/DatabaseError.h"
#include "FolbyStore/Sql/SqlConnection.h"
#include "FolbyStore/Sql/SqlStatement.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace folby {

using namespace Qt::StringLiterals;

namespace {

// A statement of the catalog's own, read column by column as SQLite holds the values
// (the names' bytes exactly as LIKE compares them).
class Rows
{
public:
    Rows(SqlConnection &db, const QString &sql)
    {
        const QByteArray text = sql.toUtf8();
        const int rc = sqlite3_prepare_v2(
            db.handle(), text.constData(), int(text.size()), &m_statement, nullptr);
        if (rc != SQLITE_OK)
            throw DatabaseError(rc, QString::fromUtf8(sqlite3_errmsg(db.handle())));
        m_db = db.handle();
    }
    ~Rows() { sqlite3_finalize(m_statement); }
    Rows(const Rows &) = delete;
    Rows &operator=(const Rows &) = delete;

    void bind(int index, qint64 value) { sqlite3_bind_int64(m_statement, index, value); }
    void reset() { sqlite3_reset(m_statement); }
    bool step()
    {
        const int rc = sqlite3_step(m_statement);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        throw DatabaseError(rc, QString::fromUtf8(sqlite3_errmsg(m_db)));
    }
    qint64 int64(int column) const { return sqlite3_column_int64(m_statement, column); }
    bool isNull(int column) const
    {
        return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
    }
    QByteArrayView bytes(int column) const
    {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
        return QByteArrayView(text, text ? sqlite3_column_bytes(m_statement, column) : 0);
    }

private:
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_statement = nullptr;
};

// The columns of a catalog entry, after the id.
QString entryColumns()
{
    return u"name, "_s + EffectiveDate::sql() + u", size, COALESCE(private_size, size)"_s;
}

FileKey keyOf(qint64 id, const Rows &rows)
{
    FileKey key;
    key.id = id;
    if (!rows.isNull(2)) {
        const QDateTime date = DbDate::fromText(QString::fromUtf8(rows.bytes(2)));
        if (date.isValid())
            key.dateMs = date.toMSecsSinceEpoch();
    }
    key.size = rows.int64(3);
    key.reclaimable = rows.int64(4);
    return key;
}

// Whether a bulk load is under way: its rows and renames are not logged.
bool bulkLoading(SqlConnection &db)
{
    Rows rows(db, u"SELECT EXISTS (SELECT 1 FROM bulk_load)"_s);
    return rows.step() && rows.int64(0) != 0;
}

// The first place in [from, end) where `piece` (two bytes or more) begins.
const char *find(const char *from, const char *end, QByteArrayView piece)
{
    const qsizetype m = piece.size();
    const char *p = piece.data();
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi8(p[0]);
    const __m128i second = _mm_set1_epi8(p[1]);
    const char *at = from;
    // Each step tests sixteen places for the piece's first two bytes.
    while (end - at >= 17) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at + 1));
        unsigned mask = unsigned(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, second))));
        while (mask) {
            const char *candidate = at + __builtin_ctz(mask);
            if (m == 2
                || (end - candidate >= m && std::memcmp(candidate + 2, p + 2, size_t(m - 2)) == 0))
                return candidate;
            mask &= mask - 1;
        }
        at += 16;
    }
    from = at;
#endif
    if (end - from < m)
        return nullptr;
    const void *found = memmem(from, size_t(end - from), p, size_t(m));
    return static_cast<const char *>(found);
}

} // namespace

QByteArray NameCatalog::folded(const QString &piece)
{
    QByteArray bytes = piece.toUtf8();
    for (char &c : bytes) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return bytes;
}

void NameCatalog::clear()
{
    m_loaded = false;
    m_seenChange = 0;
    m_entries.clear();
    m_entries.shrink_to_fit();
    m_records.clear();
    m_records.shrink_to_fit();
    m_names.clear();
    m_names.squeeze();
    m_deadBytes = 0;
    m_deadEntries = 0;
}

void NameCatalog::place(quint32 slot, const char *name, qsizetype length)
{
    Entry &entry = m_entries[slot];
    entry.name = quint32(m_names.size());
    entry.length = quint32(length);
    m_records.push_back({ entry.name, slot });
    const qsizetype at = m_names.size();
    m_names.resize(at + length + 1);
    char *out = m_names.data() + at;
    for (qsizetype i = 0; i < length; ++i) {
        const char c = name[i];
        // A NUL ends a name in the buffer; SQLite's LIKE stops at one too.
        out[i] = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c == 0 ? char(1) : c;
    }
    out[length] = 0;
}

void NameCatalog::append(qint64 id, const FileKey &key, const char *name, qsizetype length)
{
    Entry entry;
    entry.key = key;
    entry.key.id = id;
    m_entries.push_back(entry);
    place(quint32(m_entries.size() - 1), name, length);
}

bool NameCatalog::load(SqlConnection &db, const std::atomic_bool *stop)
{
    if (bulkLoading(db))
        return false;
    NameCatalog next;
    {
        Rows last(db, u"SELECT COALESCE(MAX(seq), 0) FROM files_changes"_s);
        next.m_seenChange = last.step() ? last.int64(0) : 0;
    }
    Rows count(db, u"SELECT COUNT(*), COALESCE(SUM(LENGTH(CAST(name AS BLOB))), 0) FROM files"_s);
    if (count.step()) {
        next.m_entries.reserve(size_t(count.int64(0)) + 1024);
        next.m_records.reserve(size_t(count.int64(0)) + 1024);
        next.m_names.reserve(count.int64(1) + count.int64(0) + 65536);
    }
    Rows rows(db, u"SELECT id, "_s + entryColumns() + u" FROM files ORDER BY id"_s);
    qint64 n = 0;
    while (rows.step()) {
        if ((++n & 0xfff) == 0 && stop && stop->load())
            return false;
        const QByteArrayView name = rows.bytes(1);
        if (next.m_names.size() + name.size() + 1 >= qint64(dead))
            return false;
        next.append(rows.int64(0), keyOf(rows.int64(0), rows), name.data(), name.size());
    }
    next.m_loaded = true;
    *this = std::move(next);
    return true;
}

bool NameCatalog::update(SqlConnection &db, qint64 maxChanges)
{
    if (!m_loaded || bulkLoading(db))
        return false;
    qint64 first = 0;
    qint64 last = 0;
    {
        Rows bounds(
            db, u"SELECT COALESCE(MIN(seq), 0), COALESCE(MAX(seq), 0) FROM files_changes"_s);
        if (bounds.step()) {
            first = bounds.int64(0);
            last = bounds.int64(1);
        }
    }
    // Another reader, later than this one, brought the catalog further already.
    if (last <= m_seenChange)
        return true;
    // The log was trimmed past what was applied.
    if (first > m_seenChange + 1 || last - m_seenChange > maxChanges)
        return false;
    std::vector<qint64> changed;
    {
        Rows ids(db, u"SELECT DISTINCT file_id FROM files_changes WHERE seq > ?"_s);
        ids.bind(1, m_seenChange);
        while (ids.step()) {
            const qint64 id = ids.int64(0);
            // A bulk load finished, or a change of many rows at once, logs id 0.
            if (id <= 0)
                return false;
            changed.push_back(id);
        }
    }
    std::sort(changed.begin(), changed.end());
    Rows row(db, u"SELECT id, "_s + entryColumns() + u" FROM files WHERE id = ?"_s);
    for (qint64 id : changed) {
        row.bind(1, id);
        const bool found = row.step();
        const auto at = std::lower_bound(m_entries.begin(), m_entries.end(), id,
            [](const Entry &e, qint64 value) { return e.key.id < value; });
        const bool known = at != m_entries.end() && at->key.id == id;
        if (known && at->name != dead) {
            // The old name is blanked: a NUL matches no piece.
            std::memset(m_names.data() + at->name, 0, at->length);
            m_deadBytes += at->length + 1;
            if (!found) {
                at->name = dead;
                ++m_deadEntries;
            }
        }
        if (found) {
            const QByteArrayView name = row.bytes(1);
            if (m_names.size() + name.size() + 1 >= qint64(dead))
                return false;
            if (known) {
                if (at->name == dead)
                    --m_deadEntries;
                at->key = keyOf(id, row);
                place(quint32(at - m_entries.begin()), name.data(), name.size());
            } else if (m_entries.empty() || m_entries.back().key.id < id) {
                append(id, keyOf(id, row), name.data(), name.size());
            } else {
                // A new row with a lower id than the catalog's last: not in id order.
                return false;
            }
        }
        row.reset();
    }
    m_seenChange = last;
    // Much of the buffer blanked: read everything again.
    if (m_deadBytes > m_names.size() / 4 + 65536
        || m_deadEntries > qint64(m_entries.size()) / 4 + 1024)
        return false;
    return true;
}

quint32 NameCatalog::slotOf(qint64 id) const
{
    const auto at = std::lower_bound(m_entries.begin(), m_entries.end(), id,
        [](const Entry &e, qint64 value) { return e.key.id < value; });
    if (at == m_entries.end() || at->key.id != id || at->name == dead)
        return dead;
    return quint32(at - m_entries.begin());
}

qint64 NameCatalog::bytes() const
{
    return qint64(m_entries.capacity() * sizeof(Entry) + m_records.capacity() * sizeof(Record))
        + m_names.capacity();
}

void NameCatalog::slotsHolding(QByteArrayView piece, std::vector<quint32> &out) const
{
    if (piece.isEmpty() || m_records.empty())
        return;
    const char *base = m_names.constData();
    const char *end = base + m_names.size();
    const char *at = base;
    size_t record = 0;
    const size_t records = m_records.size();
    while (at < end) {
        const char *found = piece.size() == 1
            ? static_cast<const char *>(std::memchr(at, piece.front(), size_t(end - at)))
            : find(at, end, piece);
        if (!found)
            break;
        const quint32 offset = quint32(found - base);
        while (record + 1 < records && m_records[record + 1].start <= offset)
            ++record;
        const Record &r = m_records[record];
        if (m_entries[r.slot].name == r.start)
            out.push_back(r.slot);
        at = record + 1 < records ? base + m_records[record + 1].start : end;
    }
}

bool NameCatalog::holds(quint32 slot, QByteArrayView piece) const
{
    const Entry &e = m_entries[slot];
    if (e.name == dead)
        return false;
    if (piece.isEmpty())
        return true;
    const char *name = m_names.constData() + e.name;
    return memmem(name, e.length, piece.data(), size_t(piece.size())) != nullptr;
}

bool SharedNameCatalog::use(SqlConnection &db, const std::function<void(const NameCatalog &)> &use)
{
    {
        std::unique_lock lock(m_lock);
        if (!m_catalog.isLoaded())
            return false;
        // A few thousand rows read again cost less than the scan they save.
        if (!m_catalog.update(db, 20'000)) {
            m_catalog = NameCatalog();
            return false;
        }
    }
    std::shared_lock lock(m_lock);
    if (!m_catalog.isLoaded())
        return false;
    use(m_catalog);
    return true;
}

bool SharedNameCatalog::load(SqlConnection &db, const std::atomic_bool *stop)
{
    // One read at a time; a read that waited for another finds the catalog there.
    std::lock_guard loading(m_loading);
    if (isLoaded())
        return true;
    NameCatalog loaded;
    if (!loaded.load(db, stop))
        return false;
    std::unique_lock lock(m_lock);
    m_catalog = std::move(loaded);
    return true;
}

bool SharedNameCatalog::isLoaded() const
{
    std::shared_lock lock(m_lock);
    return m_catalog.isLoaded();
}

qint64 SharedNameCatalog::bytes() const
{
    std::shared_lock lock(m_lock);
    return m_catalog.isLoaded() ? m_catalog.bytes() : 0;
}

void SharedNameCatalog::drop()
{
    std::unique_lock lock(m_lock);
    m_catalog = NameCatalog();
}

} // namespace folby
