/*
 * Bounds a window's size by the free area less the frame, then slides the framed rectangle inside.
 */
#include "FolbyUI/Desktop/ScreenFit.h"

#include <QtGlobal>

namespace folby {

QRect ScreenFit::fitted(
    const QRect &geometry, const QMargins &frame, const QSize &minimum, const QRect &area)
{
    const QSize room = area.size().shrunkBy(frame);
    const QSize size = geometry.size().boundedTo(room).expandedTo(minimum);
    QRect outer(geometry.topLeft() - QPoint(frame.left(), frame.top()), size.grownBy(frame));
    // right() is left + width - 1, hence the + 1: in an area from 0, 1920 wide, an 800 wide window
    // at 1500 moves to 1120. qMax() pins a wider one to the left edge.
    outer.moveLeft(
        qBound(area.left(), outer.left(), qMax(area.left(), area.right() + 1 - outer.width())));
    outer.moveTop(
        qBound(area.top(), outer.top(), qMax(area.top(), area.bottom() + 1 - outer.height())));
    return QRect(outer.topLeft() + QPoint(frame.left(), frame.top()), size);
}

} // namespace folby
