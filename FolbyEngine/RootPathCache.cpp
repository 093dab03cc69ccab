#include "FolbyEngine/RootPathCache.h"

#include "FolbyStore/FolbyDatabase.h"

namespace folby {

RootPathCache::RootPathCache(FolbyDatabase &db)
    : m_db(db)
{
}

void RootPathCache::refresh()
{
    QStringList paths;
    try {
        for (const IndexRoot &root : m_db.roots())
            paths.append(root.path);
    } catch (...) {
        paths.clear();
    }
    std::lock_guard guard(m_lock);
    m_paths = std::move(paths);
}

QStringList RootPathCache::paths() const
{
    std::lock_guard guard(m_lock);
    return m_paths;
}

} // namespace folby
