/*
 * Builds the record of an indexed file in two ways and works out what is shown or counted for it.
 * A crawl's findings go through the long constructor, which derives folder, name, extension and
 * category from the path. A stored row goes through decode, which takes those same fields as they
 * were stored. The other methods compute their answer from the fields on each call and keep
 * nothing, so a changed field shows in the next answer.
 */
#include "FolbyCore/FileItem.h"

#include "FolbyCore/HashCombine.h"
#include "FolbyCore/PathText.h"
#include "FolbyCore/RowReader.h"

using namespace Qt::StringLiterals;

namespace folby {

FileItem::FileItem(std::optional<qint64> id, qint64 rootID, QString volumeID, QString path,
    qint64 inode, qint64 size, std::optional<QDateTime> createdAt,
    std::optional<QDateTime> modifiedAt, std::optional<QDateTime> addedAt,
    std::optional<QDateTime> lastOpenedAt, bool isPackage, bool isScreenshot, bool isCloudOnly,
    qint64 seenGeneration)
    : id(id)
    , rootID(rootID)
    , volumeID(std::move(volumeID))
    , path(std::move(path))
    , inode(inode)
    , size(size)
    , createdAt(std::move(createdAt))
    , modifiedAt(std::move(modifiedAt))
    , addedAt(std::move(addedAt))
    , lastOpenedAt(std::move(lastOpenedAt))
    , isScreenshot(isScreenshot)
    , isCloudOnly(isCloudOnly)
    , seenGeneration(seenGeneration)
{
    // The parameter has been moved from by now and hides the field, hence this->path. The steps
    // build on each other: the name feeds the extension and the extension feeds the category, so
    // their order matters.
    dirPath = PathText::deletingLastComponent(this->path);
    name = PathText::lastComponent(this->path);
    ext = PathText::extension(name).toLower();
    category = FileCategory::classify(ext, isPackage);
}

FileItem FileItem::decode(const RowReader &row)
{
    FileItem item;
    item.id = row.optionalInt64("id"_L1);
    item.rootID = row.requiredInt64("root_id"_L1);
    item.volumeID = row.requiredText("volume_id"_L1);
    item.path = row.requiredText("path"_L1);
    // Folder, name, extension and category are not derived again from the path. A row keeps the
    // category it was written with, even if classify would now choose another.
    item.dirPath = row.requiredText("dir_path"_L1);
    item.inode = row.requiredInt64("inode"_L1);
    item.name = row.requiredText("name"_L1);
    item.ext = row.requiredText("ext"_L1);
    item.category = FileCategory::decode(row.requiredText("category"_L1));
    item.size = row.requiredInt64("size"_L1);
    item.privateSize = row.optionalInt64("private_size"_L1);
    item.createdAt = row.optionalDate("created_at"_L1);
    item.modifiedAt = row.optionalDate("modified_at"_L1);
    item.addedAt = row.optionalDate("added_at"_L1);
    item.lastOpenedAt = row.optionalDate("last_opened_at"_L1);
    item.sourceKind = row.optionalText("source_kind"_L1);
    item.sourceName = row.optionalText("source_name"_L1);
    item.sourceDomain = row.optionalText("source_domain"_L1);
    item.sourceURL = row.optionalText("source_url"_L1);
    // The flags are stored as integers; a value other than 0 reads as true.
    item.isScreenshot = row.requiredInt64("is_screenshot"_L1) != 0;
    item.isCloudOnly = row.requiredInt64("is_cloud_only"_L1) != 0;
    item.width = row.optionalInt64("width"_L1);
    item.height = row.optionalInt64("height"_L1);
    item.duration = row.optionalReal("duration"_L1);
    item.pageCount = row.optionalInt64("page_count"_L1);
    item.cameraMake = row.optionalText("camera_make"_L1);
    item.hashPartial = row.optionalText("hash_partial"_L1);
    item.hashFull = row.optionalText("hash_full"_L1);
    item.ocrState = row.requiredInt64("ocr_state"_L1);
    item.factsState = row.requiredInt64("facts_state"_L1);
    item.seenGeneration = row.requiredInt64("seen_generation"_L1);
    item.sensitiveKinds = row.optionalText("sensitive_kinds"_L1);
    item.sensitiveState = row.requiredInt64("sensitive_state"_L1);
    item.sensitiveDismissed = row.requiredInt64("sensitive_dismissed"_L1) != 0;
    item.suggestedName = row.optionalText("suggested_name"_L1);
    item.nameState = row.requiredInt64("name_state"_L1);
    return item;
}

QList<SensitiveKind> FileItem::sensitive() const
{
    QList<SensitiveKind> kinds;
    if (!sensitiveKinds)
        return kinds;
    // The pieces are views into sensitiveKinds, not copies. Empty pieces are skipped and a
    // repeated kind stays repeated. An absent text gives the same empty list as a text without a
    // known kind.
    for (QStringView piece : QStringView(*sensitiveKinds).split(u',', Qt::SkipEmptyParts)) {
        if (const auto kind = SensitiveKind::fromRawValue(piece))
            kinds.append(*kind);
    }
    return kinds;
}

QUrl FileItem::url() const { return QUrl::fromLocalFile(path); }

std::optional<FileKind> FileItem::kind() const { return FileKind::of(ext, isScreenshot); }

QString FileItem::typeName() const
{
    // A file flagged as a screenshot has a kind whatever its extension, so the two fallbacks below
    // serve unflagged files only.
    if (const auto k = kind())
        return k->singularTitle();
    if (!ext.isEmpty())
        return ext.toUpper() + u" file"_s;
    return u"File"_s;
}

// The cut is the extension plus its dot: "Tool.AppImage" with ext "appimage" loses 8 + 1
// characters and shows as "Tool". The name keeps its own spelling while ext is lower-case, so the
// test covers other spellings too.
QString FileItem::displayName() const
{
    // Applications ("app", and AppImages on Linux) show without their extension.
    if (ext == u"app" || ext == u"appimage")
        return name.chopped(ext.size() + 1);
    return name;
}

// Absent only when all three dates are.
std::optional<QDateTime> FileItem::effectiveAddedAt() const
{
    if (addedAt)
        return addedAt;
    if (createdAt)
        return createdAt;
    return modifiedAt;
}

// A private size of 0 counts as known: with size 5000 and private size 0 the answer is 0, not
// 5000.
qint64 FileItem::reclaimableSize() const { return privateSize.value_or(size); }

size_t qHash(const FileItem &f, size_t seed) noexcept
{
    // Covers the same fields as the defaulted equality, so equal records hash alike. A field taken
    // out of equality must be taken out here as well.
    HashCombine h(seed);
    h << f.id << f.rootID << f.volumeID << f.path << f.dirPath << f.inode << f.name << f.ext
      << f.category << f.size << f.privateSize << f.createdAt << f.modifiedAt << f.addedAt
      << f.lastOpenedAt << f.sourceKind << f.sourceName << f.sourceDomain << f.sourceURL
      << f.isScreenshot << f.isCloudOnly << f.width << f.height << f.duration << f.pageCount
      << f.cameraMake << f.hashPartial << f.hashFull << f.ocrState << f.factsState
      << f.seenGeneration << f.sensitiveKinds << f.sensitiveState << f.sensitiveDismissed
      << f.suggestedName << f.nameState;
    return h.value();
}

} // namespace folby
