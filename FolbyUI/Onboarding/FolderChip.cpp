/*
 * Paints a fixed-size checkable chip and tracks how it got the focus. The look follows m_on, which
 * changes only through setOn(); a click by itself changes just Qt's checked state, so whoever
 * handles the click has to call setOn() with the new value.
 */
#include "FolbyUI/Onboarding/FolderChip.h"

#include "FolbyUI/Kit/IconTile.h"
#include "FolbyUI/Theme/Symbols.h"
#include "FolbyUI/Theme/Theme.h"

#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>

namespace folby {

FolderChip::FolderChip(const QString &symbol, const QString &title, QWidget *parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
{
    setText(title);
    setAccessibleName(title);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(172, 44);
}

void FolderChip::setOn(bool on)
{
    // The checked state is set even when m_on stays the same, because a click may already have
    // toggled it away from m_on.
    setChecked(on);
    if (m_on != on) {
        m_on = on;
        update();
    }
}

void FolderChip::focusInEvent(QFocusEvent *event)
{
    // Remembered here because hasFocus() cannot tell a Tab from a mouse click, and the ring is
    // drawn only for the former.
    m_keyboardFocus = event->reason() == Qt::TabFocusReason
        || event->reason() == Qt::BacktabFocusReason || event->reason() == Qt::ShortcutFocusReason;
    QAbstractButton::focusInEvent(event);
}

void FolderChip::focusOutEvent(QFocusEvent *event)
{
    m_keyboardFocus = false;
    QAbstractButton::focusOutEvent(event);
}

void FolderChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF chip = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(chip, 12, 12);
    p.fillPath(shape,
        Theme::color(
            m_on ? Theme::accentSoft.withOpacity(0.7) : Theme::fill.withOpacity(0.6), this));
    if (m_on) {
        p.setPen(QPen(Theme::color(Theme::accent.withOpacity(0.35), this), 1));
        p.drawPath(shape);
    }
    // The kit's focus ring: solid, and only when the keyboard brought the focus.
    if (hasFocus() && m_keyboardFocus) {
        QPainterPath ring;
        // An inset of 1 keeps the 2 wide pen wholly inside the widget, covering 0 to 2 from each
        // edge.
        ring.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 11.5, 11.5);
        p.setPen(QPen(Theme::color(Theme::accent.withOpacity(0.6), this), 2));
        p.drawPath(ring);
    }
    const QColor tint = Theme::color(m_on ? Theme::accent : Theme::textTertiary, this);
    const qreal cy = chip.center().y();
    IconTile::paint(p, QRectF(10, cy - 14, 28, 28), m_symbol, tint, m_on);
    const QRectF mark(width() - 10 - 10, cy - 5, 10, 10);
    Symbols::paint(p, mark, m_on ? QStringLiteral("checkmark") : QStringLiteral("plus"), tint);
    p.setFont(Theme::plainFont(13, QFont::Medium));
    p.setPen(Theme::color(Theme::text, this));
    // The title starts at 48, after the tile, and ends 10 before the mark. At 172 wide the mark
    // begins at 152, which leaves 94 for the title before it is elided.
    const QRectF titleRect(10 + 28 + 10, 0, mark.left() - 10 - 48, height());
    p.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(p.font()).elidedText(text(), Qt::ElideRight, int(titleRect.width())));
}

} // namespace folby
