#include "FolbyUI/Kit/KitButton.h"

#include "FolbyUI/Theme/Theme.h"

#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>

namespace folby {

KitButton::KitButton(const QString &text, Style style, QWidget *parent)
    : QAbstractButton(parent)
    , m_style(std::move(style))
{
    setText(text);
    setAccessibleName(text);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

KitButton *KitButton::primary(const QString &text, ThemeColor color, bool prominent,
    QWidget *parent)
{
    return new KitButton(text, PrimaryButtonStyle { color, prominent }, parent);
}

KitButton *KitButton::quiet(const QString &text, QWidget *parent)
{
    return new KitButton(text, QuietButtonStyle {}, parent);
}

QSize KitButton::sizeHint() const
{
    return std::visit([this](const auto &s) { return s.sizeFor(text()); }, m_style);
}

bool KitButton::hitButton(const QPoint &pos) const
{
    QPainterPath capsule;
    const QRectF r = rect();
    capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
    return capsule.contains(pos);
}

void KitButton::focusInEvent(QFocusEvent *event)
{
    // The ring marks keyboard navigation only, not a click or the window's first focus.
    m_keyboardFocus = event->reason() == Qt::TabFocusReason
        || event->reason() == Qt::BacktabFocusReason || event->reason() == Qt::ShortcutFocusReason;
    QAbstractButton::focusInEvent(event);
}

void KitButton::focusOutEvent(QFocusEvent *event)
{
    m_keyboardFocus = false;
    QAbstractButton::focusOutEvent(event);
}

void KitButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const bool pressed = isDown();
    std::visit([&](const auto &s) { s.paint(p, QRectF(rect()), text(), pressed, isEnabled(), this); },
        m_style);
    if (hasFocus() && m_keyboardFocus) {
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath ring;
        const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
        ring.addRoundedRect(r, r.height() / 2, r.height() / 2);
        p.setPen(QPen(Theme::color(Theme::accent.withOpacity(0.6), this), 2));
        p.drawPath(ring);
    }
}

} // namespace folby
