#pragma once

#include <QtGlobal>

namespace folby {

// A number of files and the bytes they hold.
struct FileTotals
{
    qint64 count = 0;
    qint64 bytes = 0;

    friend bool operator==(const FileTotals &, const FileTotals &) = default;
};

} // namespace folby
