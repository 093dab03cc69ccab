#include "FolbyUI/Theme/CachedLayer.h"

#include <QImage>
#include <QPainter>
#include <QPixmapCache>

namespace folby {

QPixmap cachedLayer(
    const QString &key, QSizeF size, qreal dpr, const std::function<void(QPainter &)> &paint)
{
    const QString fullKey
        = key + QStringLiteral(":%1x%2@%3").arg(size.width()).arg(size.height()).arg(dpr);
    QPixmap layer;
    if (QPixmapCache::find(fullKey, &layer))
        return layer;
    QImage image((size * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return layer;
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        paint(p);
    }
    layer = QPixmap::fromImage(std::move(image));
    QPixmapCache::insert(fullKey, layer);
    return layer;
}

} // namespace folby
