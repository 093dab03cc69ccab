#pragma once

#include "FolbyCore/FileCategory.h"
#include "FolbyCore/FileKind.h"
#include "FolbyCore/SensitiveKind.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace folby {

class RowReader;

// The record of one indexed file: one row of table "files". Field order is the
// column order, the coding order and the order equality visits the fields in.
struct FileItem
{
    std::optional<qint64> id;
    qint64 rootID = 0;
    QString volumeID;
    QString path;
    QString dirPath;
    qint64 inode = 0;
    QString name;
    QString ext; // lower-cased, empty when the name has none
    FileCategory category = FileCategory::other;
    qint64 size = 0;
    std::optional<qint64> privateSize;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> modifiedAt;
    std::optional<QDateTime> addedAt;
    std::optional<QDateTime> lastOpenedAt;
    std::optional<QString> sourceKind;
    std::optional<QString> sourceName;
    std::optional<QString> sourceDomain;
    std::optional<QString> sourceURL;
    bool isScreenshot = false;
    bool isCloudOnly = false;
    std::optional<qint64> width;
    std::optional<qint64> height;
    std::optional<double> duration;
    std::optional<qint64> pageCount;
    std::optional<QString> cameraMake;
    std::optional<QString> hashPartial;
    std::optional<QString> hashFull;
    qint64 ocrState = 0; // EnrichState
    qint64 factsState = 0; // EnrichState
    qint64 seenGeneration = 0;
    std::optional<QString> sensitiveKinds; // raw values joined by ","
    qint64 sensitiveState = 0; // EnrichState
    bool sensitiveDismissed = false;
    std::optional<QString> suggestedName;
    qint64 nameState = 0; // NameState

    FileItem() = default;

    // A new record from what a crawl found. isPackage is not stored: it only takes
    // part in choosing the category. Fields set later by the background passes
    // start absent, their states pending.
    FileItem(std::optional<qint64> id, qint64 rootID, QString volumeID, QString path, qint64 inode,
        qint64 size, std::optional<QDateTime> createdAt, std::optional<QDateTime> modifiedAt,
        std::optional<QDateTime> addedAt, std::optional<QDateTime> lastOpenedAt, bool isPackage,
        bool isScreenshot, bool isCloudOnly, qint64 seenGeneration);

    // Reads a row by column name. Throws Error when a required column is missing or
    // NULL, or when "category" holds no category raw value.
    static FileItem decode(const RowReader &row);

    // The sensitive kinds read from sensitiveKinds, in stored order; pieces that
    // are no raw value are dropped.
    QList<SensitiveKind> sensitive() const;
    QUrl url() const;
    std::optional<FileKind> kind() const;
    // Singular name of the file's type, e.g. "Photo", "XYZ file" or "File".
    QString typeName() const;
    // The name shown for the file: an application without its extension.
    QString displayName() const;
    // The date that stands for the file's arrival: added, else created, else modified.
    std::optional<QDateTime> effectiveAddedAt() const;
    // The bytes that removing the file gives back.
    qint64 reclaimableSize() const;

    friend bool operator==(const FileItem &, const FileItem &) = default;
};

size_t qHash(const FileItem &item, size_t seed = 0) noexcept;

} // namespace folby
