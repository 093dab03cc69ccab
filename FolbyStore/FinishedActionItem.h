#pragma once

#include "FolbyStore/ActionItem.h"

#include <QString>

#include <optional>

namespace folby {

// An item whose file was changed on disk, as it is written "done" together with
// others: the item, the path where the file now lies and what identifies it there.
struct FinishedActionItem
{
    qint64 id = 0;
    QString resultPath;
    std::optional<QString> stamp;
    // Used by FolbyDatabase::settleItems(): the status to write and its text; an
    // empty result path is written as none.
    ActionItem::Status status = ActionItem::Status::done;
    std::optional<QString> error;

    friend bool operator==(const FinishedActionItem &, const FinishedActionItem &) = default;
};

} // namespace folby
