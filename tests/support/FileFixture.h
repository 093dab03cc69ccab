#pragma once

#include "FolbyCore/FileItem.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace folby::test {

// A file record as the crawler would build it, for tests that write to the index:
// volume "local", inode 1, no creation/added/last-opened dates, nothing else set.
FileItem makeFile(qint64 rootID, const QString &path, qint64 size = 100,
    std::optional<QDateTime> modifiedAt
    = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 120), Qt::UTC));

} // namespace folby::test
