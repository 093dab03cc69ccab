#pragma once

#include "FolbyStore/ActionBatch.h"
#include "FolbyStore/ActionItem.h"
#include "FolbyUI/Theme/ThemeColor.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <optional>

namespace folby {

// What a batch card of the History screen shows, decided from the batch and its items
// alone: the badge, the line of facts, the put-back pill, the header button, the key
// that says when an open card reads its items again, and each item's status control.
class BatchCardRules
{
public:
    BatchCardRules() = delete;

    struct Badge
    {
        QString symbol;
        ThemeColor color;
        friend bool operator==(const Badge &, const Badge &) = default;
    };

    // An item's trailing control: the Put Back button, or a pill with its symbol,
    // colour and tooltip (the item's error), or nothing at all.
    struct ItemControl
    {
        enum class Kind { putBackButton, pill, none };
        Kind kind = Kind::none;
        QString text;
        QString symbol;
        ThemeColor color;
        QString tooltip;
        friend bool operator==(const ItemControl &, const ItemControl &) = default;
    };

    static constexpr ThemeColor renameBlue = ThemeColor::pair(0x2F7CF6, 0x67A3FF);
    static constexpr ThemeColor failedOrange = ThemeColor::pair(0xFF9500, 0xFF9F0A);

    static Badge badge(const ActionBatch &batch);
    // The facts in order, separators included: the time, "·", the item count, then
    // "·" and the space it freed when there is any ("3 MB freed": a file's size is
    // another figure), then "·" and who started it unless it was the user ("by a
    // rule", else "automatic").
    static QStringList facts(const ActionBatch &batch,
        const QTimeZone &zone = QTimeZone::systemTimeZone(), const QLocale &locale = QLocale());
    // "Put back" once the batch is undone, "N put back" when some items came back.
    static std::optional<QString> pill(const ActionBatch &batch);
    // When some items never got where they were going (they failed, were skipped, or
    // the action was cut short): "N didn't move" ("N weren't renamed" for a rename);
    // the facts then also say how many did.
    static std::optional<QString> unmovedPill(const ActionBatch &batch);
    // "Put Back" for one item, "Put All Back" for several; none while no item is done.
    static std::optional<QString> putAllBackTitle(const ActionBatch &batch);
    // "true-0-12": open flag, restored count, done count.
    static QString itemLoadKey(bool open, const ActionBatch &batch);
    static ItemControl control(const ActionItem &item);
    // The folder of the original path with the home folder written "~".
    static QString folderText(const QString &originalPath, const QString &home);
};

} // namespace folby
