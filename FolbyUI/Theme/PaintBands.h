#pragma once

#include <QRectF>

#include <functional>

class QBrush;
class QPainter;

namespace folby {

// A translucent fill or an antialiased edge is blended in runs, one or a few a row; the
// toolkit hands a blend of more than about a hundred runs to its thread pool and the paint
// waits for it, which on a busy machine is a wait for a processor each time. What a paint
// draws tall on every key or step is drawn in bands of fewer rows instead: the same pixels,
// each blended once.

// Calls `draw` once for each band of `area`, 8 rows high (a band of a one-pixel edge's
// outline stays under the pool's threshold even where it rounds a corner), with the
// painter's clip narrowed to the band (the clip kept as it was after); once, unclipped,
// under a scale or a rotation.
void paintInBands(
    QPainter &painter, const QRectF &area, const std::function<void(QPainter &)> &draw);

// Fills `area` with `brush`, without antialiasing, in bands of 64 rows (one run a row).
void fillInBands(QPainter &painter, const QRectF &area, const QBrush &brush);

} // namespace folby
