/*
 * Turns a card into a single button by taking over its mouse, key and focus events. A left press
 * arms it and a release inside the widget emits clicked(); the keys emit it at once on press.
 * Focus events record whether the keyboard brought the focus, and painting adds a ring only then.
 */
#include "FolbyUI/Kit/CardButton.h"

#include "FolbyUI/Kit/HoverLift.h"
#include "FolbyUI/Theme/Theme.h"

#include <QAccessible>
#include <QChildEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace folby {

CardButton::CardButton(qreal padding, qreal radius, std::optional<ThemeColor> tint, QWidget *parent)
    : CardBackground(padding, radius, tint, parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // Creates the lift object, switched off, so that hoverLift() is not null for the connection
    // below.
    setHoverLift(false);
    connect(hoverLift(), &HoverLift::hoveringChanged, this, &CardButton::hoveringChanged);
}

void CardButton::childEvent(QChildEvent *event)
{
    // Everything inside the card is part of one button.
    if (event->added() && event->child()->isWidgetType())
        static_cast<QWidget *>(event->child())->setAttribute(Qt::WA_TransparentForMouseEvents);
    CardBackground::childEvent(event);
}

void CardButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        event->accept();
        return;
    }
    CardBackground::mousePressEvent(event);
}

void CardButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_pressed) {
        m_pressed = false;
        // Letting go outside the widget drops the click.
        if (rect().contains(event->position().toPoint()))
            emit clicked();
        event->accept();
        return;
    }
    CardBackground::mouseReleaseEvent(event);
}

void CardButton::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return
        || event->key() == Qt::Key_Enter) {
        emit clicked();
        return;
    }
    CardBackground::keyPressEvent(event);
}

void CardButton::focusInEvent(QFocusEvent *event)
{
    m_keyboardFocus
        = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    update();
    CardBackground::focusInEvent(event);
}

void CardButton::focusOutEvent(QFocusEvent *event)
{
    m_keyboardFocus = false;
    update();
    CardBackground::focusOutEvent(event);
}

void CardButton::paintEvent(QPaintEvent *event)
{
    // The base's painter has ended when this returns, so a second one may open on the widget.
    CardBackground::paintEvent(event);
    if (hasFocus() && m_keyboardFocus) {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The path lies one point outside the card, so the two-point pen covers the band from the
        // card's edge to two points beyond it.
        const QRectF card = QRectF(rect()).adjusted(
            shadowMargin - 1, shadowMargin - 1, -shadowMargin + 1, -shadowMargin + 1);
        p.setPen(QPen(Theme::color(Theme::accent.withOpacity(0.6), this), 2));
        p.drawRoundedRect(card, 14, 14);
    }
}

} // namespace folby
