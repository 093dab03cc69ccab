/*
 * Draws a file's picture into a rounded rectangle with the caller's painter. The short paint()
 * gets the pixmap through picture() and passes it to the long one, which does all the drawing. A
 * caller that needs the pixmap beforehand, for a cache key for instance, can take the two steps
 * itself.
 */
#include "FolbyUI/Thumbnails/FilePicture.h"

#include "FolbyUI/Theme/Symbols.h"
#include "FolbyUI/Theme/Theme.h"
#include "FolbyUI/Thumbnails/ThumbnailCache.h"
#include "FolbyUI/Thumbnails/ThumbnailView.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace folby::FilePicture {

QPixmap picture(const QRectF &rect, const FileItem &file, QWidget *view)
{
    // The longer side sets the size asked for: a 40 × 60 rectangle asks for 60 points.
    return ThumbnailCache::shared().request(file, std::max(rect.width(), rect.height()), view);
}

void paint(QPainter &painter, const QRectF &rect, const FileItem &file, qreal radius, QWidget *view)
{
    paint(painter, rect, file, picture(rect, file, view), radius, view);
}

void paint(QPainter &painter, const QRectF &rect, const FileItem &file, const QPixmap &picture,
    qreal radius, QWidget *view)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(rect, radius, radius);
    painter.fillPath(shape, Theme::color(Theme::fill, view));
    const qreal points = std::max(rect.width(), rect.height());
    if (!picture.isNull()) {
        // Intersecting keeps a clip the caller has already set.
        painter.setClipPath(shape, Qt::IntersectClip);
        ThumbnailView::paint(
            painter, rect, picture, file, points, ThumbnailView::ContentMode::fill);
    } else {
        const ThemeColor tint = Theme::categoryColor(file.category);
        painter.fillPath(shape, Theme::color(tint.withOpacity(0.10), view));
        // Sized by the shorter side: 100 × 50 gives a symbol of 21 points.
        const qreal side = std::min(rect.width(), rect.height()) * 0.42;
        Symbols::paint(painter,
            QRectF(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side),
            file.category.symbol(), Theme::color(tint, view));
    }
    painter.restore();
}

} // namespace folby::FilePicture
