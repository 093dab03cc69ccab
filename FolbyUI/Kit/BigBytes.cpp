/*
 * Draws a byte count as a large number with a smaller, paler unit beside it. sizeHint() and
 * paintEvent() each split the count with ByteFormat::parts() and use the same fonts and the same
 * gap of 3; they have to stay in step, because the widget's fixed size comes from the hint.
 */
#include "FolbyUI/Kit/BigBytes.h"

#include "FolbyCore/ByteFormat.h"
#include "FolbyUI/Theme/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

namespace folby {

namespace {
QFont numberFont(qreal size)
{
    return Theme::monospacedDigits(Theme::roundedFont(size, QFont::Bold));
}
QFont unitFont(qreal size) { return Theme::roundedFont(size * 0.5, QFont::DemiBold); }
} // namespace

BigBytes::BigBytes(qint64 bytes, qreal size, ThemeColor color, QWidget *parent)
    : QWidget(parent)
    , m_bytes(bytes)
    , m_size(size)
    , m_color(color)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(ByteFormat::shortString(bytes));
}

void BigBytes::setBytes(qint64 bytes)
{
    if (bytes == m_bytes)
        return;
    m_bytes = bytes;
    setAccessibleName(ByteFormat::shortString(bytes));
    // The new text may need another width, so the layout is told as well as the painter.
    updateGeometry();
    update();
}

QSize BigBytes::sizeHint() const
{
    const ByteFormat::Parts parts = ByteFormat::parts(m_bytes);
    const QFontMetricsF number(numberFont(m_size));
    const QFontMetricsF unit(unitFont(m_size));
    qreal w = number.horizontalAdvance(parts.number);
    if (!parts.unit.isEmpty())
        w += 3 + unit.horizontalAdvance(parts.unit);
    // Rounding up and one spare pixel keep fractional widths from being cut.
    return QSize(qCeil(w) + 1, qCeil(number.height()));
}

void BigBytes::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const ByteFormat::Parts parts = ByteFormat::parts(m_bytes);
    const QColor color = Theme::color(m_color, this);
    const QFont nf = numberFont(m_size);
    const QFontMetricsF number(nf);
    // Both texts are drawn from this baseline, so they line up despite their different sizes.
    const qreal baseline = number.ascent();
    p.setFont(nf);
    p.setPen(color);
    p.drawText(QPointF(0, baseline), parts.number);
    if (!parts.unit.isEmpty()) {
        QColor unitColor = color;
        unitColor.setAlphaF(color.alphaF() * 0.75f);
        p.setFont(unitFont(m_size));
        p.setPen(unitColor);
        p.drawText(QPointF(number.horizontalAdvance(parts.number) + 3, baseline), parts.unit);
    }
}

} // namespace folby
