#pragma once

#include <QPixmap>
#include <QSizeF>
#include <QString>

#include <functional>

class QPainter;

namespace folby {

// A picture drawn once and then copied: `paint` draws on a transparent layer of `size`
// (device-independent pixels) at the device pixel ratio `dpr`, antialiased, and the
// layer is kept in QPixmapCache under `key` with its size and ratio. The key names what
// `paint` draws (its shape, colours and widths); the same key, size and ratio give the
// layer drawn the first time. GUI thread only, as QPixmapCache is.
QPixmap cachedLayer(
    const QString &key, QSizeF size, qreal dpr, const std::function<void(QPainter &)> &paint);

// Draws what `paint` draws of `area` and up to `margin` points around it (a shadow) from a
// layer kept under `key` (see cachedLayer()): `paint` is given the area placed on the layer.
// Only where the layer lands on whole device pixels unscaled, the painter opaque and blending
// over what lies below, on the GUI thread; false otherwise, having drawn nothing, and the
// caller draws in place. (A layer's translucent pixels, blended once over what lies below,
// may differ from those drawn in place by a few levels of 255.) A layer of more than
// `maxLayerBytes` is not kept.
bool drawCachedLayer(QPainter &painter, const QRectF &area, int margin, const QString &key,
    const std::function<void(QPainter &, const QRectF &)> &paint);
constexpr qint64 maxLayerBytes = 2 * 1024 * 1024;

} // namespace folby
