/*
 * Shows one file's picture, with its type icon standing in while there is none. A new item or a
 * show event leads to load(), which takes the picture from the shared cache's memory or waits for
 * its future, then stores it in m_image and asks for a repaint. The cache key remembered in
 * m_loaded keeps the same lookup from being started twice, and a generation counter discards
 * answers meant for an earlier item. Painting goes through the static paint(), which other
 * painters can call as well.
 */
#include "FolbyUI/Thumbnails/ThumbnailView.h"

#include "FolbyUI/Kit/FutureResult.h"
#include "FolbyUI/Kit/Motion.h"
#include "FolbyUI/Thumbnails/FileIcon.h"
#include "FolbyUI/Thumbnails/ThumbnailCache.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVariantAnimation>

namespace folby {

ThumbnailView::ThumbnailView(QWidget *parent)
    : QWidget(parent)
{
    // Clicks and hover go to the widget beneath, so the thumbnail can lie inside a clickable cell.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

ThumbnailView::ThumbnailView(const FileItem &item, qreal points, ContentMode mode, QWidget *parent)
    : ThumbnailView(parent)
{
    setItem(item, points, mode);
}

// Uses the cache's own key, so a new size in the same pixel bucket counts as already loaded, while
// a changed modification time counts as new.
QString ThumbnailView::identity() const
{
    return ThumbnailCache::key(m_item, ThumbnailCache::bucket(m_points));
}

void ThumbnailView::setItem(const FileItem &item, qreal points, ContentMode mode)
{
    m_item = item;
    m_points = points;
    m_mode = mode;
    // A hidden view starts no lookup; showEvent() makes up for it.
    if (isVisible())
        load();
    // Needed even when load() finds the same key, because the mode or size may have changed how
    // the picture is drawn.
    update();
}

void ThumbnailView::setCornerRadius(qreal radius)
{
    m_radius = radius;
    update();
}

QSize ThumbnailView::sizeHint() const
{
    const int side = int(m_points);
    return { side, side };
}

void ThumbnailView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    load();
}

void ThumbnailView::load()
{
    const QString id = identity();
    if (id == m_loaded)
        return;
    // Set before the answer is known, so showing the view again during the lookup does not ask
    // twice.
    m_loaded = id;
    // Raised for a memory hit too, so a slower answer for the previous item can't replace the
    // picture set below.
    const quint64 generation = ++m_generation;
    ThumbnailCache &cache = ThumbnailCache::shared();
    const QPixmap hit = cache.cachedPixmap(m_item, m_points);
    if (!hit.isNull()) {
        m_image = hit;
        m_opacity = 1.0;
        update();
        return;
    }
    QPointer<ThumbnailView> self(this);
    onResult(this, cache.thumbnail(m_item, m_points), [self, generation](const QImage &image) {
        if (!self || generation != self->m_generation)
            return; // replaced or gone: the cache keeps the picture
        if (image.isNull()) {
            self->m_loaded.clear(); // a later appearance tries again
            return;
        }
        self->m_image = QPixmap::fromImage(image);
        if (reduceMotion()) {
            self->m_opacity = 1.0;
        } else {
            // One animation is made on first need and reused. It is the view's child, so the raw
            // pointer its handler captures does not outlive the view.
            if (!self->m_fade) {
                self->m_fade = new QVariantAnimation(self);
                self->m_fade->setDuration(160);
                self->m_fade->setEasingCurve(QEasingCurve::OutCubic);
                connect(self->m_fade, &QVariantAnimation::valueChanged, self,
                    [v = self.data()](const QVariant &value) {
                        v->m_opacity = value.toReal();
                        v->update();
                    });
            }
            // A picture arriving during an earlier fade starts again from fully transparent.
            self->m_fade->stop();
            self->m_fade->setStartValue(0.0);
            self->m_fade->setEndValue(1.0);
            self->m_opacity = 0.0;
            self->m_fade->start();
        }
        self->update();
    });
}

void ThumbnailView::paint(QPainter &painter, const QRectF &rect, const QPixmap &image,
    const FileItem &item, qreal points, ContentMode mode, qreal opacity)
{
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!image.isNull()) {
        const bool picture
            = item.category == FileCategory::images || item.category == FileCategory::videos;
        const bool fill = picture && mode == ContentMode::fill;
        // In logical pixels, so a high-density pixmap is measured in the same units as `rect`.
        QSizeF size = QSizeF(image.size()) / image.devicePixelRatio();
        // A 200×100 picture in a 64×64 rect becomes 128×64 when filling, with 32 cut off at each
        // side, and 64×32 when fitting.
        size.scale(rect.size(), fill ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
        QRectF target(QPointF(), size);
        target.moveCenter(rect.center());
        // Intersecting keeps a clip the caller has set, such as the rounded corners from
        // paintEvent().
        painter.setClipRect(rect, Qt::IntersectClip);
        painter.setOpacity(painter.opacity() * opacity);
        painter.drawPixmap(target, image, QRectF(image.rect()));
    } else {
        const qreal inset = points * 0.18;
        QRectF area = rect.adjusted(inset, inset, -inset, -inset);
        // The inset follows `points`, not the rect: at 64 points it is 11.52 a side, which leaves
        // nothing of a 16-pixel rect. The icon then takes the whole rect.
        if (area.width() < 4 || area.height() < 4)
            area = rect;
        const qreal side = std::min(area.width(), area.height());
        QRectF square(QPointF(), QSizeF(side, side));
        square.moveCenter(area.center());
        painter.setOpacity(painter.opacity() * 0.9);
        // The icon is requested for the target's pixel density so that it stays sharp; a painter
        // without a device counts as 1.
        const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        const QPixmap icon = FileIcon::of(item).pixmap(QSize(int(side), int(side)), dpr);
        QSizeF iconSize = QSizeF(icon.size()) / icon.devicePixelRatio();
        iconSize.scale(square.size(), Qt::KeepAspectRatio);
        QRectF target(QPointF(), iconSize);
        target.moveCenter(square.center());
        painter.drawPixmap(target, icon, QRectF(icon.rect()));
    }
    painter.restore();
}

void ThumbnailView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = rect();
    if (m_radius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(frame, m_radius, m_radius);
        painter.setClipPath(clip);
    }
    if (!m_image.isNull() && m_opacity < 1.0)
        paint(painter, frame, QPixmap(), m_item, m_points, m_mode, 1.0 - m_opacity);
    paint(painter, frame, m_image, m_item, m_points, m_mode, m_opacity);
}

} // namespace folby
