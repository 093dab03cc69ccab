/*
 * Splits tall painting into low strips, either by repeating a caller's drawing under a clip or by
 * filling plain rects.
 */
#include "FolbyUI/Theme/PaintBands.h"

#include <QBrush>
#include <QPainter>

#include <algorithm>

namespace folby {

void paintInBands(
    QPainter &painter, const QRectF &area, const std::function<void(QPainter &)> &draw)
{
    constexpr qreal rows = 8;
    // A clip under a scale or rotation is a path: no band is cheaper than the whole.
    if (painter.transform().type() > QTransform::TxTranslate) {
        draw(painter);
        return;
    }
    for (qreal y = area.top(); y < area.bottom(); y += rows) {
        painter.save();
        // The last band is cut to what is left: 20 rows give 8, 8 and 4.
        painter.setClipRect(QRectF(area.left(), y, area.width(), std::min(rows, area.bottom() - y)),
            Qt::IntersectClip);
        draw(painter);
        painter.restore();
    }
}

void fillInBands(QPainter &painter, const QRectF &area, const QBrush &brush)
{
    constexpr qreal rows = 64;
    const bool antialiased = painter.testRenderHint(QPainter::Antialiasing);
    // With antialiasing, a band edge between two pixels would be blended by both neighbours and
    // show as a seam. The caller's hint is put back at the end.
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (qreal y = area.top(); y < area.bottom(); y += rows)
        painter.fillRect(
            QRectF(area.left(), y, area.width(), std::min(rows, area.bottom() - y)), brush);
    painter.setRenderHint(QPainter::Antialiasing, antialiased);
}

} // namespace folby
