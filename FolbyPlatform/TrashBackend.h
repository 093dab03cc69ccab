#pragma once

#include <QString>

namespace folby {

// Where trashed files go.
class TrashBackend
{
public:
    virtual ~TrashBackend() = default;

    // Moves the file or folder at `path` into the trash and returns the path where
    // it now lies. Throws folby::Error (FsError for file-system failures) when the
    // item could not be trashed; the item is then left where it was.
    virtual QString trash(const QString &path) = 0;
};

} // namespace folby
