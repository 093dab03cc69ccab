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

    // Reloads the paths from the database, oldest root first. A failed read is logged
    // and keeps the list read last; the next paths() reads again.
    void refresh() const;
    // A copy of the current list (read again first when the last read failed).
    QStringList paths() const;

private:
    mutable std::mutex m_lock;
    mutable QStringList m_paths;
    mutable bool m_failed = false; // the last read failed; under m_lock
    FolbyDatabase &m_db;
};

} // namespace folby
