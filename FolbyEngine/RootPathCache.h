#pragma once

#include <QStringList>

#include <mutex>

namespace folby {

class FolbyDatabase;

// The paths of the index roots, kept for the file-action service's safety checks.
// Empty until the first refresh. The one lock of the engine guards the list:
// refresh() may run on any thread while paths() is read on another.
class RootPathCache
{
public:
    explicit RootPathCache(FolbyDatabase &db);

    // Reloads the paths from the database, oldest root first; a failed read
    // leaves an empty list.
    void refresh();
    // A copy of the current list.
    QStringList paths() const;

private:
    mutable std::mutex m_lock;
    QStringList m_paths;
    FolbyDatabase &m_db;
};

} // namespace folby
