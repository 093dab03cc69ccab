#include "FolbyEngine/RootPathCache.h"

#include "FolbyCore/Logging.h"
#include "FolbyStore/FolbyDatabase.h"

namespace folby {

RootPathCache::RootPathCache(FolbyDatabase &db)
    : m_db(db)
{ }

void RootPathCache::refresh() const
{
    QStringList paths;
    try {
        for (const IndexRoot &root : m_db.roots())
            paths.append(root.path);
    } catch (const std::exception &error) {
        std::lock_guard guard(m_lock);
        // File actions go on checking against the roots read last: without any, each
        // would be refused as outside the indexed folders with no word why.
        qCWarning(lcEngine).nospace()
            << "Couldn't read the roots for the file actions' checks (keeping " << m_paths.size()
            << " read before): " << error.what();
        m_failed = true;
        return;
    }
    std::lock_guard guard(m_lock);
    m_paths = std::move(paths);
    m_failed = false;
}

QStringList RootPathCache::paths() const
{
    {
        std::lock_guard guard(m_lock);
        if (!m_failed)
            return m_paths;
    }
    refresh();
    std::lock_guard guard(m_lock);
    return m_paths;
}

} // namespace folby
