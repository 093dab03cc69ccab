/*
 * Keeps costly painting as pixmaps and copies them. drawCachedLayer() first checks that a copy can
 * land exactly on device pixels, then has cachedLayer() find or paint the layer and draws it
 * shifted by the margin.
 */
#include "FolbyUI/Theme/CachedLayer.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QThread>

#include <cmath>

namespace folby {

QPixmap cachedLayer(
    const QString &key, QSizeF size, qreal dpr, const std::function<void(QPainter &)> &paint)
{
    // A 20 × 10 layer at ratio 2 under "k" is kept as "k:20x10@2".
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
        // The block ends the painter before the image is moved into the pixmap.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        paint(p);
    }
    layer = QPixmap::fromImage(std::move(image));
    QPixmapCache::insert(fullKey, layer);
    return layer;
}

namespace {

bool isWhole(qreal v) { return std::abs(v - std::round(v)) < 1e-6; }

} // namespace

bool drawCachedLayer(QPainter &painter, const QRectF &area, int margin, const QString &key,
    const std::function<void(QPainter &, const QRectF &)> &paint)
{
    // A translucent painter would blend the layer's parts with each other differently
    // from parts drawn one over another in place.
    const QPaintDevice *device = painter.device();
    if (!device || painter.transform().type() > QTransform::TxTranslate || painter.opacity() < 1.0
        || painter.compositionMode() != QPainter::CompositionMode_SourceOver
        || !QCoreApplication::instance()
        || QThread::currentThread() != QCoreApplication::instance()->thread())
        return false;
    const qreal dpr = device->devicePixelRatioF();
    // Position in device pixels: at ratio 2 a left edge of 10.5 gives 21 and passes, 10.25 gives
    // 20.5 and is refused.
    const QPointF at = painter.transform().map(area.topLeft()) * dpr;
    if (!isWhole(dpr) || !isWhole(at.x()) || !isWhole(at.y()) || !isWhole(area.width())
        || !isWhole(area.height()))
        return false;
    const QSizeF size = area.size() + QSizeF(2 * margin, 2 * margin);
    // At four bytes a pixel the limit is 524288 pixels: 724 × 724 passes, 725 × 725 does not.
    if (qint64(size.width() * dpr) * qint64(size.height() * dpr) * 4 > maxLayerBytes)
        return false;
    const QPixmap layer = cachedLayer(key, size, dpr,
        [&](QPainter &p) { paint(p, QRectF(QPointF(margin, margin), area.size())); });
    if (layer.isNull())
        return false;
    painter.drawPixmap(area.topLeft() - QPointF(margin, margin), layer);
    return true;
}

} // namespace folby
