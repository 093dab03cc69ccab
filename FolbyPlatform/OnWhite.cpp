/*
 * Paints an image with an alpha channel over an opaque white canvas; other images return without a
 * repaint.
 */
#include "FolbyPlatform/OnWhite.h"

#include <QPainter>

namespace folby {

QImage onWhite(const QImage &image)
{
    if (!image.hasAlphaChannel())
        return image;
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    painter.end();
    return flat;
}

} // namespace folby
