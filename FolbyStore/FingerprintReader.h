#pragma once

#include "FolbyStore/FileFingerprint.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace folby {

class FolbyDatabase;
class SqlConnection;

// Reads the stored fingerprints of one root a folder at a time, for a crawl that
// compares each folder it lists with what the index holds for it. It has a read-only
// connection of its own, with a small page cache and no memory map, so reading every
// row of a large index costs the process a few megabytes, not the size of the file.
// Each read sees the state last committed. Used by one thread at a time. Errors of the
// database are thrown (DatabaseError). A read made under a SqlInterruption::Scope is
// stopped by its interrupt(), as the pool's reads are: a crawl that quits does not
// wait for its count of the stored rows.
class FingerprintReader
{
public:
    FingerprintReader(const FolbyDatabase &db, qint64 rootID);
    ~FingerprintReader();
    FingerprintReader(const FingerprintReader &) = delete;
    FingerprintReader &operator=(const FingerprintReader &) = delete;

    qint64 rootID() const { return m_rootID; }

    // How many rows the root has.
    qint64 rowCount();

    // The fingerprints of the root's rows whose folder (dir_path) is `folder`, by path,
    // in place of what `into` held.
    void folder(const QString &folder, QHash<QString, FileFingerprint> &into);

    // The ids of the root's rows whose folder is `folder`, appended to `into`.
    void idsIn(const QString &folder, QList<qint64> &into);

    // Every folder strictly below `folder` that holds rows of any root, each once, in
    // order of its path's bytes.
    void eachFolderBelow(const QString &folder, const std::function<void(const QString &)> &visit);

    // Every row of the root: its id and its folder.
    void eachRow(const std::function<void(qint64 id, const QString &folder)> &visit);

private:
    qint64 m_rootID;
    std::unique_ptr<SqlConnection> m_connection;
};

} // namespace folby
