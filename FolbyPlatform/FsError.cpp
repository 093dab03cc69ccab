/*
 * Turns errno values into the English sentences that an FsError carries. Codes that matter when
 * files are moved or changed get fixed wording, and the rest fall back on the C library's text.
 * Only the code passed in is read, not errno itself.
 */
#include "FolbyPlatform/FsError.h"
#include "FolbyCore/PathText.h"

#include <cerrno>
#include <cstring>

namespace folby {

QString FsError::textFor(int code)
{
    switch (code) {
    case EACCES:
    case EPERM:
        return QStringLiteral("You don't have permission to change it.");
    case EROFS:
        return QStringLiteral("The disk is read-only.");
    case ENOENT:
        return QStringLiteral("The item couldn't be found.");
    // rename() may report either code when the target folder already holds items, so both read as
    // a name clash.
    case EEXIST:
    case ENOTEMPTY:
        return QStringLiteral("An item with that name already exists.");
    case ENOSPC:
        return QStringLiteral("There isn't enough space on the disk.");
    case EDQUOT:
        return QStringLiteral("The disk quota has been reached.");
    case ENAMETOOLONG:
        return QStringLiteral("The name is too long.");
    case ENOTDIR:
        return QStringLiteral("Part of the path is not a folder.");
    case EISDIR:
        return QStringLiteral("A folder is in the way.");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("The item is in use.");
    case EIO:
        return QStringLiteral("The disk reported an error while reading or writing.");
    case ELOOP:
        return QStringLiteral("The path has too many symbolic links.");
    // The wording fits rename(), which reports EINVAL when the target lies inside the folder being
    // moved.
    case EINVAL:
        return QStringLiteral("A folder can't be moved into itself.");
    case EILSEQ:
        return PathText::unreadableText();
    case EMLINK:
        return QStringLiteral("The folder holds too many items.");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("Too many files are open.");
    case ENOTSUP:
        return QStringLiteral("The disk doesn't support this operation.");
    case ENOMEM:
        return QStringLiteral("There isn't enough memory.");
    default:
        break;
    }
    // The C library's text has no final period, so "File too large" becomes "File too large."
    // below.
    QString text = QString::fromLocal8Bit(std::strerror(code));
    if (text.isEmpty())
        text = QStringLiteral("The operation failed");
    return text + QLatin1Char('.');
}

// EROFS counts here too, although textFor() words it apart from the other two.
bool FsError::isPermission(int code) { return code == EACCES || code == EPERM || code == EROFS; }

} // namespace folby
