#include "FolbyStore/NameCatalog.h"

#include "FolbyCore/DbDate.h"
#include "FolbyCore/FileCategory.h"
#include "FolbyCore/FileKind.h"
#include "FolbyCore/ParallelSlices.h"
#include "FolbyStore/DatabaseSql.h"
#include "FolbyStore/EffectiveDate.h"
#include "FolbyStore/Sql/DatabaseError.h"
#include "FolbyStore/Sql/SqlConnection.h"
#include "FolbyStore/Sql/SqlStatement.h"

#include <sqlite3.h>

#include <QHash>

#include <algorithm>
#include <atomic>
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

// The columns of a catalog entry, after the id: those of its list key, then those its
// kinds are told from.
QString entryColumns()
{
    return u"name, "_s + EffectiveDate::sql()
        + u", size, COALESCE(private_size, size), category, ext, is_screenshot, "
          u"camera_make IS NOT NULL"_s;
}

// The classes (kinds and category) of each mix of category, extension and flags met so
// far: a library holds a few hundred of them.
class KindCache
{
public:
    quint32 of(const Rows &rows)
    {
        const QByteArrayView category = rows.bytes(5);
        const QByteArrayView ext = rows.bytes(6);
        const qint64 screenshot = rows.int64(7);
        const bool camera = rows.int64(8) != 0;
        m_key.clear();
        m_key.append(category).append('\0').append(ext).append('\0');
        m_key.append(char(screenshot == 0 ? 0 : screenshot == 1 ? 1 : 2)).append(char(camera));
        const auto found = m_kinds.constFind(m_key);
        if (found != m_kinds.cend())
            return *found;
        // The category as the search's filter compares it: the text exactly.
        const std::optional<FileCategory> known
            = FileCategory::fromRawValue(QString::fromUtf8(category));
        const quint32 classes = NameCatalog::kindsOf(category, ext, screenshot, camera)
            | (known ? 1u << (NameCatalog::categoryShift + known->value()) : 0u);
        m_kinds.insert(m_key, classes);
        return classes;
    }

private:
    QByteArray m_key;
    QHash<QByteArray, quint32> m_kinds;
};

NameCatalog::Row rowOf(const Rows &rows, KindCache &kinds)
{
    NameCatalog::Row row;
    row.id = rows.int64(0);
    row.name = rows.bytes(1);
    if (!rows.isNull(2)) {
        const QDateTime date = DbDate::fromText(QString::fromUtf8(rows.bytes(2)));
        if (date.isValid())
            row.dateMs = date.toMSecsSinceEpoch();
    }
    row.size = rows.int64(3);
    row.reclaimable = rows.int64(4);
    row.classes = kinds.of(rows);
    return row;
}

// Whether a row fits the catalog's fields: ids and names of the sizes a file system gives.
bool fits(const NameCatalog::Row &row)
{
    return row.id > 0 && row.id < qint64(NameCatalog::dead) && row.name.size() <= 0xffff;
}

// Whether a bulk load is under way: its rows and renames are not logged.
bool bulkLoading(SqlConnection &db)
{
    Rows rows(db, u"SELECT EXISTS (SELECT 1 FROM bulk_load)"_s);
    return rows.step() && rows.int64(0) != 0;
}

// The characters the name index folds to a letter of ASCII, in UTF-8, and that letter:
// every other character it folds stays outside ASCII.
struct AsciiFold
{
    QByteArrayView bytes;
    char letter;
};
constexpr AsciiFold asciiFolds[] = {
    { "\xC5\xBF", 's' }, // U+017F LATIN SMALL LETTER LONG S
    { "\xE2\x84\xAA", 'k' }, // U+212A KELVIN SIGN
};

bool foldsToAscii(QByteArrayView name)
{
    return std::any_of(std::begin(asciiFolds), std::end(asciiFolds),
        [name](const AsciiFold &fold) { return name.contains(fold.bytes); });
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

quint16 NameCatalog::kindsOf(
    QByteArrayView category, QByteArrayView ext, qint64 screenshot, bool camera)
{
    // Each kind's test as the search's filter writes it in SQL: the texts compared
    // exactly, the flag as the number stored.
    const QString extension = QString::fromUtf8(ext);
    quint16 bits = 0;
    for (const FileKind &kind : FileKind::allCases()) {
        bool passes = false;
        switch (kind.value()) {
        case FileKind::image:
            passes = category == QByteArrayView("images");
            break;
        case FileKind::photo:
            passes = screenshot == 0 && (camera || kind.extensions().contains(extension));
            break;
        case FileKind::screenshot:
            passes = screenshot == 1 && category == QByteArrayView("images");
            break;
        case FileKind::video:
            passes = category == QByteArrayView("videos");
            break;
        case FileKind::screenRecording:
            passes = screenshot == 1 && category == QByteArrayView("videos");
            break;
        case FileKind::audio:
            passes = category == QByteArrayView("music");
            break;
        default:
            passes = kind.extensions().contains(extension);
            break;
        }
        if (passes)
            bits |= quint16(1u << kind.value());
    }
    return bits;
}

QByteArray NameCatalog::foldedForIndex(QByteArrayView name)
{
    QByteArray bytes;
    bytes.reserve(name.size());
    for (qsizetype i = 0; i < name.size();) {
        const auto fold = std::find_if(std::begin(asciiFolds), std::end(asciiFolds),
            [&](const AsciiFold &f) { return name.sliced(i).startsWith(f.bytes); });
        if (fold != std::end(asciiFolds)) {
            bytes += fold->letter;
            i += fold->bytes.size();
            continue;
        }
        const char c = name[i++];
        bytes += c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    }
    return bytes;
}

QByteArray NameCatalog::folded(const QString &piece)
{
    QByteArray bytes = piece.toUtf8();
    for (char &c : bytes) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return bytes;
}

void NameCatalog::place(quint32 slot, const char *name, qsizetype length)
{
    m_nameAt[slot] = quint32(m_names.size());
    m_lengths[slot] = quint16(length);
    m_records.push_back({ m_nameAt[slot], slot });
    const qsizetype at = m_names.size();
    m_names.resize(at + length + 1);
    char *out = m_names.data() + at;
    quint32 letters = 0;
    for (qsizetype i = 0; i < length; ++i) {
        const char c = name[i];
        // A NUL ends a name in the buffer; SQLite's LIKE stops at one too.
        out[i] = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c == 0 ? char(1) : c;
        if (out[i] >= 'a' && out[i] <= 'z')
            letters |= quint32(1) << (out[i] - 'a');
    }
    out[length] = 0;
    m_letters[slot] = letters;
    if (foldsToAscii(QByteArrayView(name, length))) {
        const auto at = std::lower_bound(m_foldsToAscii.begin(), m_foldsToAscii.end(), slot);
        if (at == m_foldsToAscii.end() || *at != slot)
            m_foldsToAscii.insert(at, slot);
    }
}

void NameCatalog::set(quint32 slot, const Row &row)
{
    m_dates[slot] = row.dateMs;
    m_sizes[slot] = row.size;
    const auto own = std::lower_bound(m_reclaimable.begin(), m_reclaimable.end(), slot,
        [](const std::pair<quint32, qint64> &e, quint32 value) { return e.first < value; });
    const bool had = own != m_reclaimable.end() && own->first == slot;
    if (row.reclaimable != row.size) {
        m_kinds[slot] = row.classes | ownReclaimable;
        if (had)
            own->second = row.reclaimable;
        else
            m_reclaimable.insert(own, { slot, row.reclaimable });
    } else {
        m_kinds[slot] = row.classes;
        if (had)
            m_reclaimable.erase(own);
    }
    place(slot, row.name.data(), row.name.size());
}

void NameCatalog::append(const Row &row)
{
    m_ids.push_back(quint32(row.id));
    m_dates.push_back(0);
    m_sizes.push_back(0);
    m_nameAt.push_back(dead);
    m_lengths.push_back(0);
    m_kinds.push_back(0);
    m_letters.push_back(0);
    set(quint32(m_ids.size() - 1), row);
}

FileKey NameCatalog::key(quint32 slot) const
{
    FileKey key;
    key.id = m_ids[slot];
    key.dateMs = m_dates[slot];
    key.size = m_sizes[slot];
    key.reclaimable = key.size;
    if (m_kinds[slot] & ownReclaimable) {
        const auto own = std::lower_bound(m_reclaimable.begin(), m_reclaimable.end(), slot,
            [](const std::pair<quint32, qint64> &e, quint32 value) { return e.first < value; });
        if (own != m_reclaimable.end() && own->first == slot)
            key.reclaimable = own->second;
    }
    return key;
}

void NameCatalog::sortByDate()
{
    // Sorted as pairs held side by side: slots are in id order, so the slot stands for
    // the id among equal dates.
    std::vector<std::pair<qint64, quint32>> dated;
    dated.reserve(m_ids.size());
    for (quint32 slot = 0; slot < quint32(m_ids.size()); ++slot) {
        if (isLive(slot))
            dated.push_back({ m_dates[slot], slot });
    }
    std::sort(dated.begin(), dated.end(), [](const auto &a, const auto &b) { return a > b; });
    m_byDate.clear();
    m_byDate.reserve(dated.size() + 1024);
    for (const auto &[date, slot] : dated)
        m_byDate.push_back(slot);
}

// The date order is a million entries at a million files, and the library changes a few
// hundred files at a time while the user types (a crawl's batch, an enrichment pass): each
// change's place is found by its key and the order is moved once, in one pass, rather than
// walked or merged entry by entry (a merge of 500 changes took 20–45 ms, under the lock
// every search waits for).
void NameCatalog::removeFromOrder(std::vector<quint32> &changed)
{
    if (changed.empty())
        return;
    // The order still holds these slots by the keys they had: each is found by search,
    // unless the order and the keys disagree, when the order is walked once.
    const auto newerSlot = [this](quint32 a, quint32 b) { return newer(a, b); };
    std::vector<size_t> at;
    at.reserve(changed.size());
    for (quint32 slot : changed) {
        const auto found = std::lower_bound(m_byDate.begin(), m_byDate.end(), slot, newerSlot);
        if (found == m_byDate.end() || *found != slot) {
            std::vector<bool> leaving(m_ids.size(), false);
            for (quint32 leaver : changed)
                leaving[leaver] = true;
            std::erase_if(m_byDate, [&leaving](quint32 s) { return leaving[s]; });
            return;
        }
        at.push_back(size_t(found - m_byDate.begin()));
    }
    std::sort(at.begin(), at.end());
    at.erase(std::unique(at.begin(), at.end()), at.end());
    // The stretches between the places close up, front to back.
    quint32 *order = m_byDate.data();
    size_t to = at.front();
    for (size_t i = 0; i < at.size(); ++i) {
        const size_t from = at[i] + 1;
        const size_t end = i + 1 < at.size() ? at[i + 1] : m_byDate.size();
        std::copy(order + from, order + end, order + to);
        to += end - from;
    }
    m_byDate.resize(to);
}

void NameCatalog::addToOrder(std::vector<quint32> &changed)
{
    if (changed.empty())
        return;
    const auto newerSlot = [this](quint32 a, quint32 b) { return newer(a, b); };
    std::sort(changed.begin(), changed.end(), newerSlot);
    // Each slot's place in the order as it stands, in the same order as the slots.
    const size_t count = m_byDate.size();
    std::vector<size_t> at(changed.size());
    auto from = m_byDate.begin();
    for (size_t i = 0; i < changed.size(); ++i) {
        from = std::lower_bound(from, m_byDate.end(), changed[i], newerSlot);
        at[i] = size_t(from - m_byDate.begin());
    }
    // The stretches move back to make room, back to front: the one at or after the i-th
    // place by i + 1.
    m_byDate.resize(count + changed.size());
    quint32 *order = m_byDate.data();
    size_t end = count;
    for (size_t i = changed.size(); i-- > 0;) {
        std::copy_backward(order + at[i], order + end, order + end + i + 1);
        order[at[i] + i] = changed[i];
        end = at[i];
    }
}

bool NameCatalog::load(const ReadPiece &read, qint64 pieceRows, const std::atomic_bool *stop)
{
    const qint64 n = std::max<qint64>(1, pieceRows);
    NameCatalog next;
    bool failed = false;
    bool more = true;
    qint64 after = 0; // the last id read
    KindCache kinds;
    while (more && !failed) {
        if (stop && stop->load())
            return false;
        read([&](SqlConnection &db) {
            if (bulkLoading(db)) {
                failed = true;
                return;
            }
            if (after == 0) {
                // The changes logged from here on are applied once every piece is read.
                Rows last(db, u"SELECT COALESCE(MAX(seq), 0) FROM files_changes"_s);
                next.m_seenChange = last.step() ? last.int64(0) : 0;
                Rows count(db,
                    u"SELECT COUNT(*), COALESCE(SUM(LENGTH(CAST(name AS BLOB))), 0) FROM files"_s);
                if (count.step()) {
                    const size_t rows = size_t(count.int64(0)) + 1024;
                    next.m_ids.reserve(rows);
                    next.m_dates.reserve(rows);
                    next.m_sizes.reserve(rows);
                    next.m_nameAt.reserve(rows);
                    next.m_lengths.reserve(rows);
                    next.m_kinds.reserve(rows);
                    next.m_letters.reserve(rows);
                    next.m_records.reserve(rows);
                    next.m_names.reserve(count.int64(1) + count.int64(0) + 65536);
                }
            }
            Rows rows(db,
                u"SELECT id, "_s + entryColumns() + u" FROM files WHERE id > ? ORDER BY id LIMIT "_s
                    + QString::number(n));
            rows.bind(1, after);
            qint64 read = 0;
            while (rows.step()) {
                if ((++read & 0xfff) == 0 && stop && stop->load()) {
                    failed = true;
                    return;
                }
                const Row row = rowOf(rows, kinds);
                if (!fits(row) || next.m_names.size() + row.name.size() + 1 >= qint64(dead)) {
                    failed = true;
                    return;
                }
                next.append(row);
                after = row.id;
            }
            more = read == n;
        });
    }
    if (failed)
        return false;
    next.sortByDate();
    next.m_loaded = true;
    // The rows changed while the pieces were read, read again as of one moment: a row
    // changed in a piece read earlier takes its new fields, one removed is dropped, one
    // added after its piece was read is added (rows are numbered upward).
    bool current = false;
    read([&](SqlConnection &db) { current = next.update(db, maxLoadChanges); });
    if (!current)
        return false;
    *this = std::move(next);
    return true;
}

namespace {

// The first and the last change of the log, as the connection's read transaction sees it.
std::pair<qint64, qint64> loggedChanges(SqlConnection &db)
{
    Rows bounds(db, databasesql::changeLogBoundsSql());
    if (bounds.step())
        return { bounds.int64(0), bounds.int64(1) };
    return { 0, 0 };
}

} // namespace

bool NameCatalog::isCurrent(SqlConnection &db) const
{
    return m_loaded && !bulkLoading(db) && loggedChanges(db).second <= m_seenChange;
}

bool NameCatalog::update(SqlConnection &db, qint64 maxChanges)
{
    if (!m_loaded || bulkLoading(db))
        return false;
    const auto [first, last] = loggedChanges(db);
    // Another reader, later than this one, brought the catalog further already.
    if (last <= m_seenChange)
        return true;
    // The log was trimmed past what was applied.
    if (first > m_seenChange + 1 || last - m_seenChange > maxChanges)
        return false;
    forgetHeld();
    std::vector<qint64> changed;
    {
        Rows ids(db, u"SELECT DISTINCT file_id FROM files_changes WHERE seq > ?"_s);
        ids.bind(1, m_seenChange);
        while (ids.step()) {
            const qint64 id = ids.int64(0);
            // A bulk load finished, or a change of many rows at once, logs id 0.
            if (id <= 0 || id >= qint64(dead))
                return false;
            changed.push_back(id);
        }
    }
    std::sort(changed.begin(), changed.end());
    const auto slotAt = [this](qint64 id) {
        return std::lower_bound(m_ids.begin(), m_ids.end(), quint32(id)) - m_ids.begin();
    };
    // The changed files leave the date order while their keys are those it was sorted by.
    std::vector<quint32> moved;
    for (qint64 id : changed) {
        const auto slot = slotAt(id);
        if (slot < qsizetype(m_ids.size()) && m_ids[size_t(slot)] == quint32(id)
            && isLive(quint32(slot)))
            moved.push_back(quint32(slot));
    }
    removeFromOrder(moved);
    moved.clear();
    Rows read(db, u"SELECT id, "_s + entryColumns() + u" FROM files WHERE id = ?"_s);
    KindCache kinds;
    for (qint64 id : changed) {
        read.bind(1, id);
        const bool found = read.step();
        const auto at = slotAt(id);
        const bool known = at < qsizetype(m_ids.size()) && m_ids[size_t(at)] == quint32(id);
        const quint32 slot = quint32(at);
        if (known && isLive(slot)) {
            // The old name is blanked: a NUL matches no piece.
            std::memset(m_names.data() + m_nameAt[slot], 0, m_lengths[slot]);
            m_deadBytes += m_lengths[slot] + 1;
            m_letters[slot] = 0;
            if (!found) {
                m_nameAt[slot] = dead;
                ++m_deadEntries;
            }
        }
        if (found) {
            const Row row = rowOf(read, kinds);
            if (!fits(row) || m_names.size() + row.name.size() + 1 >= qint64(dead))
                return false;
            if (known) {
                if (!isLive(slot))
                    --m_deadEntries;
                set(slot, row);
                moved.push_back(slot);
            } else if (m_ids.empty() || m_ids.back() < quint32(id)) {
                append(row);
                moved.push_back(quint32(m_ids.size() - 1));
            } else {
                // A new row with a lower id than the catalog's last: not in id order.
                return false;
            }
        }
        read.reset();
    }
    addToOrder(moved);
    m_seenChange = last;
    // Much of the buffer blanked: read everything again.
    if (m_deadBytes > m_names.size() / 4 + 65536 || m_deadEntries > qint64(m_ids.size()) / 4 + 1024)
        return false;
    return true;
}

quint32 NameCatalog::slotOf(qint64 id) const
{
    if (id <= 0 || id >= qint64(dead))
        return dead;
    const auto at = std::lower_bound(m_ids.begin(), m_ids.end(), quint32(id));
    if (at == m_ids.end() || *at != quint32(id))
        return dead;
    const quint32 slot = quint32(at - m_ids.begin());
    return isLive(slot) ? slot : dead;
}

quint32 NameCatalog::slotOfNext(qint64 id, size_t &cursor) const
{
    if (id <= 0 || id >= qint64(dead))
        return dead;
    const quint32 wanted = quint32(id);
    const size_t size = m_ids.size();
    size_t low = std::min(cursor, size);
    if (low > 0 && m_ids[low - 1] >= wanted)
        return slotOf(id); // out of order
    // Every id before `low` is smaller, and the ids grow by one at least from slot to
    // slot: the id wanted is at `low` + its distance from the id there at the most
    // (exactly there when no file between them is gone).
    size_t high = size;
    if (low < size) {
        if (m_ids[low] >= wanted)
            high = low;
        else
            high = std::min(size - 1, low + size_t(wanted - m_ids[low]));
        if (m_ids[high] == wanted)
            low = high;
    }
    const auto at = std::lower_bound(m_ids.begin() + qsizetype(low),
        m_ids.begin() + qsizetype(std::min(high + 1, size)), wanted);
    cursor = size_t(at - m_ids.begin());
    if (at == m_ids.end() || *at != wanted)
        return dead;
    const quint32 slot = quint32(cursor);
    return isLive(slot) ? slot : dead;
}

qint64 NameCatalog::bytes() const
{
    return qint64(m_ids.capacity() * sizeof(quint32) + m_dates.capacity() * sizeof(qint64)
               + m_sizes.capacity() * sizeof(qint64) + m_nameAt.capacity() * sizeof(quint32)
               + m_lengths.capacity() * sizeof(quint16) + m_kinds.capacity() * sizeof(quint32)
               + m_letters.capacity() * sizeof(quint32)
               + m_reclaimable.capacity() * sizeof(std::pair<quint32, qint64>)
               + m_byDate.capacity() * sizeof(quint32) + m_records.capacity() * sizeof(Record)
               + m_foldsToAscii.capacity() * sizeof(quint32))
        + m_names.capacity();
}

template <class Visit>
void NameCatalog::forEachHolding(QByteArrayView piece, Visit visit, size_t first, size_t last) const
{
    const size_t records = m_records.size();
    last = std::min(last, records);
    if (piece.isEmpty() || first >= last)
        return;
    // Names never hold a NUL: a match lies within one record, and the records from
    // `first` to `last` are one stretch of the buffer.
    const char *base = m_names.constData();
    const char *end = last < records ? base + m_records[last].start : base + m_names.size();
    const char *at = base + m_records[first].start;
    size_t record = first;
    while (at < end) {
        const char *found = piece.size() == 1
            ? static_cast<const char *>(std::memchr(at, piece.front(), size_t(end - at)))
            : find(at, end, piece);
        if (!found)
            break;
        const quint32 offset = quint32(found - base);
        while (record + 1 < last && m_records[record + 1].start <= offset)
            ++record;
        const Record &r = m_records[record];
        if (m_nameAt[r.slot] == r.start)
            visit(r.slot);
        at = record + 1 < last ? base + m_records[record + 1].start : end;
    }
}

namespace {

bool isLetter(QByteArrayView piece)
{
    return piece.size() == 1 && piece.front() >= 'a' && piece.front() <= 'z';
}

// Whether the name of `length` bytes at `at` holds `piece`.
bool nameHolds(const char *at, qsizetype length, QByteArrayView piece)
{
    const qsizetype m = piece.size();
    if (m == 0)
        return true;
    if (length < m)
        return false;
    // Names are short: each place of the piece's first byte, found by memchr, is
    // compared, which costs less than memmem's preparation for each name.
    const char *const last = at + (length - m); // the last place the piece can start
    while (at <= last) {
        at = static_cast<const char *>(std::memchr(at, piece.front(), size_t(last - at + 1)));
        if (!at)
            return false;
        if (std::memcmp(at + 1, piece.data() + 1, size_t(m - 1)) == 0)
            return true;
        ++at;
    }
    return false;
}

} // namespace

void NameCatalog::slotsHolding(QByteArrayView piece, std::vector<quint32> &out) const
{
    if (isLetter(piece)) {
        std::vector<quint64> bits((m_letters.size() + 63) / 64, 0);
        markHolding(piece, bits.data());
        for (size_t w = 0; w < bits.size(); ++w) {
            for (quint64 word = bits[w]; word; word &= word - 1)
                out.push_back(quint32(w * 64 + size_t(__builtin_ctzll(word))));
        }
        return;
    }
    forEachHolding(piece, [&out](quint32 slot) { out.push_back(slot); });
}

void NameCatalog::markHolding(QByteArrayView piece, quint64 *bits) const
{
    if (isLetter(piece)) {
        // One letter, in most names: the sets of letters tell every name holding it (gone
        // files hold none), without a look into the buffer for each; a word of the set
        // at a time, with no branch a slot, as the names holding it come in no order a
        // branch could guess.
        const unsigned shift = unsigned(piece.front() - 'a');
        const quint32 *letters = m_letters.data();
        const size_t count = m_letters.size();
        size_t w = 0;
        for (; (w + 1) * 64 <= count; ++w) {
            const quint32 *at = letters + w * 64;
            quint64 word = 0;
#if defined(__SSE2__)
            // Four sets at a time: the letter's bit moved to the top of each, where one
            // instruction gathers the four.
            const __m128i up = _mm_cvtsi32_si128(int(31 - shift));
            for (unsigned j = 0; j < 64; j += 4) {
                const __m128i four
                    = _mm_sll_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(at + j)), up);
                word |= quint64(unsigned(_mm_movemask_ps(_mm_castsi128_ps(four)))) << j;
            }
#else
            for (unsigned j = 0; j < 64; ++j)
                word |= quint64((at[j] >> shift) & 1) << j;
#endif
            bits[w] |= word;
        }
        for (size_t slot = w * 64; slot < count; ++slot)
            bits[slot >> 6] |= quint64((letters[slot] >> shift) & 1) << (slot & 63);
        return;
    }
    if (piece.isEmpty())
        return;
    std::shared_ptr<const Held> last;
    if (m_lastHeld) {
        std::lock_guard lock(m_lastHeld->mutex);
        last = m_lastHeld->held;
    }
    auto held = std::make_shared<Held>();
    held->piece = piece.toByteArray();
    bool listed = true;
    if (last && piece.contains(last->piece))
        markHoldingAmong(*last, piece, bits, *held);
    else
        listed = markHoldingInEveryName(piece, bits, *held);
    if (listed && m_lastHeld) {
        std::lock_guard lock(m_lastHeld->mutex);
        m_lastHeld->held = std::move(held);
    }
}

bool NameCatalog::markHoldingInEveryName(QByteArrayView piece, quint64 *bits, Held &held) const
{
    // A long buffer is searched in stretches side by side (a name holding a piece of two
    // letters or more is most of a keystroke's wait at a million files). Names of one
    // word's slots lie in different stretches: each bit is set by an atomic or. Each
    // stretch lists its names apart, and the lists, in buffer order, are joined after.
    const size_t records = m_records.size();
    const int stretches = m_names.size() >= searchedInStretchesFrom ? sliceThreads() * 2 : 1;
    // A stretch lists twice its share of the names kept at most: past that, or once
    // another stretch has given up, the names are not listed (a piece held by most names,
    // a digit, costs no more to look for than before, and no counter is shared).
    const size_t kept = heldNamesKept();
    const size_t keptByStretch = 2 * kept / size_t(stretches) + 1;
    std::atomic_bool tooMany = false;
    std::vector<std::vector<HeldName>> lists(static_cast<size_t>(stretches));
    forEachSlice(stretches, [&](int stretch) {
        std::vector<HeldName> &list = lists[size_t(stretch)];
        forEachHolding(
            piece,
            [&](quint32 slot) {
                std::atomic_ref<quint64>(bits[slot >> 6])
                    .fetch_or(quint64(1) << (slot & 63), std::memory_order_relaxed);
                if (tooMany.load(std::memory_order_relaxed))
                    return;
                if (list.size() < keptByStretch)
                    list.push_back({ m_nameAt[slot], slot, m_lengths[slot] });
                else
                    tooMany.store(true, std::memory_order_relaxed);
            },
            records * size_t(stretch) / size_t(stretches),
            records * size_t(stretch + 1) / size_t(stretches));
    });
    if (tooMany.load())
        return false;
    joinHeld(lists, held);
    return held.names.size() <= kept;
}

void NameCatalog::markHoldingAmong(
    const Held &among, QByteArrayView piece, quint64 *bits, Held &held) const
{
    // The names lie scattered through the buffer: each is asked for a few names ahead,
    // so that its line is on its way while the names before are tested. Many are tested
    // in stretches side by side, as the whole buffer is.
    const std::vector<HeldName> &names = among.names;
    constexpr size_t stretchNames = 16'384;
    const int stretches = names.size() >= 2 * stretchNames ? sliceThreads() * 2 : 1;
    std::vector<std::vector<HeldName>> lists(static_cast<size_t>(stretches));
    const char *const base = m_names.constData();
    forEachSlice(stretches, [&](int stretch) {
        const size_t from = names.size() * size_t(stretch) / size_t(stretches);
        const size_t end = names.size() * size_t(stretch + 1) / size_t(stretches);
        std::vector<HeldName> &list = lists[size_t(stretch)];
        constexpr size_t ahead = 8;
        for (size_t i = from; i < end; ++i) {
            if (i + ahead < end)
                __builtin_prefetch(base + names[i + ahead].start);
            const HeldName &name = names[i];
            if (!nameHolds(base + name.start, name.length, piece))
                continue;
            std::atomic_ref<quint64>(bits[name.slot >> 6])
                .fetch_or(quint64(1) << (name.slot & 63), std::memory_order_relaxed);
            list.push_back(name);
        }
    });
    joinHeld(lists, held);
}

void NameCatalog::joinHeld(const std::vector<std::vector<HeldName>> &lists, Held &held)
{
    size_t names = 0;
    for (const std::vector<HeldName> &list : lists)
        names += list.size();
    held.names.reserve(names);
    for (const std::vector<HeldName> &list : lists)
        held.names.insert(held.names.end(), list.begin(), list.end());
}

void NameCatalog::forgetHeld()
{
    if (!m_lastHeld)
        return;
    std::lock_guard lock(m_lastHeld->mutex);
    m_lastHeld->held.reset();
}

void NameCatalog::appendKeys(const quint32 *slotsAt, size_t count, QList<FileKey> &out) const
{
    const qsizetype at = out.size();
    out.resize(at + qsizetype(count));
    FileKey *to = out.data() + at;
    // A long list's keys are made in stretches side by side: each is a few misses of the
    // processor's cache, and a common needle lists a hundred thousand.
    constexpr size_t stretchKeys = 16'384;
    const int stretches = count >= 2 * stretchKeys ? sliceThreads() * 2 : 1;
    forEachSlice(stretches, [&](int stretch) {
        const size_t from = count * size_t(stretch) / size_t(stretches);
        const size_t end = count * size_t(stretch + 1) / size_t(stretches);
        writeKeys(slotsAt + from, end - from, to + from);
    });
}

void NameCatalog::writeKeys(const quint32 *slotsAt, size_t count, FileKey *out) const
{
    // Each key reads four arrays at a slot of their own: asked for this many keys ahead,
    // their lines are on their way while the keys before are made.
    constexpr size_t ahead = 16;
    for (size_t i = 0; i < count; ++i) {
        if (i + ahead < count) {
            const quint32 next = slotsAt[i + ahead];
            __builtin_prefetch(&m_ids[next]);
            __builtin_prefetch(&m_dates[next]);
            __builtin_prefetch(&m_sizes[next]);
            __builtin_prefetch(&m_kinds[next]);
        }
        out[i] = key(slotsAt[i]);
    }
}

bool NameCatalog::holds(quint32 slot, QByteArrayView piece) const
{
    if (!isLive(slot))
        return false;
    return nameHolds(m_names.constData() + m_nameAt[slot], m_lengths[slot], piece);
}

void NameCatalog::slotsHoldingOnceFolded(QByteArrayView piece, std::vector<quint32> &out) const
{
    // A slot whose name has changed since may be listed still: its name is folded as it
    // is now.
    for (quint32 slot : m_foldsToAscii) {
        if (!isLive(slot) || holds(slot, piece))
            continue;
        const QByteArrayView name(m_names.constData() + m_nameAt[slot], m_lengths[slot]);
        if (foldedForIndex(name).contains(piece))
            out.push_back(slot);
    }
}

bool SharedNameCatalog::use(SqlConnection &db, const std::function<void(const NameCatalog &)> &use)
{
    {
        // Most uses find no change to apply: they read side by side, and one that comes
        // while a long read holds the catalog (a list's keys) does not wait for its end
        // for the exclusive lock.
        std::shared_lock lock(m_lock);
        if (m_catalog.isCurrent(db)) {
            use(m_catalog);
            return true;
        }
    }
    {
        std::unique_lock lock(m_lock);
        if (!m_catalog.isLoaded())
            return false;
        // A few thousand rows read again cost less than the scan they save.
        if (!m_catalog.update(db, 20'000)) {
            m_catalog = NameCatalog();
            m_loaded = false;
            return false;
        }
    }
    std::shared_lock lock(m_lock);
    if (!m_catalog.isLoaded())
        return false;
    use(m_catalog);
    return true;
}

bool SharedNameCatalog::load(
    const NameCatalog::ReadPiece &read, qint64 pieceRows, const std::atomic_bool *stop)
{
    // One read at a time; a read that waited for another finds the catalog there.
    std::lock_guard loading(m_loading);
    if (isLoaded())
        return true;
    NameCatalog loaded;
    if (!loaded.load(read, pieceRows, stop))
        return false;
    std::unique_lock lock(m_lock);
    m_catalog = std::move(loaded);
    m_loaded = true;
    return true;
}

qint64 SharedNameCatalog::bytes() const
{
    std::shared_lock lock(m_lock);
    return m_catalog.isLoaded() ? m_catalog.bytes() : 0;
}

} // namespace folby
