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

} // namespace folby
