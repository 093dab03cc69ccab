/*
 * Paints one file's tile and turns a left click on it into a callback. Each paint asks the shared
 * cache for the picture and registers the widget there, so an arriving thumbnail triggers the
 * repaint that shows it, and nothing is kept here.
 */
#include "FolbyUI/Thumbnails/FileThumb.h"

#include "FolbyCore/FileKind.h"
#include "FolbyCore/PathText.h"
#include "FolbyUI/Theme/Symbols.h"
#include "FolbyUI/Theme/Theme.h"
#include "FolbyUI/Thumbnails/ThumbnailCache.h"
#include "FolbyUI/Thumbnails/ThumbnailView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace folby {

FileThumb::FileThumb(const FileItem &item, QSize size, qreal radius, QWidget *parent)
    : QWidget(parent)
    , m_item(item)
    , m_radius(radius)
{
    setFixedSize(size);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(item.displayName());
}

void FileThumb::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-point inset keeps the hairline, one unit wide and centred on the path, inside the
    // widget instead of cutting off its outer half.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(r, m_radius, m_radius);
    p.fillPath(shape, Theme::color(Theme::fill, this));
    const qreal points = std::max(r.width(), r.height());
    const QPixmap picture = ThumbnailCache::shared().request(m_item, points, this);
    if (!picture.isNull()) {
        // The clip has to end before the hairline is drawn, or the half outside the shape would be
        // lost.
        p.save();
        p.setClipPath(shape);
        ThumbnailView::paint(p, r, picture, m_item, points, ThumbnailView::ContentMode::fill);
        p.restore();
    } else {
        const std::optional<FileKind> kind = m_item.kind();
        const QString symbol = kind ? kind->symbol() : QStringLiteral("doc");
        const qreal side = qMin(r.width(), r.height()) * 0.42;
        Symbols::paint(p, QRectF(r.center().x() - side / 2, r.center().y() - side / 2, side, side),
            symbol, Theme::color(Theme::textTertiary, this));
    }
    p.setPen(QPen(Theme::color(Theme::hairline, this), 1));
    p.drawPath(shape);
}

void FileThumb::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing outside the tile cancels the click, and an unset callback is skipped.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())
        && onClick)
        onClick();
    QWidget::mouseReleaseEvent(event);
}

} // namespace folby
