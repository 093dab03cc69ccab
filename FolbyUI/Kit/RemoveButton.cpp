/*
 * Draws one of two crosses, chosen by the size given at construction. The regular one draws a
 * symbol at fixed coordinates, the compact one two lines measured from its current rectangle.
 */
#include "FolbyUI/Kit/RemoveButton.h"

#include "FolbyUI/Theme/Symbols.h"
#include "FolbyUI/Theme/Theme.h"

#include <QPainter>

namespace folby {

RemoveButton::RemoveButton(Size size, QWidget *parent)
    : QAbstractButton(parent)
    , m_size(size)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // The regular look paints at fixed coordinates: 4.5 + 9 + 4.5 fills exactly 18, so another
    // size would put the cross off centre.
    if (size == Size::regular)
        setFixedSize(sizeHint());
}

QSize RemoveButton::sizeHint() const
{
    return m_size == Size::compact ? QSize(12, 12) : QSize(18, 18);
}

void RemoveButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_size == Size::regular) {
        if (underMouse() || hasFocus()) {
            p.setPen(Qt::NoPen);
            p.setBrush(Theme::color(Theme::text.withOpacity(0.06), this));
            p.drawEllipse(QRectF(rect()));
        }
        Symbols::paint(p, QRectF(4.5, 4.5, 9, 9), QStringLiteral("xmark"),
            Theme::color(Theme::textTertiary, this));
        return;
    }
    QColor ink = Theme::color(Theme::accentDeep, this);
    if (isDown())
        ink.setAlphaF(0.6f);
    // In 12 × 12 the lines run from 2 to 10, which leaves room for the round caps.
    const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
    p.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(r.topLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomLeft());
    if (hasFocus()) {
        p.setPen(QPen(Theme::color(Theme::accent, this), 1));
        // Half a pixel inwards keeps the one-pixel ring inside the widget.
        p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

} // namespace folby
