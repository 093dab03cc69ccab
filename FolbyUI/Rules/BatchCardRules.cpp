/*
 * Turns the kind, counts, source and undo time of a batch, and the status of one item, into texts,
 * symbols and colours. The functions are static and keep no state, so a card can call them in
 * whatever order it likes. Several of them test the undo time or a count first, and an empty
 * optional means that the element has nothing to show.
 */
#include "FolbyUI/Rules/BatchCardRules.h"

#include "FolbyCore/ByteFormat.h"
#include "FolbyCore/PathText.h"
#include "FolbyUI/Kit/Wording.h"
#include "FolbyUI/Theme/Theme.h"

namespace folby {

namespace {

const QString kDot = QStringLiteral("\u00B7");

} // namespace

BatchCardRules::Badge BatchCardRules::badge(const ActionBatch &batch)
{
    // The undo test comes first, so an undone rename gets the arrow and not the pencil.
    if (batch.undoneAt)
        return { QStringLiteral("arrow.uturn.backward"), Theme::textTertiary };
    if (batch.kind == QLatin1String("rename"))
        return { QStringLiteral("pencil"), renameBlue };
    return { QStringLiteral("trash"), Theme::danger };
}

QStringList BatchCardRules::facts(
    const ActionBatch &batch, const QTimeZone &zone, const QLocale &locale)
{
    QStringList out;
    // Each separator is a list entry of its own, added just before the fact it introduces, so the
    // list never ends in a dot.
    out << timeOfDay(batch.createdAt.toTimeZone(zone).time(), locale) << kDot
        << itemCountPhrase(batch.itemCount, locale);
    if (batch.bytes > 0)
        out << kDot << ByteFormat::shortString(batch.bytes) + QStringLiteral(" freed");
    if (batch.unmovedCount > 0) {
        // With 12 items and 2 unmoved this gives 10; the clamp keeps the figure at 0 if the
        // unmoved count exceeds the item count.
        const qint64 moved = std::max<qint64>(0, batch.itemCount - batch.unmovedCount);
        out << kDot
            << locale.toString(moved)
                + (batch.kind == QLatin1String("rename") ? QStringLiteral(" renamed")
                                                         : QStringLiteral(" moved"));
    }
    if (batch.source != QLatin1String("you")) {
        out << kDot
            << (batch.source == QLatin1String("rule") ? QStringLiteral("by a rule")
                                                      : QStringLiteral("automatic"));
    }
    return out;
}

std::optional<QString> BatchCardRules::pill(const ActionBatch &batch)
{
    // An undone batch reads "Put back" whatever its restored count is.
    if (batch.undoneAt)
        return QStringLiteral("Put back");
    if (batch.restoredCount > 0)
        return QString::number(batch.restoredCount) + QStringLiteral(" put back");
    return std::nullopt;
}

std::optional<QString> BatchCardRules::unmovedPill(const ActionBatch &batch)
{
    if (batch.unmovedCount < 1)
        return std::nullopt;
    return QLocale().toString(batch.unmovedCount)
        + (batch.kind == QLatin1String("rename") ? QStringLiteral(" weren't renamed")
                                                 : QStringLiteral(" didn't move"));
}

std::optional<QString> BatchCardRules::putAllBackTitle(const ActionBatch &batch)
{
    if (batch.doneCount < 1)
        return std::nullopt;
    // The wording follows the size of the batch, not what is left: 5 items with 1 still done reads
    // "Put All Back".
    return batch.itemCount == 1 ? QStringLiteral("Put Back") : QStringLiteral("Put All Back");
}

QString BatchCardRules::itemLoadKey(bool open, const ActionBatch &batch)
{
    // A change in the open flag or in either count gives a new key: counts going from 0 and 12 to
    // 1 and 11 turn "true-0-12" into "true-1-11". The dashes keep 1 and 12 apart from 11 and 2.
    return (open ? QStringLiteral("true") : QStringLiteral("false")) + u'-'
        + QString::number(batch.restoredCount) + u'-' + QString::number(batch.doneCount);
}

BatchCardRules::ItemControl BatchCardRules::control(const ActionItem &item)
{
    using Kind = ItemControl::Kind;
    const QString error = item.error.value_or(QString());
    switch (item.status) {
    case ActionItem::Status::done:
        // An action that cannot be undone offers no button that would fail.
        if (!item.reversible)
            return {};
        return { Kind::putBackButton, QStringLiteral("Put Back"), {}, {}, {} };
    case ActionItem::Status::restored:
        return { Kind::pill, QStringLiteral("Put back"), QStringLiteral("checkmark"), Theme::accent,
            {} };
    case ActionItem::Status::gone:
        return { Kind::pill, QStringLiteral("Trash emptied"), {}, Theme::textTertiary, {} };
    case ActionItem::Status::failed:
        return { Kind::pill, QStringLiteral("Didn't move"), {}, failedOrange, error };
    case ActionItem::Status::skipped:
        return { Kind::pill, QStringLiteral("Skipped"), {}, Theme::textTertiary, error };
    case ActionItem::Status::pending:
        return { Kind::pill, QStringLiteral("Pending"), {}, Theme::textTertiary, error };
    }
    // A default ItemControl has Kind::none, so a status that matches no case shows nothing.
    return {};
}

QString BatchCardRules::folderText(const QString &originalPath, const QString &home)
{
    const QString folder = PathText::deletingLastComponent(originalPath);
    if (!home.isEmpty() && home != QLatin1String("/")) {
        if (folder == home)
            return QStringLiteral("~");
        // The added slash keeps a sibling out: with home "/home/me", "/home/me2/a" stays whole,
        // while "/home/me/Docs" becomes "~/Docs", its slash coming from the remainder.
        if (folder.startsWith(home + u'/'))
            return u'~' + folder.mid(home.size());
    }
    return folder;
}

} // namespace folby
