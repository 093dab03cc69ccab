#pragma once

#include <QImage>

namespace folby {

// The image laid on white paper when it has an alpha channel, so its transparent areas
// read, print and show as white (RGB32); else the image itself.
QImage onWhite(const QImage &image);

} // namespace folby
