/*
 * Queries the files table for clean-up lists (long unopened files, old screenshots, large files,
 * installers) and for files that share a size. The list methods build a WHERE text and a list of
 * values in the order of its question marks, then pass both to files(), which runs them in one
 * read. sharedSizes() reads from the pool itself in several passes, and the sizes it returns can
 * be given to filesOfSizes() to get the rows. Cloud-only rows are left out, except in
 * filesLastOpenedBefore(), which does not test for them.
 */
#include "FolbyStore/FolbyDatabase.h"

#include "FolbyStore/DatabaseSql.h"
#include "FolbyStore/EffectiveDate.h"

#include <limits>

namespace folby {

using namespace Qt::StringLiterals;
using namespace databasesql;

namespace {

// Added (else created, else modified) before the cut-off and not opened since.
const QString kStale
    = EffectiveDate::sql() + u" < ? AND (last_opened_at IS NULL OR last_opened_at < ?)"_s;

// "ext IN (?,…)" with one bound value per extension; "0" (no file) for none.
QString extensionIn(const QStringList &extensions, QList<SqlValue> &arguments)
{
    if (extensions.isEmpty())
        return u"0"_s;
    // Values go at the end of the list, so a caller adds those for earlier question marks before
    // the call and those for later ones after it.
    for (const QString &extension : extensions)
        arguments.append(extension);
    return u"ext IN ("_s + placeholders(extensions.size()) + u')';
}

QString extensionNotIn(const QStringList &extensions, QList<SqlValue> &arguments)
{
    if (extensions.isEmpty())
        return u"1"_s;
    for (const QString &extension : extensions)
        arguments.append(extension);
    return u"ext NOT IN ("_s + placeholders(extensions.size()) + u')';
}

} // namespace

// Clean-up and duplicate queries ------------------------------------------------------------

QList<FileItem> FolbyDatabase::staleFilesBelow(
    const QString &folder, const QDateTime &cutoff, qint64 limit) const
{
    const auto [low, high] = subtreeRange(folder);
    // The cut-off is bound twice, once for each mark in kStale. With a cut-off of 1 January, a
    // file added the year before but opened in March is left out.
    return files(u"path >= ? AND path < ? AND is_cloud_only = 0 AND "_s + kStale,
        { low, high, cutoff, cutoff }, u"size DESC"_s, limit);
}

QList<FileItem> FolbyDatabase::screenshotsBefore(const QDateTime &cutoff, qint64 limit) const
{
    return files(
        u"is_screenshot = 1 AND is_cloud_only = 0 AND "_s + EffectiveDate::sql() + u" < ?"_s,
        { cutoff }, EffectiveDate::sql() + u" ASC"_s, limit);
}

QList<FileItem> FolbyDatabase::staleFiles(
    const FileCategory &category, qint64 moreThan, const QDateTime &cutoff, qint64 limit) const
{
    return files(u"category = ? AND is_cloud_only = 0 AND size > ? AND "_s + kStale,
        { category.rawValue(), moreThan, cutoff, cutoff }, u"size DESC"_s, limit);
}

QList<FileItem> FolbyDatabase::filesLastOpenedBefore(
    const QStringList &extensions, const QString &folder, const QDateTime &cutoff) const
{
    const auto [low, high] = subtreeRange(folder);
    QList<SqlValue> arguments;
    // The extensions' marks come first in the text, so their values are added before the path
    // bounds and the cut-off. Unlike kStale, this needs a known opening date: a file never opened
    // is not listed.
    const QString where = extensionIn(extensions, arguments)
        + u" AND path >= ? AND path < ? AND last_opened_at IS NOT NULL AND last_opened_at < ?"_s;
    arguments << low << high << cutoff;
    return files(where, arguments, u"size DESC"_s);
}

QList<FileItem> FolbyDatabase::largeFiles(
    qint64 minimumSize, const QStringList &excludedExtensions, qint64 limit) const
{
    QList<SqlValue> arguments { minimumSize };
    const QString where
        = u"size >= ? AND is_cloud_only = 0 AND "_s + extensionNotIn(excludedExtensions, arguments);
    return files(where, arguments, u"size DESC"_s, limit);
}

QList<FileItem> FolbyDatabase::installerCandidates(const QStringList &extensions) const
{
    QList<SqlValue> arguments;
    // The outer brackets keep the cloud-only test in force for both sides of the OR. With no
    // extensions the first side is 0, and zip files named like "my-setup.zip" are still found.
    const QString where = u"is_cloud_only = 0 AND ("_s + extensionIn(extensions, arguments)
        + u" OR (ext = 'zip' AND (name LIKE '%install%' OR name LIKE '%setup%')))"_s;
    return files(where, arguments, u"size DESC"_s);
}

QList<qint64> FolbyDatabase::sharedSizes(
    qint64 minimumSize, const QStringList &excludedExtensions) const
{
    // Read in ranges of sizes, each its own read transaction: a range ends at the size
    // found about a piece's rows into it (along the size index), so the files of each
    // size are counted together, as of one moment.
    QList<SqlValue> arguments;
    // Two hard links to one file share volume and inode, so they count as one distinct key and
    // their size is dropped; a further file of that size with another inode brings it back.
    const QString sql = u"SELECT size FROM files WHERE size >= ? AND size <= ? AND "_s
        + extensionNotIn(excludedExtensions, arguments)
        + u" AND is_cloud_only = 0\n"
          "GROUP BY size HAVING COUNT(*) > 1 AND COUNT(DISTINCT volume_id || ':' || inode) > 1"_s;
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    QList<qint64> sizes;
    qint64 from = minimumSize;
    for (bool first = true;; first = false) {
        if (!first)
            betweenPieces();
        const qint64 to = m_pool->read([&](SqlConnection &db) {
            // Finds where this range ends. With 3 rows a piece and sizes 10, 10, 20, 20, 20, 30,
            // offset 3 lands on a 20: the range is 10 to 20, takes in all three 20s, and the next
            // starts at 21. When too few rows remain, the range runs to the largest value.
            SqlStatement &end = db.cached(
                u"SELECT size FROM files WHERE size >= ? ORDER BY size LIMIT 1 OFFSET ?"_s);
            end.bindInt64(1, from);
            end.bindInt64(2, std::max<qint64>(1, m_pieces.rows));
            const qint64 last = end.step() ? end.int64(0) : largest;
            end.reset();
            SqlStatement &statement = db.cached(sql);
            statement.bindAll(QList<SqlValue> { SqlValue(from), SqlValue(last) } + arguments);
            while (statement.step())
                sizes.append(statement.int64(0));
            return last;
        });
        // Returning here also keeps the addition below from overflowing.
        if (to == largest)
            return sizes;
        from = to + 1;
    }
}

QList<FileItem> FolbyDatabase::filesOfSizes(
    const QList<qint64> &sizes, const QStringList &excludedExtensions) const
{
    if (sizes.isEmpty())
        return {};
    QList<SqlValue> arguments;
    for (qint64 size : sizes)
        arguments.append(size);
    const QString where = u"size IN ("_s + placeholders(sizes.size()) + u") AND "_s
        + extensionNotIn(excludedExtensions, arguments) + u" AND is_cloud_only = 0"_s;
    // Ordering by size puts the files of one size next to each other.
    return files(where, arguments, u"size DESC"_s);
}

QList<FileItem> FolbyDatabase::newestPhotos(
    const QStringList &extensions, qint64 moreThan, qint64 limit) const
{
    QList<SqlValue> arguments { moreThan };
    const QString where
        = u"category = 'images' AND is_screenshot = 0 AND is_cloud_only = 0 AND size > ? AND "_s
        + extensionIn(extensions, arguments);
    // The id settles equal dates, so the cut at the limit falls at a definite row.
    return files(where, arguments, u"COALESCE(created_at, modified_at) DESC, id DESC"_s, limit);
}

} // namespace folby
