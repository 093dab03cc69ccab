/*
 * Paints the mark with one static routine that scales every measure from the given square, so it
 * can also be drawn by other painters. The widget only adds a margin around that square and calls
 * the routine.
 */
#include "FolbyUI/Kit/SearchGlyph.h"

#include "FolbyUI/Theme/Symbols.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace folby {

namespace {
// The shadow reaches 0.09 of the side outwards plus 0.06 down, 0.15 in all, so 0.24 holds it. A
// size of 20 gives a margin of 5 and a widget of 30.
int margin(qreal size) { return int(std::ceil(size * 0.24)); }
}

SearchGlyph::SearchGlyph(qreal size, QWidget *parent)
    : QWidget(parent)
    , m_size(size)
{
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize SearchGlyph::sizeHint() const
{
    const int side = int(std::ceil(m_size)) + 2 * margin(m_size);
    return QSize(side, side);
}

void SearchGlyph::paint(QPainter &p, const QRectF &square)
{
    const qreal s = square.width();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The shadow: a few widening, fading copies of the shape below it.
    QColor shadow(0x0E, 0x9F, 0x86);
    const int steps = 6;
    // Largest copy first. Each has an alpha of about 0.058, and where all six overlap they add up
    // to about 0.3. The radius grows with the rectangle, so the corners stay concentric.
    for (int i = steps; i >= 1; --i) {
        const qreal grow = s * 0.18 * i / steps;
        shadow.setAlphaF(0.35 / steps);
        p.setPen(Qt::NoPen);
        p.setBrush(shadow);
        const QRectF r
            = square.translated(0, s * 0.06).adjusted(-grow / 2, -grow / 2, grow / 2, grow / 2);
        p.drawRoundedRect(r, s * 0.3 + grow / 2, s * 0.3 + grow / 2);
    }
    QLinearGradient wash(square.topLeft(), square.bottomRight());
    wash.setColorAt(0, QColor(0x2B, 0xD3, 0xAE));
    wash.setColorAt(0.5, QColor(0x0E, 0x9F, 0x86));
    wash.setColorAt(1, QColor(0x0A, 0x7A, 0x6A));
    QPainterPath shape;
    shape.addRoundedRect(square, s * 0.3, s * 0.3);
    p.fillPath(shape, wash);
    const qreal glass = s * 0.46;
    const QRectF mark(
        square.center().x() - glass / 2, square.center().y() - glass / 2, glass, glass);
    Symbols::paint(p, mark, QStringLiteral("magnifyingglass"), Qt::white);
    p.restore();
}

void SearchGlyph::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const qreal m = margin(m_size);
    paint(p, QRectF(m, m, m_size, m_size));
}

} // namespace folby
