#include "FolbyUI/Model/FileWindow.h"

#include "FolbyPlatform/ReleaseOffThread.h"
#include "FolbyStore/FileKeyLists.h"

#include <QTimeZone>

#include <algorithm>
#include <mutex>

namespace folby {

const FileItem *FileItemCache::find(qint64 id) const
{
    const auto it = m_items.constFind(id);
    if (it == m_items.constEnd())
        return nullptr;
    it->used = ++m_clock;
    return &it->item;
}

bool FileItemCache::isCurrent(qint64 id) const
{
    const auto it = m_items.constFind(id);
    return it != m_items.constEnd() && it->epoch == m_epoch;
}

void FileItemCache::insert(const QList<FileItem> &items) { insert(items, m_epoch); }

void FileItemCache::insert(const QList<FileItem> &items, quint64 epoch)
{
    for (const FileItem &item : items) {
        if (!item.id)
            continue;
        // A record read since is not replaced by an older one.
        auto it = m_items.find(*item.id);
        if (it != m_items.end() && it->epoch > epoch)
            continue;
        m_items.insert(*item.id, Entry { item, epoch, ++m_clock });
        ++m_read;
    }
    trim();
}

void FileItemCache::trim()
{
    if (m_items.size() <= capacity + m_pinned.size())
        return;
    // Down to three quarters of the room, least recently used first, so that a scroll
    // does not trim at every page.
    QList<std::pair<quint64, qint64>> byUse;
    byUse.reserve(m_items.size());
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it) {
        if (!m_pinned.contains(it.key()))
            byUse.append({ it->used, it.key() });
    }
    const qsizetype drop = byUse.size() - capacity * 3 / 4;
    if (drop <= 0)
        return;
    std::nth_element(byUse.begin(), byUse.begin() + drop, byUse.end());
    for (qsizetype i = 0; i < drop; ++i)
        m_items.remove(byUse.at(i).second);
}

namespace {

// A list's keys, records and row index are held so that the last window onto a long
// list, let go of on the main thread, frees them on the release thread: the thousands of
// blocks of a list's records come from a worker's heap.
template <typename T, typename... Args> std::shared_ptr<T> heldFor(qsizetype rows, Args &&...args)
{
    if (rows >= FileWindow::releasedOffThreadFrom)
        return ReleaseOffThread::makeShared<T>(std::forward<Args>(args)...);
    return std::make_shared<T>(std::forward<Args>(args)...);
}

} // namespace

FileWindow::FileWindow()
    : m_keys(std::make_shared<const QList<FileKey>>())
    , m_cache(std::make_shared<FileItemCache>())
    , m_rows(std::make_shared<RowIndex>())
{ }

FileWindow::FileWindow(const QList<FileItem> &files)
    : m_keys(heldFor<const QList<FileKey>>(files.size(), keysOf(files)))
    , m_cache(std::make_shared<FileItemCache>())
    , m_given(heldFor<const QList<FileItem>>(files.size(), files))
    , m_rows(heldFor<RowIndex>(files.size()))
{ }

namespace {

// A list's keys, whose storage is kept for the next list once no window holds them; a
// list too short to keep but long enough to cost the main thread is freed off it.
std::shared_ptr<const QList<FileKey>> keptKeys(QList<FileKey> &&keys)
{
    return std::shared_ptr<const QList<FileKey>>(
        new QList<FileKey>(std::move(keys)), [](const QList<FileKey> *list) {
            auto *owned = const_cast<QList<FileKey> *>(list);
            if (owned->capacity() < FileKeyLists::longList
                && owned->size() >= FileWindow::releasedOffThreadFrom)
                ReleaseOffThread::drop(std::move(*owned));
            else
                FileKeyLists::giveBack(std::move(*owned));
            delete list;
        });
}

} // namespace

FileWindow::FileWindow(QList<FileKey> keys, std::shared_ptr<FileItemCache> cache)
    : m_keys(keptKeys(std::move(keys)))
    , m_cache(std::move(cache))
    , m_rows(heldFor<RowIndex>(m_keys->size()))
{ }

FileWindow::FileWindow(QList<FileKey> keys, std::shared_ptr<FileItemCache> cache,
    std::shared_ptr<RowIndex> rows, std::shared_ptr<const DateSections> sections)
    : m_keys(keptKeys(std::move(keys)))
    , m_cache(std::move(cache))
    , m_rows(rows && rows->rows() == m_keys->size() ? std::move(rows)
                                                    : heldFor<RowIndex>(m_keys->size()))
    , m_sections(std::move(sections))
{
    // Sections made for other keys than these are not kept.
    if (m_sections) {
        qsizetype rows = 0;
        for (const SectionRows &section : m_sections->rows)
            rows += section.rows.size();
        if (rows != m_keys->size())
            m_sections.reset();
    }
}

namespace {

// Fibonacci hashing: the product's high bits, scaled to the table's size, spread
// consecutive ids evenly over the table.
inline size_t placeOf(qint64 id, size_t size)
{
    const quint64 hash = quint64(id) * 0x9e3779b97f4a7c15ull;
    return size_t((unsigned __int128)hash * size >> 64);
}

// The tables kept, at most two, as FileKeyLists keeps lists: made on workers, let go of
// on the release thread.
struct KeptTables
{
    std::mutex lock;
    std::vector<std::vector<FileRowIndex::Entry>> tables;
};

KeptTables &tablePool()
{
    static KeptTables instance;
    return instance;
}

// A table with room for `size` places: the smallest kept one that has it, else a new one.
std::vector<FileRowIndex::Entry> takeTable(size_t size)
{
    std::vector<FileRowIndex::Entry> table;
    if (size >= FileRowIndex::keptFrom) {
        KeptTables &kept = tablePool();
        const std::lock_guard guard(kept.lock);
        auto best = kept.tables.end();
        for (auto it = kept.tables.begin(); it != kept.tables.end(); ++it) {
            if (it->capacity() >= size
                && (best == kept.tables.end() || it->capacity() < best->capacity()))
                best = it;
        }
        if (best != kept.tables.end()) {
            table = std::move(*best);
            kept.tables.erase(best);
            return table;
        }
    }
    table.reserve(size);
    return table;
}

void giveBack(std::vector<FileRowIndex::Entry> &&table)
{
    if (table.capacity() < FileRowIndex::keptFrom)
        return;
    std::vector<FileRowIndex::Entry> dropped;
    {
        KeptTables &kept = tablePool();
        const std::lock_guard guard(kept.lock);
        if (kept.tables.size() >= 2) {
            // The smallest goes.
            auto smallest = std::min_element(kept.tables.begin(), kept.tables.end(),
                [](const auto &a, const auto &b) { return a.capacity() < b.capacity(); });
            if (smallest->capacity() >= table.capacity())
                return;
            dropped = std::move(*smallest);
            kept.tables.erase(smallest);
        }
        kept.tables.push_back(std::move(table));
    }
    // `dropped` is freed here, outside the lock.
}

} // namespace

FileRowIndex::~FileRowIndex() { giveBack(std::move(m_table)); }

qsizetype FileRowIndex::keptTables()
{
    KeptTables &kept = tablePool();
    const std::lock_guard guard(kept.lock);
    return qsizetype(kept.tables.size());
}

void FileRowIndex::fill(const QList<FileKey> &keys)
{
    m_rows = 0;
    if (keys.isEmpty()) {
        m_table.clear();
        return;
    }
    const size_t size = size_t(keys.size()) * 3 / 2 + 1;
    if (m_table.capacity() < size) {
        giveBack(std::move(m_table));
        m_table = takeTable(size);
    }
    m_table.assign(size, Entry { 0, -1 });
    // The places of the rows a few further on are asked for ahead: each is a miss of the
    // processor's caches, the ids being in the list's order, not their own.
    constexpr qsizetype ahead = 16;
    const FileKey *key = keys.constData();
    const qsizetype count = keys.size();
    Entry *table = m_table.data();
    for (qsizetype row = 0; row < count; ++row) {
        if (row + ahead < count)
            __builtin_prefetch(table + placeOf(key[row + ahead].id, size), 1);
        const qint64 id = key[row].id;
        size_t at = placeOf(id, size);
        while (table[at].row >= 0 && table[at].id != id)
            at = at + 1 == size ? 0 : at + 1;
        table[at] = Entry { id, row };
    }
    m_rows = count;
}

qsizetype FileRowIndex::rowOf(qint64 id) const
{
    const size_t size = m_table.size();
    if (size == 0)
        return -1;
    for (size_t at = placeOf(id, size);; at = at + 1 == size ? 0 : at + 1) {
        const Entry &entry = m_table[at];
        if (entry.row < 0)
            return -1;
        if (entry.id == id)
            return entry.row;
    }
}

std::shared_ptr<FileWindow::RowIndex> FileWindow::rowIndex(const QList<FileKey> &keys)
{
    auto rows = heldFor<RowIndex>(keys.size());
    rows->fill(keys);
    return rows;
}

FileItem FileWindow::at(qsizetype row) const
{
    if (const FileItem *item = record(row)) {
        m_cache->noteCopy();
        return *item;
    }
    return stub(m_keys->at(row));
}

const FileItem *FileWindow::record(qsizetype row) const
{
    if (m_given)
        return &m_given->at(row);
    return m_cache->find(m_keys->at(row).id);
}

bool FileWindow::isCurrent(qsizetype row) const
{
    if (m_given)
        return true;
    return m_cache->isCurrent(m_keys->at(row).id);
}

bool FileWindow::isRead(qsizetype row) const
{
    if (m_given)
        return true;
    return m_cache->find(m_keys->at(row).id) != nullptr;
}

void FileWindow::buildRows() const
{
    if (!m_rows->isEmpty() || m_keys->isEmpty())
        return;
    // Filled in place: the index already held is the one freed off the main thread.
    m_rows->fill(*m_keys);
}

qsizetype FileWindow::rowOf(qint64 id) const
{
    buildRows();
    return m_rows->rowOf(id);
}

QList<FileItem> FileWindow::items() const
{
    if (m_given)
        return *m_given;
    QList<FileItem> list;
    list.reserve(size());
    for (qsizetype row = 0; row < size(); ++row)
        list.append(at(row));
    return list;
}

FileItem FileWindow::stub(const FileKey &key)
{
    FileItem item;
    item.id = key.id;
    item.size = key.size;
    if (key.reclaimable != key.size)
        item.privateSize = key.reclaimable;
    if (key.dateMs != FileKey::noDate)
        item.addedAt = QDateTime::fromMSecsSinceEpoch(key.dateMs, Qt::UTC);
    return item;
}

FileKey FileWindow::keyOf(const FileItem &file)
{
    FileKey key;
    key.id = file.id.value_or(0);
    key.size = file.size;
    key.reclaimable = file.reclaimableSize();
    if (const auto date = file.effectiveAddedAt(); date && date->isValid())
        key.dateMs = date->toMSecsSinceEpoch();
    return key;
}

QList<FileKey> FileWindow::keysOf(const QList<FileItem> &files)
{
    QList<FileKey> keys;
    keys.reserve(files.size());
    for (const FileItem &f : files)
        keys.append(keyOf(f));
    return keys;
}

} // namespace folby
