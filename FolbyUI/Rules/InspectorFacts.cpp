/*
 * Turns the fields of one file into labelled text rows, a kind line with its symbol, and an
 * optional source link. Rows are added in display order, and most optional fields add a row only
 * when they are set. Folder texts pass through tildePath first and are then shortened by
 * folderPhrase.
 */
#include "FolbyUI/Rules/InspectorFacts.h"

#include "FolbyCore/ByteFormat.h"
#include "FolbyCore/DataDirectory.h"
#include "FolbyCore/DurationFormat.h"
#include "FolbyUI/Kit/Wording.h"
#include "FolbyUI/Rules/DetectedChips.h"

namespace folby {

QList<InspectorFacts::Row> InspectorFacts::factsCard(const FileItem &item, const QDateTime &now)
{
    QList<Row> rows;
    // Both sides must be known; a width without a height adds no row.
    if (item.width && item.height)
        rows << Row { QStringLiteral("Dimensions"),
            QString::number(*item.width) + QStringLiteral(" \u00D7 ")
                + QString::number(*item.height) };
    if (item.duration)
        rows << Row { QStringLiteral("Duration"), DurationFormat::clock(*item.duration) };
    if (item.pageCount)
        rows << Row { QStringLiteral("Pages"), QString::number(*item.pageCount) };
    rows << Row { QStringLiteral("Location"), folderPhrase(item.dirPath, home()),
        Row::Value::folder };
    rows << Row { QStringLiteral("Added"), relativeTimePhrase(item.effectiveAddedAt(), now) };
    if (item.sourceName)
        rows << Row { QStringLiteral("From"), *item.sourceName, Row::Value::source };
    return rows;
}

QList<InspectorFacts::Row> InspectorFacts::moreDetails(const FileItem &item)
{
    QList<Row> rows;
    rows << Row { QStringLiteral("Created"), dateTimePhrase(item.createdAt) };
    rows << Row { QStringLiteral("Modified"), dateTimePhrase(item.modifiedAt) };
    rows << Row { QStringLiteral("Last opened"),
        item.lastOpenedAt ? dateTimePhrase(item.lastOpenedAt) : QStringLiteral("Never") };
    if (item.cameraMake)
        rows << Row { QStringLiteral("Camera"), *item.cameraMake };
    // The row gives the private size, not the difference. With a size of 10000, a private size of
    // 5000 shows it (difference 5000), and 5904 does not (difference 4096).
    if (item.privateSize && item.size - *item.privateSize >= 4097)
        rows << Row { QStringLiteral("Frees if trashed"), ByteFormat::string(*item.privateSize) };
    rows << Row { QStringLiteral("Exact size"), ByteFormat::string(item.size) };
    return rows;
}

QString InspectorFacts::kindLine(const FileItem &item)
{
    // kindSymbol makes the same lookup with the same fallback, so text and symbol agree; change
    // them together.
    const std::optional<FileKind> kind = FileKind::of(item.ext, item.isScreenshot);
    const QString title = kind ? kind->title() : item.category.title();
    return title + QStringLiteral(" \u00B7 ") + ByteFormat::shortString(item.size);
}

QString InspectorFacts::kindSymbol(const FileItem &item)
{
    const std::optional<FileKind> kind = FileKind::of(item.ext, item.isScreenshot);
    return kind ? kind->symbol() : item.category.symbol();
}

QString InspectorFacts::tildePath(const QString &path, const QString &home)
{
    if (home.isEmpty() || home == u"/")
        return path;
    QString base = home;
    // A home written "/home/me/" is cut to "/home/me"; otherwise the comparisons below would look
    // for a double slash and miss.
    while (base.size() > 1 && base.endsWith(u'/'))
        base.chop(1);
    if (path == base)
        return QStringLiteral("~");
    // Matching with the slash leaves a sibling such as "/home/me2" unchanged.
    if (path.startsWith(base + u'/'))
        return u'~' + path.mid(base.size());
    return path;
}

QString InspectorFacts::folderPhrase(const QString &dirPath, const QString &home)
{
    const QStringList pieces = tildePath(dirPath, home).split(u'/', Qt::SkipEmptyParts);
    // With home "/home/me", "/home/me/Docs/Work" splits into "~", "Docs" and "Work", and the last
    // two are kept. A single piece would give a start of -1, hence the clamp to 0.
    return pieces.mid(qMax(0, int(pieces.size()) - 2)).join(QStringLiteral(" \u203A "));
}

QString InspectorFacts::home() { return DataDirectory::home(); }

std::optional<QUrl> InspectorFacts::sourceLink(const std::optional<QString> &sourceURL)
{
    if (!sourceURL)
        return std::nullopt;
    const QUrl url(*sourceURL, QUrl::StrictMode);
    // Text without a scheme fails here, because nothing is prefixed as DetectedChips::url() does.
    if (!url.isValid() || url.host().isEmpty() || !DetectedChips::isWebScheme(url.scheme()))
        return std::nullopt;
    return url;
}

} // namespace folby
