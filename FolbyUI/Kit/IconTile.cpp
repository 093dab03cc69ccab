/*
 * Draws a tile in two passes: a background of shadow, wash or gradient, and border, which goes
 * through a layer cache, and then the symbol, painted afresh on top. The static paint() does all
 * the drawing and needs no widget; paintEvent() only resolves the theme colour and offsets the
 * tile by the shadow margin.
 */
#include "FolbyUI/Kit/IconTile.h"

#include "FolbyUI/Theme/CachedLayer.h"
#include "FolbyUI/Theme/Symbols.h"
#include "FolbyUI/Theme/Theme.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace folby {

namespace {

QColor withAlpha(QColor c, qreal alpha)
{
    // Multiplies rather than replaces, so a colour that is already translucent stays
    // proportionally fainter.
    c.setAlphaF(float(c.alphaF() * alpha));
    return c;
}

} // namespace

IconTile::IconTile(QString symbol, ThemeColor color, qreal size, bool filled, QWidget *parent)
    : QWidget(parent)
    , m_symbol(std::move(symbol))
    , m_color(color)
    , m_size(size)
    , m_filled(filled)
{
    // A size of 28 gives a widget of 34: the tile plus 3 on each side.
    const int side = qCeil(size) + 2 * shadowMargin;
    setFixedSize(side, side);
    // Mouse events pass to what lies beneath, so a tile on a clickable row does not swallow the
    // click.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void IconTile::setSymbol(const QString &symbol)
{
    if (symbol != m_symbol) {
        m_symbol = symbol;
        update();
    }
}

void IconTile::setColor(ThemeColor color)
{
    if (!(color == m_color)) {
        m_color = color;
        update();
    }
}

QSize IconTile::sizeHint() const { return size(); }

void IconTile::paint(
    QPainter &painter, const QRectF &tile, const QString &symbol, const QColor &color, bool filled)
{
    const qreal size = qMin(tile.width(), tile.height());
    const qreal radius = cornerRadius(size);
    // Draws relative to the rectangle it is handed, not to `tile`, because the cache may call it
    // with another painter and position.
    const auto background = [&](QPainter &p, const QRectF &at) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // Shadow under a filled tile: its colour at 35 %, blurred by 3, one point down.
        if (filled) {
            const QRectF shadow = at.translated(0, 1);
            // Three stacked shapes stand in for a blur. Each has 8.75 % alpha, so for an opaque
            // colour the shadow is about 24 % next to the tile, where all three overlap, and 8.75
            // % at the rim.
            for (int i = 3; i >= 1; --i) {
                QPainterPath path;
                path.addRoundedRect(shadow.adjusted(-i, -i, i, i), radius + i, radius + i);
                p.fillPath(path, withAlpha(color, 0.35 / 4.0));
            }
        }
        QPainterPath shape;
        shape.addRoundedRect(at, radius, radius);
        if (filled) {
            QLinearGradient gradient(at.topLeft(), at.bottomLeft());
            gradient.setColorAt(0, withAlpha(color, 0.82));
            gradient.setColorAt(1, color);
            p.fillPath(shape, gradient);
        } else {
            p.fillPath(shape, withAlpha(color, 0.13));
        }
        // A 0.75-wide border inside the edge.
        const qreal w = 0.75;
        QPainterPath border;
        border.addRoundedRect(
            at.adjusted(w / 2, w / 2, -w / 2, -w / 2), radius - w / 2, radius - w / 2);
        p.setPen(QPen(filled ? QColor(255, 255, 255, 64) : withAlpha(color, 0.16), w));
        p.setBrush(Qt::NoBrush);
        p.drawPath(border);
        p.restore();
    };
    // The sidebar and the screens paint many tiles of a few colours and sizes: each is drawn
    // once and copied (its shadow reaches four points below, three around).
    const QString key = QStringLiteral("folby.iconTile:%1:%2").arg(color.rgba()).arg(filled);
    // When the cache declines, the same background is drawn directly.
    if (!drawCachedLayer(painter, tile, 5, key, background))
        background(painter, tile);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal glyph = symbolSize(size);
    const QRectF glyphRect(
        tile.center().x() - glyph / 2, tile.center().y() - glyph / 2, glyph, glyph);
    Symbols::paint(painter, glyphRect, symbol, filled ? QColor(Qt::white) : color);
    painter.restore();
}

void IconTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF tile(shadowMargin, shadowMargin, m_size, m_size);
    paint(painter, tile, m_symbol, Theme::color(m_color, this), m_filled);
}

} // namespace folby
