/*
 * Paints a washed rounded square with a symbol centred on it, deriving each measure from one size
 * and resolving the colour at every paint.
 */
#include "FolbyUI/Kit/IconBadge.h"

#include "FolbyUI/Theme/Symbols.h"
#include "FolbyUI/Theme/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace folby {

IconBadge::IconBadge(QString symbol, ThemeColor color, qreal size, QWidget *parent)
    : QWidget(parent)
    , m_symbol(std::move(symbol))
    , m_color(color)
    , m_size(size)
{
    // Rounded up so a fractional size still fits: 28.5 gives a widget of 29, with the badge drawn
    // 28.5 wide from the top left.
    setFixedSize(qCeil(size), qCeil(size));
}

void IconBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = Theme::appearanceOf(this);
    const QRectF r(0, 0, m_size, m_size);
    QPainterPath shape;
    shape.addRoundedRect(r, m_size * 0.3, m_size * 0.3);
    p.fillPath(shape, m_color.withOpacity(0.14).resolve(a));
    const qreal s = m_size * 0.45;
    Symbols::paint(p, QRectF(r.center().x() - s / 2, r.center().y() - s / 2, s, s), m_symbol,
        m_color.resolve(a));
}

} // namespace folby
