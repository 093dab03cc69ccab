#pragma once

#include "FolbyCore/FileItem.h"

class QPainter;
class QRectF;
class QWidget;

namespace folby {

// The picture of a file where the screens show one: the neutral fill with the file's
// category symbol in the category's colour, clipped to a rounded rectangle.
namespace FilePicture {
void paint(QPainter &painter, const QRectF &rect, const FileItem &file, qreal radius,
    const QWidget *themeSource);
}

} // namespace folby
