#pragma once

#include "FolbyUI/FileGrid/CellThumbnails.h"

namespace folby {

// Cell pictures from the application's shared thumbnail cache.
class SharedCellThumbnails : public CellThumbnails
{
public:
    QImage cached(const FileItem &file, int points) override;
    QFuture<QImage> thumbnail(const FileItem &file, int points) override;
};

} // namespace folby
