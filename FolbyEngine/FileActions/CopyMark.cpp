/*
 * Encodes a copy's partial name and item identity as tab-separated text, reads them back from a
 * stamp, and uses them to recognise a copy at its path. Removal through dropPlacedCopy depends on
 * that recognition, whereas removeCopyTree itself checks no mark.
 */
#include "FolbyEngine/FileActions/CopyMark.h"

#include "FolbyCore/Logging.h"
#include "FolbyEngine/FileActions/FileActions.h"
#include "FolbyEngine/FileActions/Internal.h"
#include "FolbyPlatform/FileMover.h"
#include "FolbyStore/ActionItem.h"

namespace folby::detail {

bool CopyMark::isValid() const
{
    // A slash would let the name leave the folder that isAt joins it to.
    return FileMover::isPartialName(partial) && !partial.contains(QLatin1Char('/'))
        && !identity.isEmpty();
}

QString CopyMark::encoded() const { return partial + QLatin1Char('\t') + identity; }

CopyMark CopyMark::decoded(QStringView text)
{
    // Splitting at the first tab leaves later ones in the identity: "a\tb\tc" gives "a" and
    // "b\tc".
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    if (tab < 0)
        return {};
    return { text.left(tab).toString(), text.mid(tab + 1).toString() };
}

CopyMark CopyMark::ofStamp(const std::optional<QString> &stamp)
{
    if (!stamp)
        return {};
    QStringView text(*stamp);
    // The placeholder prefix is optional, but the copying prefix must follow it.
    if (text.startsWith(ActionItem::placeholderPrefix()))
        text = text.mid(ActionItem::placeholderPrefix().size());
    if (!text.startsWith(ActionItem::copyingPrefix()))
        return {};
    return decoded(text.mid(ActionItem::copyingPrefix().size()));
}

bool CopyMark::isAt(const QString &path) const
{
    if (!isValid())
        return false;
    const QString folder = parentOf(path);
    // A partial still beside the path means no match; emptying a root folder avoids "//name".
    if (FileMover::exists(
            (folder == QLatin1String("/") ? QString() : folder) + QLatin1Char('/') + partial))
        return false;
    return FileMover::isSameItem(identity, FileMover::identity(path));
}

bool dropPlacedCopy(const QString &copy, const CopyMark &mark, const QString &original)
{
    return mark.isAt(copy) && removeCopyTree(copy, original, "unrecorded");
}

bool removeCopyTree(const QString &copy, const QString &original, const char *what)
{
    // Exceptions become a logged false, so callers must check the result.
    try {
        FileMover::removeTree(copy);
    } catch (...) {
        qCWarning(lcActions).nospace()
            << "recovery: the " << what << " copy at " << copy << " of " << original
            << " could not be removed: " << FileActions::failureText(std::current_exception());
        return false;
    }
    qCInfo(lcActions).nospace() << "recovery: removed the " << what << " copy at " << copy << " of "
                                << original;
    return true;
}

} // namespace folby::detail
