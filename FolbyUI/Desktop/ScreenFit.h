#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

namespace folby {

// Where a window goes so that it lies wholly on a screen's free area, the window
// manager's frame included. A size asked for is a wish: on a smaller screen the window
// takes the free area, and never less than its minimum (then it starts at the area's
// top left). Pure.
class ScreenFit
{
public:
    ScreenFit() = delete;

    // The window's own geometry (without its frame) made to fit `area`.
    static QRect fitted(
        const QRect &geometry, const QMargins &frame, const QSize &minimum, const QRect &area);
};

} // namespace folby
