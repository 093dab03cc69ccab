/*
 * Shows a file's thumbnail and turns mouse and key input into a click or a file drag. Painting
 * asks ThumbnailCache for the picture, gathers everything the drawing depends on into a Look, and
 * redraws the stored pixmap only when that Look has changed. A press starts a gesture that ends
 * either as a drag, once the pointer has moved far enough, or as clicked() on release.
 */
#include "FolbyUI/Inspector/InspectorPreview.h"

#include "FolbyUI/Model/SharedFileActions.h"
#include "FolbyUI/Rules/InspectorFacts.h"
#include "FolbyUI/Theme/PaintBands.h"
#include "FolbyUI/Theme/Symbols.h"
#include "FolbyUI/Theme/Theme.h"
#include "FolbyUI/Thumbnails/ThumbnailCache.h"

#include <QApplication>
#include <QDrag>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace folby {

InspectorPreview::InspectorPreview(const FileItem &item, QWidget *parent)
    : QWidget(parent)
    , m_item(item)
{
    setObjectName(QStringLiteral("inspectorPreview"));
    setAccessibleName(QStringLiteral("Preview of ") + item.displayName());
    setToolTip(QStringLiteral("Click to Quick Look, or drag to another app"));
    setFixedHeight(previewHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void InspectorPreview::setItem(const FileItem &item)
{
    // An equal record changes nothing that is drawn or announced, so the repaint is spared.
    if (item == m_item)
        return;
    m_item = item;
    setAccessibleName(QStringLiteral("Preview of ") + item.displayName());
    update();
}

bool InspectorPreview::hasImage() const
{
    // Must use the same points value as the request in paintEvent(), or it would ask about a
    // different thumbnail.
    return !ThumbnailCache::shared().cached(m_item, points).isNull();
}

void InspectorPreview::paintEvent(QPaintEvent *)
{
    // Put together once for each picture, size and look, then only copied: the pane is
    // painted again for every file the selection steps through, and the rounded clip
    // and the scaling of the picture are the most of its cost.
    const QPixmap cached = ThumbnailCache::shared().request(m_item, points, this);
    Look look;
    // A null pixmap has cache key 0, so the arrival of a thumbnail changes the Look and replaces
    // the symbol.
    look.picture = cached.cacheKey();
    // Symbol and colour stay empty while a picture is shown, so a change of category alone does
    // not force a new composition. Anything new that the drawing uses must go into Look too, or a
    // stale pixmap would stay on screen.
    look.symbol = cached.isNull() ? InspectorFacts::kindSymbol(m_item) : QString();
    look.symbolColor
        = cached.isNull() ? Theme::color(Theme::categoryColor(m_item.category), this).rgba() : 0;
    look.fill = Theme::color(Theme::fill, this).rgba();
    look.edge = Theme::color(hasFocus() ? Theme::accent : Theme::hairline, this).rgba();
    look.size = size();
    look.dpr = devicePixelRatioF();
    if (m_composed.isNull() || !(look == m_look)) {
        // Allocated in device pixels: 240 x 180 at a ratio of 2 makes 480 x 360. Setting the ratio
        // on the pixmap keeps the drawing below in widget coordinates.
        QPixmap composed(look.size * look.dpr);
        composed.setDevicePixelRatio(look.dpr);
        composed.fill(Qt::transparent);
        QPainter p(&composed);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The half-pixel inset centres the 1-wide edge on pixel centres and keeps it inside the
        // widget.
        const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(frame, 14, 14);
        p.fillPath(shape, QColor::fromRgba(look.fill));
        p.save();
        p.setClipPath(shape);
        if (!cached.isNull()) {
            QSizeF fitted = cached.size();
            // Fits the whole picture inside the frame, enlarging it if need be. In a 240 x 180
            // widget the frame is 239 x 179, so a 100 x 200 picture becomes 89.5 x 179 and is
            // centred with the fill showing at its sides.
            fitted.scale(frame.size(), Qt::KeepAspectRatio);
            const QRectF target(frame.center().x() - fitted.width() / 2,
                frame.center().y() - fitted.height() / 2, fitted.width(), fitted.height());
            p.drawPixmap(target, cached, QRectF(cached.rect()));
        } else {
            const qreal side = 54;
            Symbols::paint(p,
                QRectF(frame.center().x() - side / 2, frame.center().y() - side / 2, side, side),
                look.symbol, QColor::fromRgba(look.symbolColor));
        }
        // Ends the clip before the edge is drawn; otherwise the outer half of the line would be
        // cut off.
        p.restore();
        p.setPen(QPen(QColor::fromRgba(look.edge), 1));
        p.setBrush(Qt::NoBrush);
        // Composed again for each file stepped through: its edge, a tall outline, is drawn
        // in bands (see PaintBands.h).
        paintInBands(p, QRectF(rect()), [&](QPainter &band) { band.drawPath(shape); });
        // The painter must let go of the pixmap before it is moved into m_composed.
        p.end();
        m_composed = std::move(composed);
        m_look = look;
    }
    QPainter(this).drawPixmap(0, 0, m_composed);
}

void InspectorPreview::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        m_pressAt = event->position().toPoint();
    }
    QWidget::mousePressEvent(event);
}

void InspectorPreview::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed || !(event->buttons() & Qt::LeftButton))
        return;
    // Small jitters remain a click. The distance is horizontal plus vertical: with a threshold of
    // 10, moving 6 across and 5 down gives 11 and starts the drag.
    if ((event->position().toPoint() - m_pressAt).manhattanLength()
        < QApplication::startDragDistance())
        return;
    // Cleared before exec(), which blocks until the drop, so that a later release is not also
    // taken for a click.
    m_pressed = false;
    auto *drag = new QDrag(this);
    drag->setMimeData(SharedFileActions::fileMimeData({ m_item }));
    const QImage picture = ThumbnailCache::shared().cached(m_item, points);
    // Without a thumbnail in memory the drag goes ahead with no picture of its own.
    if (!picture.isNull())
        drag->setPixmap(QPixmap::fromImage(
            picture.scaled(96, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    drag->exec(Qt::CopyAction);
}

void InspectorPreview::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing outside the widget cancels the click, and so does a press that became a drag.
    if (m_pressed && event->button() == Qt::LeftButton
        && rect().contains(event->position().toPoint()))
        emit clicked();
    m_pressed = false;
    QWidget::mouseReleaseEvent(event);
}

void InspectorPreview::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return
        || event->key() == Qt::Key_Enter) {
        emit clicked();
        return;
    }
    // Other keys go to the base class, which leaves them for the parent widgets.
    QWidget::keyPressEvent(event);
}

} // namespace folby
