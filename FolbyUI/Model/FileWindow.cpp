#include "FolbyUI/Model/FileWindow.h"

#include "FolbyPlatform/ReleaseOffThread.h"
#include "FolbyStore/FileKeyLists.h"

#include <QTimeZone>

#include <algorithm>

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
// blocks of a row index come from a worker's heap.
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
    , m_rows(std::make_shared<QHash<qint64, qsizetype>>())
{ }

FileWindow::FileWindow(const QList<FileItem> &files)
    : m_keys(heldFor<const QList<FileKey>>(files.size(), keysOf(files)))
    , m_cache(std::make_shared<FileItemCache>())
    , m_given(heldFor<const QList<FileItem>>(files.size(), files))
    , m_rows(heldFor<QHash<qint64, qsizetype>>(files.size()))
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
    , m_rows(heldFor<QHash<qint64, qsizetype>>(m_keys->size()))
{ }

FileWindow::FileWindow(
    QList<FileKey> keys, std::shared_ptr<FileItemCache> cache, std::shared_ptr<RowIndex> rows)
    : m_keys(keptKeys(std::move(keys)))
    , m_cache(std::move(cache))
    , m_rows(rows && rows->size() == m_keys->size() ? std::move(rows)
                                                    : heldFor<RowIndex>(m_keys->size()))
{ }

namespace {

void fillRows(FileWindow::RowIndex &rows, const QList<FileKey> &keys)
{
    rows.reserve(keys.size());
    for (qsizetype row = 0; row < keys.size(); ++row)
        rows.insert(keys.at(row).id, row);
}

} // namespace

std::shared_ptr<FileWindow::RowIndex> FileWindow::rowIndex(const QList<FileKey> &keys)
{
    auto rows = heldFor<RowIndex>(keys.size());
    fillRows(*rows, keys);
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
    fillRows(*m_rows, *m_keys);
}

qsizetype FileWindow::rowOf(qint64 id) const
{
    buildRows();
    return m_rows->value(id, -1);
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
