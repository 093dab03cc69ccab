#pragma once

#include "FolbyCore/FileItem.h"
#include "FolbyPlatform/Fs.h"

#include <QDateTime>
#include <QSet>
#include <QString>

#include <optional>

namespace folby {

// The one way a path becomes a FileItem: its stat and attribute facts, the category
// of packages, the screenshot and download-source rules and the initial
// text-recognition state. No state; callable from any thread.
class ItemBuilder
{
public:
    ItemBuilder() = delete;

    // Image extensions (lower case) that text recognition reads.
    static const QSet<QString> &ocrExtensions();

    // Absent: the path is not recorded (it is gone, a symbolic link, or a folder that
    // is not a package).
    static std::optional<FileItem> item(const QString &path, qint64 rootID, const QString &volumeID,
        const std::optional<QDateTime> &addedAt, bool isPackage, const Fs &fs = Fs::system());
    // The same with the path's stat facts already read.
    static std::optional<FileItem> item(const QString &path, qint64 rootID, const QString &volumeID,
        const std::optional<QDateTime> &addedAt, bool isPackage, const FileFacts::Stat &stat,
        const Fs &fs = Fs::system());
};

} // namespace folby
