#pragma once

#include "FolbyCore/FileItem.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace folby {
class FolbyDatabase;
}

namespace folby::test {

// A file record as a crawl builds it: the name, folder, extension and category follow
// from `path`; volume "local", inode 1, `size` bytes, modified at `modifiedAt`, no other
// date, nothing else set. A test sets what else it needs on the copy.
FileItem makeFile(qint64 rootID, const QString &path, qint64 size = 100,
    std::optional<QDateTime> modifiedAt
    = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 120), Qt::UTC));

// A record the index holds, as the interface is handed it: row `id`, no dates.
FileItem listedFile(qint64 id, const QString &path, qint64 size = 100);

// The record of the file at `path` from its stat facts (inode, size, creation and
// modification dates; all absent when it cannot be read).
FileItem recordOf(
    const QString &path, qint64 rootID, const QString &volumeID = QStringLiteral("local"));

// Records the file at `path` in the index under `rootID` and returns the stored record.
FileItem indexFile(FolbyDatabase &db, qint64 rootID, const QString &path);

} // namespace folby::test
