/*
 * Passes both picture requests unchanged to the one shared ThumbnailCache, so these objects hold
 * no state of their own.
 */
#include "FolbyUI/FileGrid/SharedCellThumbnails.h"

#include "FolbyUI/Thumbnails/ThumbnailCache.h"

namespace folby {

QImage SharedCellThumbnails::cached(const FileItem &file, int points)
{
    return ThumbnailCache::shared().cached(file, points);
}

QFuture<QImage> SharedCellThumbnails::thumbnail(const FileItem &file, int points)
{
    return ThumbnailCache::shared().thumbnail(file, points);
}

} // namespace folby
