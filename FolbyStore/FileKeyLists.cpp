/*
 * Recycles the storage of long key lists through one process-wide pool guarded by a mutex. A list
 * handed back is emptied and parked, and a later request for room gets the smallest parked list
 * that fits, or else a fresh allocation. When the pool is full, the larger storage wins the place.
 */
#include "FolbyStore/FileKeyLists.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace folby::FileKeyLists {

namespace {

struct Pool
{
    std::mutex lock;
    std::vector<QList<FileKey>> lists;
};

Pool &pool()
{
    static Pool instance;
    return instance;
}

} // namespace

QList<FileKey> take(qsizetype capacity)
{
    if (capacity >= longList) {
        Pool &p = pool();
        const std::lock_guard guard(p.lock);
        // The smallest kept list that holds them.
        auto best = p.lists.end();
        // With lists of 40,000 and 100,000 keys kept, a request for 50,000 gets the larger one.
        for (auto it = p.lists.begin(); it != p.lists.end(); ++it) {
            if (it->capacity() >= capacity
                && (best == p.lists.end() || it->capacity() < best->capacity()))
                best = it;
        }
        if (best != p.lists.end()) {
            QList<FileKey> list = std::move(*best);
            p.lists.erase(best);
            return list;
        }
    }
    QList<FileKey> list;
    list.reserve(capacity);
    return list;
}

void giveBack(QList<FileKey> &&list)
{
    // A shared list's storage is still in use by its other holders, so it can't be emptied for
    // reuse; the caller's object is left as it was.
    if (list.capacity() < longList || !list.isDetached())
        return;
    list.clear(); // keeps the storage
    QList<FileKey> dropped;
    {
        Pool &p = pool();
        const std::lock_guard guard(p.lock);
        if (qsizetype(p.lists.size()) >= kept) {
            // The smallest goes.
            auto smallest = std::min_element(p.lists.begin(), p.lists.end(),
                [](const QList<FileKey> &a, const QList<FileKey> &b) {
                    return a.capacity() < b.capacity();
                });
            // A newcomer no larger than the smallest kept list changes nothing in the pool.
            if (smallest->capacity() >= list.capacity())
                return;
            dropped = std::move(*smallest);
            p.lists.erase(smallest);
        }
        p.lists.push_back(std::move(list));
    }
    // `dropped` is freed here, outside the lock.
}

qsizetype keptLists()
{
    Pool &p = pool();
    const std::lock_guard guard(p.lock);
    return qsizetype(p.lists.size());
}

qint64 keptBytes()
{
    Pool &p = pool();
    const std::lock_guard guard(p.lock);
    qint64 bytes = 0;
    for (const QList<FileKey> &list : p.lists)
        bytes += qint64(list.capacity()) * qint64(sizeof(FileKey));
    return bytes;
}

void clear()
{
    // Swapped out under the lock and freed after it is released, so other threads don't wait while
    // the memory goes back.
    std::vector<QList<FileKey>> lists;
    {
        Pool &p = pool();
        const std::lock_guard guard(p.lock);
        lists.swap(p.lists);
    }
}

} // namespace folby::FileKeyLists
