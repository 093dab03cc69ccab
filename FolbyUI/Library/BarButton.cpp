/*
 * Paints an icon-only button by hand: the pointer entering or leaving flips the hover flag and
 * asks for a repaint, and the paint derives the capsule and the strength of the symbol from that
 * flag, the pressed state and the focus.
 */
#include "FolbyUI/Library/BarButton.h"

#include "FolbyUI/Theme/Symbols.h"
#include "FolbyUI/Theme/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace folby {

BarButton::BarButton(const QString &symbol, const QString &title, ThemeColor tint, QWidget *parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_tint(tint)
{
    setToolTip(title);
    setAccessibleName(title);
    setFixedSize(32, 28);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void BarButton::enterEvent(QEnterEvent *event)
{
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void BarButton::leaveEvent(QEvent *event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void BarButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    if (m_hovering || isDown() || hasFocus()) {
        QPainterPath capsule;
        // With radii of half the height, 28 / 2 = 14, the short sides become half circles. Focus
        // shows this same backdrop, as no separate ring is drawn.
        capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
        p.fillPath(capsule, Theme::color(Theme::text.withOpacity(isDown() ? 0.14 : 0.08), this));
    }
    const qreal glyph = 15;
    Symbols::paint(p, QRectF(r.center().x() - glyph / 2, r.center().y() - glyph / 2, glyph, glyph),
        m_symbol, Theme::color(m_hovering ? m_tint : m_tint.withOpacity(0.78), this));
}

} // namespace folby
