/*
 * A button made of a row of child widgets, whose state is drawn entirely in paintEvent. Enter and
 * leave set m_on and ask for a repaint, and childEvent keeps added children from taking the mouse,
 * so the whole row reacts as one.
 */
#include "FolbyUI/Home/HoverHighlight.h"

#include "FolbyUI/Theme/Theme.h"

#include <QChildEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace folby {

HoverHighlight::HoverHighlight(QWidget *parent)
    : QAbstractButton(parent)
    , m_layout(new QHBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    setCursor(Qt::PointingHandCursor);
    // Focus comes by Tab but not by click, so a mouse click doesn't bring up the focus ring.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void HoverHighlight::paint(
    QPainter &painter, const QRectF &rect, bool on, const QWidget *themeSource)
{
    if (!on)
        return;
    // Saved and restored because the painter may be a delegate's, which goes on using it.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(rect, 8, 8);
    painter.fillPath(shape, Theme::color(Theme::fill.withOpacity(0.9), themeSource));
    painter.restore();
}

QSize HoverHighlight::sizeHint() const { return m_layout->sizeHint(); }

QSize HoverHighlight::minimumSizeHint() const { return m_layout->minimumSize(); }

void HoverHighlight::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // A focused row held down from the keyboard lights up too, without the pointer over it.
    paint(p, QRectF(rect()), m_on || (hasFocus() && isDown()), this);
    if (hasFocus()) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Theme::color(Theme::accent.withOpacity(0.5), this), 1.5));
        // Inset by 1 so the 1.5 wide stroke, 0.75 to each side, isn't cut off at the edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    }
}

void HoverHighlight::enterEvent(QEnterEvent *event)
{
    m_on = true;
    update();
    QAbstractButton::enterEvent(event);
}

void HoverHighlight::leaveEvent(QEvent *event)
{
    m_on = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void HoverHighlight::childEvent(QChildEvent *event)
{
    // The child may still be under construction here, so its widget flag is tested instead of its
    // class.
    if (event->added() && event->child()->isWidgetType())
        static_cast<QWidget *>(event->child())->setAttribute(Qt::WA_TransparentForMouseEvents);
    QAbstractButton::childEvent(event);
}

} // namespace folby
