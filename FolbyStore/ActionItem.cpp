/*
 * Decodes a row into an ActionItem, maps each Status to its text and back, and derives an item's
 * name from its original path.
 */
#include "FolbyStore/ActionItem.h"

#include "FolbyCore/RowReader.h"

namespace folby {

namespace {

// statusFromRawValue() searches this list, so a status missing here could be written as text but
// not read back; decode() would turn it into failed.
constexpr ActionItem::Status kStatuses[] = {
    ActionItem::Status::pending,
    ActionItem::Status::done,
    ActionItem::Status::failed,
    ActionItem::Status::restored,
    ActionItem::Status::gone,
    ActionItem::Status::skipped,
};

} // namespace

QString ActionItem::name() const
{
    QStringView path(originalPath);
    // Trailing slashes would leave an empty name: "/a/b//" is cut to "/a/b" and gives "b". The
    // size check keeps the root "/" whole.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0 || path.size() == 1)
        return path.toString();
    return path.mid(slash + 1).toString();
}

QString ActionItem::rawValue(Status status)
{
    switch (status) {
    case Status::pending:
        return QStringLiteral("pending");
    case Status::done:
        return QStringLiteral("done");
    case Status::failed:
        return QStringLiteral("failed");
    case Status::restored:
        return QStringLiteral("restored");
    case Status::gone:
        return QStringLiteral("gone");
    case Status::skipped:
        return QStringLiteral("skipped");
    }
    // Reached only by a value outside the enumeration, such as a cast integer.
    return QStringLiteral("failed");
}

std::optional<ActionItem::Status> ActionItem::statusFromRawValue(QStringView text)
{
    for (Status status : kStatuses) {
        if (text == rawValue(status))
            return status;
    }
    return std::nullopt;
}

ActionItem ActionItem::decode(const RowReader &row)
{
    using namespace Qt::StringLiterals;
    ActionItem item;
    item.id = row.requiredInt64("id"_L1);
    item.batchID = row.requiredInt64("batch_id"_L1);
    item.action = row.requiredText("action"_L1);
    item.originalPath = row.requiredText("original_path"_L1);
    item.resultPath = row.optionalText("result_path"_L1);
    item.bytes = row.requiredInt64("bytes"_L1);
    // Unknown status text reads as failed, so one odd row doesn't stop the decoding.
    item.status = statusFromRawValue(row.requiredText("status"_L1)).value_or(Status::failed);
    item.error = row.optionalText("error"_L1);
    item.reversible = row.requiredInt64("reversible"_L1) != 0;
    item.stamp = row.optionalText("stamp"_L1);
    item.undoPath = row.optionalText("undo_path"_L1);
    return item;
}

size_t qHash(const ActionItem &item, size_t seed) noexcept
{
    // An absent stamp or undo path hashes like an empty one, which at worst makes two different
    // items share a hash.
    return qHashMulti(seed, item.id, item.batchID, item.action, item.originalPath,
        item.resultPath.value_or(QString()), item.resultPath.has_value(), item.bytes,
        int(item.status), item.error.value_or(QString()), item.error.has_value(), item.reversible,
        item.stamp.value_or(QString()), item.undoPath.value_or(QString()));
}

} // namespace folby
