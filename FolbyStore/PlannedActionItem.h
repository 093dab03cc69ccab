#pragma once

#include <QString>

namespace folby {

// A file about to be acted on, as a batch is begun: the action, the file's path and
// the bytes the item accounts for.
struct PlannedActionItem
{
    QString action;
    QString path;
    qint64 bytes = 0;

    friend bool operator==(const PlannedActionItem &, const PlannedActionItem &) = default;
};

} // namespace folby
