/*
 * Builds a file record from the few facts a test gives and fixed values for the rest, without
 * touching the disk.
 */
#include "FileFixture.h"

namespace folby::test {

FileItem makeFile(
    qint64 rootID, const QString &path, qint64 size, std::optional<QDateTime> modifiedAt)
{
    return FileItem(std::nullopt, rootID, QStringLiteral("local"), path, 1, size, std::nullopt,
        std::move(modifiedAt), std::nullopt, std::nullopt, false, false, false, 0);
}

} // namespace folby::test
