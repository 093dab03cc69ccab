#pragma once

#include <QString>

namespace folby {

// Where a file lies and what reading it takes: its path, its extension (lower-cased,
// empty when the name has none) and its size.
struct FilePlace
{
    QString path;
    QString ext;
    qint64 size = 0;
    friend bool operator==(const FilePlace &, const FilePlace &) = default;
};

} // namespace folby
