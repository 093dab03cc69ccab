#include "FolbyUI/FileGrid/SharedCellThumbnails.h"

#if __has_include("FolbyUI/Thumbnails/ThumbnailCache.h")
#include "FolbyUI/Thumbnails/ThumbnailCache.h"
#define FOLBY_GRID_HAS_THUMBNAIL_CACHE 1
#endif

namespace folby {

#ifdef FOLBY_GRID_HAS_THUMBNAIL_CACHE

bool SharedCellThumbnails::available() { return true; }

QImage SharedCellThumbnails::cached(const FileItem &file, int points)
{
    return ThumbnailCache::shared().cached(file, points);
}

QFuture<QImage> SharedCellThumbnails::thumbnail(const FileItem &file, int points)
{
    return ThumbnailCache::shared().thumbnail(file, points);
}

#else

bool SharedCellThumbnails::available() { return false; }

QImage SharedCellThumbnails::cached(const FileItem &, int) { return {}; }

QFuture<QImage> SharedCellThumbnails::thumbnail(const FileItem &, int)
{
    return QtFuture::makeReadyFuture(QImage());
}

#endif

} // namespace folby
