/*
 * Reads a path's facts through Fs and fills a FileItem from them. The first item() overload does
 * the stat and hands it to the second, which does the rest, so a caller that already holds the
 * stat skips that read. The category must be settled before the screenshot test, which depends on
 * it.
 */
#include "FolbyEngine/ItemBuilder.h"

#include "FolbyCore/EnrichState.h"
#include "FolbyCore/FileCategory.h"
#include "FolbyCore/SourceResolver.h"

namespace folby {

const QSet<QString> &ItemBuilder::ocrExtensions()
{
    static const QSet<QString> exts { QStringLiteral("png"), QStringLiteral("jpg"),
        QStringLiteral("jpeg"), QStringLiteral("heic"), QStringLiteral("tiff"),
        QStringLiteral("webp"), QStringLiteral("gif"), QStringLiteral("bmp") };
    return exts;
}

std::optional<FileItem> ItemBuilder::item(const QString &path, qint64 rootID,
    const QString &volumeID, const std::optional<QDateTime> &addedAt, bool isPackage, const Fs &fs)
{
    const auto stat = fs.stat(path);
    if (!stat)
        return std::nullopt;
    return item(path, rootID, volumeID, addedAt, isPackage, *stat, fs);
}

std::optional<FileItem> ItemBuilder::item(const QString &path, qint64 rootID,
    const QString &volumeID, const std::optional<QDateTime> &addedAt, bool isPackage,
    const FileFacts::Stat &stat, const Fs &fs)
{
    if (stat.isSymlink || (stat.isDirectory && !isPackage))
        return std::nullopt;

    // A package is recorded with size 0, since the stat size of a directory is not that of its
    // contents.
    FileItem item(std::nullopt, rootID, volumeID, path, stat.inode, isPackage ? 0 : stat.size,
        stat.created, stat.modified, addedAt, std::nullopt, isPackage, false, false, 0);

    // A package that is not an application is classified like a plain file.
    if (isPackage && item.category != FileCategory::apps)
        item.category = FileCategory::classify(item.ext, false);

    const FileFacts::Attributes attrs = fs.attributes(path, stat);
    item.lastOpenedAt = attrs.lastUsed;

    const bool visual
        = item.category == FileCategory::images || item.category == FileCategory::videos;
    // A name that looks like a screenshot counts for images and videos alone: a text document so
    // named stays unflagged.
    item.isScreenshot
        = visual && (attrs.isScreenCapture || FileFacts::looksLikeScreenshot(item.name));

    if (const auto source = SourceResolver::resolve(attrs.whereFroms)) {
        item.sourceKind = source->kind;
        item.sourceName = source->name;
        item.sourceDomain = source->domain;
        if (!attrs.whereFroms.isEmpty())
            item.sourceURL = attrs.whereFroms.first();
    }

    // The lookup is exact, so the extension must already be lower case. A cloud-only png is
    // skipped, a local one is pending.
    item.ocrState = ocrExtensions().contains(item.ext) && !item.isCloudOnly ? EnrichState::pending
                                                                            : EnrichState::skipped;
    return item;
}

} // namespace folby
