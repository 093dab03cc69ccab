/*
 * Paths are resolved with realpath and judged by SafetyPolicy before an action touches them. A
 * Safety object holds the roots, home, data folder and trash, links resolved where possible;
 * refusal() checks a path's text, resolves its folder through realItem() and asks the policy,
 * while destinationRefusal() takes a folder already resolved. The remaining functions compare a
 * file with its indexed inode, or a path with a folder held open. A failed realPathOf() explains
 * itself through errno, so callers read errno straight after it.
 */
#include "FolbyEngine/FileActions/Safety.h"

#include "FolbyCore/DataDirectory.h"
#include "FolbyCore/Error.h"
#include "FolbyCore/Logging.h"
#include "FolbyCore/PathText.h"
#include "FolbyCore/SafetyPolicy.h"
#include "FolbyEngine/FileActions/Internal.h"
#include "FolbyPlatform/SystemTrash.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace folby::detail {

std::optional<QString> realPathOf(const QString &path)
{
    char resolved[PATH_MAX];
    if (!::realpath(QFile::encodeName(path).constData(), resolved))
        return std::nullopt;
    // Through a link to a folder whose path isn't valid text, the decoded name would
    // be another folder's: nothing there is judged or acted on (errno EILSEQ).
    if (auto text = PathText::fromLocalBytes(resolved))
        return text;
    qCWarning(lcActions) << "refused" << path << "- it resolves to a path that isn't valid text";
    // Set after the warning, because logging may change errno on its way.
    errno = EILSEQ;
    return std::nullopt;
}

bool isMalformedPath(const QString &path)
{
    if (path.isEmpty() || path.contains(QChar(0)) || !path.startsWith(QLatin1Char('/')))
        return true;
    // Only a whole component counts: "/a/../b" is malformed, "/a/..b" is not.
    const QStringList parts = path.split(QLatin1Char('/'));
    return parts.contains(QStringLiteral(".."));
}

QString realItemPath(const QString &path)
{
    const QString standardized = PathText::standardized(path);
    const auto folder = realPathOf(parentOf(standardized));
    if (!folder)
        return standardized;
    const QString name = lastComponent(standardized);
    // A folder of "/" already ends in the separator; joining it like the others would give
    // "//name".
    return *folder == QLatin1String("/") ? QLatin1Char('/') + name
                                         : *folder + QLatin1Char('/') + name;
}

// Climbs from the full path until a folder resolves, then puts the unresolved names back. With
// /a/link leading to /b and no x inside, /a/link/x/y fails twice, /a/link gives /b, and the result
// is /b/x/y.
std::optional<QString> normalizedFolder(const QString &given)
{
    QString path = PathText::standardized(
        QDir::isAbsolutePath(given) ? given : QDir::home().absoluteFilePath(given));
    QStringList rest;
    for (;;) {
        if (const auto real = realPathOf(path)) {
            if (rest.isEmpty())
                return *real;
            return PathText::standardized(*real + QLatin1Char('/') + rest.join(QLatin1Char('/')));
        }
        // This folder exists but has no usable name, so climbing on would treat it as one still to
        // be made.
        if (errno == EILSEQ)
            return std::nullopt;
        if (path == QLatin1String("/") || path.isEmpty())
            return PathText::standardized(given);
        rest.prepend(lastComponent(path));
        path = parentOf(path);
    }
}

// A root or trash whose real path differs is kept in both spellings, while home and dataDir are
// replaced by the real one. What can't be resolved stays as given. The trash goes through
// normalizedFolder() because it may not exist yet.
Safety::Safety(const QStringList &given)
    : home(QDir::homePath())
    , dataDir(DataDirectory::root())
    , trashes { SystemTrash::homeTrash() }
{
    for (const QString &root : given) {
        roots.append(root);
        if (const auto real = realPathOf(root); real && *real != root)
            roots.append(*real);
    }
    if (const auto real = realPathOf(home))
        home = *real;
    if (const auto real = realPathOf(dataDir))
        dataDir = *real;
    if (const auto real = normalizedFolder(trashes.first()); real && *real != trashes.first())
        trashes.append(*real);
}

std::optional<QString> Safety::refusal(const QString &path) const
{
    if (isMalformedPath(path))
        return SafetyPolicy::Refusal(SafetyPolicy::Refusal::outsideScope).reason();
    const auto realPath = realItem(path);
    if (!realPath)
        return PathText::unreadableText();
    const QString &real = *realPath;
    // Any reason counts for the resolved path; the second check, on the path as written, counts
    // only when it reports folbyData.
    if (const auto refused = SafetyPolicy::check(real, roots, home, dataDir, trashes))
        return refused->reason();
    // Folby's own data, reached under another name, is never touched.
    if (const auto refused
        = SafetyPolicy::check(PathText::standardized(path), roots, home, DataDirectory::root());
        refused && *refused == SafetyPolicy::Refusal::folbyData)
        return refused->reason();
    return std::nullopt;
}

std::optional<QString> Safety::destinationRefusal(const std::optional<QString> &realFolder) const
{
    if (!realFolder)
        return PathText::unreadableText();
    const auto refused = SafetyPolicy::check(*realFolder, roots, home, dataDir, trashes);
    if (refused && *refused != SafetyPolicy::Refusal::outsideScope)
        return refused->reason();
    return std::nullopt;
}

// m_realFolders maps a folder as written to its real path. An empty value records that it could
// not be resolved, so its other files skip the lookup and keep their written path; an EILSEQ
// result is not stored. This const method changes the hash without a lock, so one Safety must not
// serve two threads at once.
std::optional<QString> Safety::realItem(const QString &path) const
{
    const QString standardized = PathText::standardized(path);
    const QString folder = parentOf(standardized);
    auto it = m_realFolders.constFind(folder);
    if (it == m_realFolders.cend()) {
        const auto real = realPathOf(folder);
        if (!real && errno == EILSEQ)
            return std::nullopt;
        // Emptied before the insert, so the iterator taken below stays valid.
        if (m_realFolders.size() >= keptFolders)
            m_realFolders.clear();
        it = m_realFolders.insert(folder, real.value_or(QString()));
    }
    if (it->isEmpty())
        return standardized;
    const QString name = lastComponent(standardized);
    return *it == QLatin1String("/") ? QLatin1Char('/') + name : *it + QLatin1Char('/') + name;
}

std::optional<QString> replacedSinceIndexed(
    const FileItem &file, const std::optional<FileFacts::Stat> &st)
{
    if (!st)
        return std::nullopt;
    // An indexed inode of 0 can't be compared, so only the link test applies then.
    if (st->isSymlink || (file.inode != 0 && st->inode != file.inode))
        return textReplaced();
    return std::nullopt;
}

std::optional<QString> replacedSinceIndexed(const FileItem &file)
{
    return replacedSinceIndexed(file, FileFacts::stat(file.path));
}

void ensureStillIndexed(const FileItem &file)
{
    if (const auto replaced = replacedSinceIndexed(file))
        throw Error(*replaced);
}

bool leadsTo(const QString &path, const FileMover::Folder &folder)
{
    struct stat byPath, opened;
    if (::lstat(QFile::encodeName(path).constData(), &byPath) != 0
        || ::fstat(folder.fd(), &opened) != 0)
        return false;
    // Device and inode must match together, as inode numbers repeat across file systems. A link
    // count of zero means the folder was removed while still held open.
    return S_ISDIR(byPath.st_mode) && byPath.st_dev == opened.st_dev
        && byPath.st_ino == opened.st_ino && opened.st_nlink > 0 && folder.path() == path;
}

} // namespace folby::detail
