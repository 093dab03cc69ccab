#pragma once

#include <QString>

#include <memory>

namespace folby {

// One process per library: whoever opens a library for work (the application's
// engine, a bench, the self-test) holds an exclusive lock on a file beside its
// database for as long as it works on it. The lock belongs to the process: a second
// holder in the same process shares it, and the system lets it go when the process
// ends, however it ends.
class LibraryLock
{
public:
    ~LibraryLock();
    LibraryLock(const LibraryLock &) = delete;
    LibraryLock &operator=(const LibraryLock &) = delete;

    // Takes the lock of the library whose database is `databasePath`. Throws
    // folby::Error with a text for the user when another process holds it, or when
    // the lock can't be taken: the lock file can't be made or opened, or something
    // else than a plain file (a folder, a link) stands in its place. Never null.
    static std::shared_ptr<LibraryLock> acquire(const QString &databasePath);

    // True when another process holds the lock of that library right now.
    static bool isHeldElsewhere(const QString &databasePath);

    // The lock file: the database's path + ".lock".
    static QString lockPath(const QString &databasePath);

    // The name of the local socket on which the process holding the library listens
    // for a second start's request: the same for every way of writing the folder.
    static QString socketName(const QString &dataDirectory);

private:
    LibraryLock(QString path, int fd);

    QString m_path;
    int m_fd = -1;
};

} // namespace folby
