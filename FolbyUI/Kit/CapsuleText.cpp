/*
 * Measures and paints a text on a capsule, with a symbol before it when the look names one.
 * sizeHint() and paintEvent() lay out the same paddings, symbol and spacing from the look, so a
 * change to one must be made in the other. The setters ask for both a new layout and a repaint.
 */
#include "FolbyUI/Kit/CapsuleText.h"

#include "FolbyUI/Theme/Symbols.h"
#include "FolbyUI/Theme/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace folby {

CapsuleText::CapsuleText(const QString &text, Look look, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_look(std::move(look))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
}

void CapsuleText::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void CapsuleText::setLook(Look look)
{
    m_look = std::move(look);
    updateGeometry();
    update();
}

QSize CapsuleText::sizeHint() const
{
    const QFontMetricsF fm(m_look.font);
    // With the default look, a 30 wide text and a symbol need 30 + 16 + 9.5 + 4 = 59.5, rounded up
    // to 60.
    qreal w = fm.horizontalAdvance(m_text) + 2 * m_look.horizontalPadding;
    if (!m_look.symbol.isEmpty())
        w += m_look.symbolSize + m_look.spacing;
    const qreal h = fm.height() + 2 * m_look.verticalPadding;
    return QSize(qCeil(w), qCeil(h));
}

void CapsuleText::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = Theme::appearanceOf(this);
    const QRectF r = rect();
    QPainterPath capsule;
    capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
    p.fillPath(capsule, m_look.fill.resolve(a));
    const QColor fg = m_look.foreground.resolve(a);
    qreal x = m_look.horizontalPadding;
    if (!m_look.symbol.isEmpty()) {
        const qreal s = m_look.symbolSize;
        Symbols::paint(p, QRectF(x, (r.height() - s) / 2, s, s), m_look.symbol, fg);
        x += s + m_look.spacing;
    }
    p.setFont(m_look.font);
    p.setPen(fg);
    // The text's box runs to the right edge, trailing padding included, which leaves slack for
    // rounding.
    p.drawText(QRectF(x, 0, r.width() - x, r.height()), Qt::AlignLeft | Qt::AlignVCenter, m_text);
}

} // namespace folby
