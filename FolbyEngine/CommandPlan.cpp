/*
 * Adds up a plan's file sizes, stopping at the end of the qint64 range that the next addition
 * would pass.
 */
#include "FolbyEngine/CommandPlan.h"

#include <limits>

namespace folby {

qint64 CommandPlan::bytes() const
{
    qint64 total = 0;
    for (const FileItem &file : files) {
        if (__builtin_add_overflow(total, file.size, &total))
            return file.size < 0 ? std::numeric_limits<qint64>::min()
                                 : std::numeric_limits<qint64>::max();
    }
    return total;
}

} // namespace folby
