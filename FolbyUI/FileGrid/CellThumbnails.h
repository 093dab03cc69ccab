#pragma once

#include "FolbyCore/FileItem.h"

#include <QFuture>
#include <QImage>

namespace folby {

// Where grid cells get their pictures: a synchronous look into the memory cache, and
// an asynchronous request that resolves on the GUI thread's terms (a null image: no
// picture can be made).
class CellThumbnails
{
public:
    virtual ~CellThumbnails() = default;
    virtual QImage cached(const FileItem &file, int points) = 0;
    virtual QFuture<QImage> thumbnail(const FileItem &file, int points) = 0;
};

} // namespace folby
