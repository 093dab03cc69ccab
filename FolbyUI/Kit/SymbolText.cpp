/*
 * Paints a symbol and a line of text side by side in one colour. sizeHint and paintEvent both
 * build on symbolSide and symbolInset and each add the gap of 5 themselves, so a change to the gap
 * belongs in both.
 */
#include "FolbyUI/Kit/SymbolText.h"

#include "FolbyUI/Theme/Symbols.h"
#include "FolbyUI/Theme/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

namespace folby {

SymbolText::SymbolText(QString symbol, QString text, QFont font, ThemeColor color,
    SymbolSize symbolSize, QWidget *parent)
    : QWidget(parent)
    , m_symbol(std::move(symbol))
    , m_text(std::move(text))
    , m_font(std::move(font))
    , m_color(color)
    , m_symbolSize(symbolSize)
{
    setFont(m_font);
    setAccessibleName(m_text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SymbolText::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    // The hint follows the text's width and the size policy is fixed, so the layout has to ask for
    // it again.
    updateGeometry();
    update();
}

qreal SymbolText::symbolSide() const
{
    // For a font 16 high, `lineHeight` gives a side of 14, and the inset of 1 at either end brings
    // the box back to 16.
    return m_symbolSize == SymbolSize::ascent ? QFontMetricsF(m_font).ascent()
                                              : QFontMetrics(m_font).height() - 2;
}

qreal SymbolText::symbolInset() const { return m_symbolSize == SymbolSize::ascent ? 0 : 1; }

QSize SymbolText::sizeHint() const
{
    const QFontMetrics fm(m_font);
    const qreal box = symbolSide() + 2 * symbolInset();
    // The symbol's box, the gap of 5, the text and 2 to spare on the right.
    return QSize(qRound(box) + 5 + fm.horizontalAdvance(m_text) + 2, fm.height());
}

void SymbolText::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QColor c = Theme::color(m_color, this);
    const qreal s = symbolSide();
    const qreal inset = symbolInset();
    Symbols::paint(p, QRectF(inset, (height() - s) / 2, s, s), m_symbol, c);
    p.setFont(m_font);
    p.setPen(c);
    p.drawText(
        rect().adjusted(int(s + 2 * inset) + 5, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, m_text);
}

} // namespace folby
