#pragma once

#include <QList>

namespace folby {

// The ids of a batch just begun and of its items, in the order they were given.
struct BegunBatch
{
    qint64 batch = 0;
    QList<qint64> items;

    friend bool operator==(const BegunBatch &, const BegunBatch &) = default;
};

} // namespace folby
