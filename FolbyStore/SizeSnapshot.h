#pragma once

#include "FolbyCore/FileCategory.h"

#include <QString>

namespace folby {

// The total size of one category's files on one day ("yyyy-MM-dd", local day).
struct SizeSnapshot
{
    QString day;
    FileCategory category;
    qint64 bytes = 0;

    friend bool operator==(const SizeSnapshot &a, const SizeSnapshot &b)
    {
        return a.day == b.day && a.category == b.category && a.bytes == b.bytes;
    }
};

} // namespace folby
