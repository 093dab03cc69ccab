#pragma once

#include "FolbyPlatform/FileMover.h"

#include <QHash>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <sys/types.h>

namespace folby::detail {

// Folders one action works in, each opened on first use and kept open for the next
// items from it, but never more than `capacity` at once: a batch may take files from
// more folders than the process may hold open. The folder used longest ago is closed
// first (a caller still holding it keeps it open until it lets go). A folder that
// could not be opened fails again the same way without being tried again.
class FolderCache
{
public:
    struct Opened
    {
        std::shared_ptr<FileMover::Folder> folder;
        dev_t device = 0; // what the folder was when opened
        ino_t inode = 0;
    };
    using Opener = std::function<FileMover::Folder(const QString &)>;

    explicit FolderCache(Opener open, qsizetype capacity = 32);

    // Throws what opening the folder threw.
    Opened get(const QString &path);

    void clear();

private:
    struct Entry
    {
        Opened opened;
        quint64 lastUse = 0;
    };

    void closeOldest();

    Opener m_opener;
    qsizetype m_capacity;
    QHash<QString, Entry> m_open;
    QHash<QString, std::exception_ptr> m_failures;
    quint64 m_uses = 0;
};

} // namespace folby::detail
