#pragma once

#include "FolbyCore/FileItem.h"

class QPainter;
class QPixmap;
class QRectF;
class QWidget;

namespace folby {

// The picture of a file where the screens show one: its thumbnail from the shared
// cache, filling the rounded rectangle for photos and videos and fitted inside it for
// other kinds; until the thumbnail is in memory (or when the file has none), the
// neutral fill with the file's category symbol in the category's colour. Painting is
// what asks for the thumbnail, so only what is on screen is asked for; `view` is
// repainted when it arrives (and gives the colours).
namespace FilePicture {
void paint(
    QPainter &painter, const QRectF &rect, const FileItem &file, qreal radius, QWidget *view);
// The thumbnail paint() shows for the file at `rect`'s size (null until it is in memory),
// asked for as paint() asks.
QPixmap picture(const QRectF &rect, const FileItem &file, QWidget *view);
// paint() with the picture already asked for.
void paint(QPainter &painter, const QRectF &rect, const FileItem &file, const QPixmap &picture,
    qreal radius, QWidget *view);
}

} // namespace folby
