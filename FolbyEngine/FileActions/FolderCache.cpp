/*
 * Keeps folders open between uses and closes the one unused for longest when the limit is reached.
 * Each successful get() gives its entry the next number of a rising counter, and closeOldest looks
 * for the smallest.
 */
#include "FolbyEngine/FileActions/FolderCache.h"

#include <sys/stat.h>

namespace folby::detail {

FolderCache::FolderCache(Opener open, qsizetype capacity)
    : m_opener(std::move(open))
    , m_capacity(capacity)
{ }

FolderCache::Opened FolderCache::get(const QString &path)
{
    if (const auto failed = m_failures.constFind(path); failed != m_failures.cend())
        std::rethrow_exception(*failed);
    auto it = m_open.find(path);
    if (it == m_open.end()) {
        Entry entry;
        try {
            entry.opened.folder = std::make_shared<FileMover::Folder>(m_opener(path));
        } catch (...) {
            m_failures.insert(path, std::current_exception());
            throw;
        }
        struct stat st;
        if (::fstat(entry.opened.folder->fd(), &st) == 0) {
            entry.opened.device = st.st_dev;
            entry.opened.inode = st.st_ino;
        }
        // Room is made before the insert: the new entry's lastUse is still 0, so it would itself
        // be picked as the oldest.
        if (m_open.size() >= m_capacity)
            closeOldest();
        it = m_open.insert(path, entry);
    }
    it->lastUse = ++m_uses;
    return it->opened;
}

// Remembered failures stay, so those paths still fail afterwards.
void FolderCache::clear() { m_open.clear(); }

void FolderCache::closeOldest()
{
    auto oldest = m_open.begin();
    for (auto it = m_open.begin(); it != m_open.end(); ++it) {
        if (it->lastUse < oldest->lastUse)
            oldest = it;
    }
    if (oldest != m_open.end())
        m_open.erase(oldest);
}

} // namespace folby::detail
