/*
 * Paints a single symbol in a widget, resolving the theme colour at each repaint. The sign of
 * m_margin decides both the size and the place: negative centres the symbol in the widget, zero or
 * more pins it that far from the top left.
 */
#include "FolbyUI/Kit/SymbolGlyph.h"

#include "FolbyUI/Theme/Symbols.h"
#include "FolbyUI/Theme/Theme.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace folby {

SymbolGlyph::SymbolGlyph(QString symbol, qreal size, ThemeColor color, QWidget *parent)
    : QWidget(parent)
    , m_symbol(std::move(symbol))
    , m_size(size)
    , m_color(color)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SymbolGlyph::setSymbol(const QString &symbol)
{
    if (symbol != m_symbol) {
        m_symbol = symbol;
        update();
    }
}

void SymbolGlyph::setColor(ThemeColor color)
{
    if (!(color == m_color)) {
        m_color = color;
        update();
    }
}

void SymbolGlyph::setMargin(int margin)
{
    // Clamping keeps the -1 that means "none set" out of reach, so the box stays fixed after the
    // first call. Size 12.5 with margin 2 gives a side of 13 + 4 = 17.
    m_margin = std::max(0, margin);
    const int side = int(std::ceil(m_size)) + 2 * m_margin;
    setFixedSize(side, side);
    update();
}

QSize SymbolGlyph::sizeHint() const
{
    if (m_margin >= 0) {
        const int side = int(std::ceil(m_size)) + 2 * m_margin;
        return QSize(side, side);
    }
    // Size 13 asks for 14.95, rounded up to 15.
    const int side = int(std::ceil(m_size * 1.15));
    return QSize(side, side);
}

void SymbolGlyph::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QSizeF s(m_size, m_size);
    const QPointF at = m_margin >= 0
        ? QPointF(m_margin, m_margin)
        : QPointF((width() - s.width()) / 2, (height() - s.height()) / 2);
    const QRectF r(at, s);
    Symbols::paint(p, r, m_symbol, Theme::color(m_color, this));
}

} // namespace folby
