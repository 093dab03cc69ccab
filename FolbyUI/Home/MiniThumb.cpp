/*
 * Paints one file's picture, badge and name by hand and turns raw mouse events into preview, open
 * or drag. m_pressed marks a left press that may still become a click or a drag. A release starts
 * the m_singleClick timer instead of previewing at once, so that a double click can cancel it; a
 * drag clears the flag and so never ends in a preview.
 */
#include "FolbyUI/Home/MiniThumb.h"

#include "FolbyCore/DurationFormat.h"
#include "FolbyUI/FileGrid/FileContextMenu.h"
#include "FolbyUI/Kit/Motion.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Model/SharedFileActions.h"
#include "FolbyUI/Theme/Theme.h"
#include "FolbyUI/Thumbnails/FilePicture.h"

#include <QApplication>

#include <QContextMenuEvent>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace folby {

namespace {
constexpr qreal nameGap = 6;
constexpr qreal nameHeight = 15;
constexpr qreal margin = 6; // room for the hover growth and the shadow
}

MiniThumb::MiniThumb(AppModel &model, FileItem item, qreal height, qreal aspect, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_item(std::move(item))
    , m_height(height)
    , m_aspect(aspect)
    , m_singleClick(new QTimer(this))
{
    setObjectName(QStringLiteral("home.miniThumb"));
    setAccessibleName(m_item.displayName());
    setToolTip(m_item.name);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_singleClick->setSingleShot(true);
    // Uses the system's double-click time: a shorter wait would preview before the second click
    // arrives.
    m_singleClick->setInterval(QApplication::doubleClickInterval());
    connect(m_singleClick, &QTimer::timeout, this, &MiniThumb::preview);
}

QString MiniThumb::durationBadge(const FileItem &item)
{
    // Both are needed: a file of another category gets no badge even when it has a duration.
    if (!item.duration || item.category != FileCategory::videos)
        return {};
    return DurationFormat::clock(*item.duration);
}

void MiniThumb::preview() { m_model.setQuickLookURL(QUrl::fromLocalFile(m_item.path)); }

void MiniThumb::open() { SharedFileActions::openFiles({ m_item }); }

QSize MiniThumb::sizeHint() const
{
    // The margin counts on both sides. A height of 100 with aspect 1.5 gives 162 by 133: 150 + 12
    // across, 100 + 6 + 15 + 12 down.
    return QSize(int(std::ceil(m_height * m_aspect + 2 * margin)),
        int(std::ceil(m_height + nameGap + nameHeight + 2 * margin)));
}

void MiniThumb::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = m_height * m_aspect;
    const QRectF picture(margin, margin, w, m_height);
    if (m_hovering && !reduceMotion()) {
        // Moves the origin to the centre before scaling, so the thumb grows evenly. At 162 wide, 2
        // % adds about 1.6 on each side, well inside the margin of 6.
        const QPointF c = QRectF(rect()).center();
        p.translate(c);
        p.scale(1.02, 1.02);
        p.translate(-c);
    }
    // Shadow: deeper while hovered.
    const qreal opacity = m_hovering ? 0.16 : 0.06;
    const qreal radius = m_hovering ? 10 : 4;
    const qreal offset = m_hovering ? 5 : 2;
    // Imitates a blur with stacked translucent shapes, largest first, so the overlap is darkest
    // near the picture. Hovered, i runs 10, 8, 6, 4, 2: five layers of alpha 8. At rest there are
    // two layers of alpha 7.
    for (int i = int(radius); i >= 1; i -= 2) {
        QPainterPath s;
        s.addRoundedRect(
            picture.translated(0, offset).adjusted(-i / 2.0, -i / 2.0, i / 2.0, i / 2.0),
            11 + i / 2.0, 11 + i / 2.0);
        p.fillPath(s, QColor(0, 0, 0, int(255 * opacity / (radius / 2.0))));
    }
    FilePicture::paint(p, picture, m_item, 11, this);
    QPainterPath edge;
    // Inset by half the pen width, so the 1 wide line stays inside the picture; the radius shrinks
    // from 11 to 10.5 with it.
    edge.addRoundedRect(picture.adjusted(0.5, 0.5, -0.5, -0.5), 10.5, 10.5);
    p.setPen(QPen(Theme::color(Theme::hairline, this), 1));
    p.drawPath(edge);

    const QString badge = durationBadge(m_item);
    if (!badge.isEmpty()) {
        QFont f = Theme::monospacedDigits(Theme::roundedFont(10, QFont::DemiBold));
        const QFontMetricsF fm(f);
        const QSizeF s(fm.horizontalAdvance(badge) + 10, fm.height() + 4);
        const QRectF r(
            picture.left() + 6, picture.bottom() - 6 - s.height(), s.width(), s.height());
        QPainterPath capsule;
        capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
        p.fillPath(capsule, QColor(0, 0, 0, int(255 * 0.55)));
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(r, Qt::AlignCenter, badge);
    }

    const QFont nameFont = Theme::plainFont(11.5, QFont::Medium);
    p.setFont(nameFont);
    p.setPen(Theme::color(Theme::text, this));
    const QRectF nameRect(margin, picture.bottom() + nameGap, w, nameHeight);
    p.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetricsF(nameFont).elidedText(m_item.displayName(), Qt::ElideRight, w));
}

void MiniThumb::enterEvent(QEnterEvent *event)
{
    m_hovering = true;
    update();
    QWidget::enterEvent(event);
}

void MiniThumb::leaveEvent(QEvent *event)
{
    m_hovering = false;
    update();
    QWidget::leaveEvent(event);
}

void MiniThumb::contextMenuEvent(QContextMenuEvent *event)
{
    // popup() returns at once, so the menu lives on the heap and deletes itself when closed.
    auto *menu = new FileContextMenu(m_model, { m_item }, this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void MiniThumb::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        m_pressAt = event->position().toPoint();
    }
    QWidget::mousePressEvent(event);
}

void MiniThumb::mouseMoveEvent(QMouseEvent *event)
{
    // Small movements below the system's drag distance still count as a click.
    if (m_pressed
        && (event->position().toPoint() - m_pressAt).manhattanLength()
            >= QApplication::startDragDistance()) {
        // Cleared before startDrag, because exec() runs until the drop and the release may never
        // reach this widget.
        m_pressed = false;
        startDrag();
    }
    QWidget::mouseMoveEvent(event);
}

void MiniThumb::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_pressed) {
        m_pressed = false;
        // A second click within the interval is a double click, which wins.
        m_singleClick->start();
    }
    QWidget::mouseReleaseEvent(event);
}

// Qt sends press, release, double click, release. The first release started the timer, which is
// stopped here; with m_pressed false the last release doesn't start it again.
void MiniThumb::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_singleClick->stop();
        m_pressed = false;
        open();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

QMimeData *MiniThumb::mimeDataFor(const FileItem &item)
{
    // The stored path, built when the drag starts, whether or not the file is still there.
    return SharedFileActions::fileMimeData({ item });
}

void MiniThumb::startDrag()
{
    // Qt deletes the drag object once the drag is over, and the drag owns its mime data.
    auto *drag = new QDrag(this);
    drag->setMimeData(mimeDataFor(m_item));
    drag->setPixmap(
        grab().scaled(grab().size() / 2, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // Offers copying alone, so a drop target isn't given the choice of moving the file.
    drag->exec(Qt::CopyAction);
}

} // namespace folby
