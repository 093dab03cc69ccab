/*
 * Draws a tool button by hand: QToolButton keeps the checked, pressed and focus state, and
 * paintEvent reads it on each repaint to pick a wash and a tint before handing the symbol to
 * Symbols::paint.
 */
#include "FolbyUI/Kit/SymbolButton.h"

#include "FolbyUI/Theme/Symbols.h"
#include "FolbyUI/Theme/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace folby {

SymbolButton::SymbolButton(
    const QString &symbol, const QString &accessibleName, qreal symbolSize, QWidget *parent)
    : QToolButton(parent)
    , m_symbol(symbol)
    , m_symbolSize(symbolSize)
{
    setAccessibleName(accessibleName);
    setAutoRaise(true);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
}

void SymbolButton::setSymbol(const QString &symbol)
{
    if (symbol != m_symbol) {
        m_symbol = symbol;
        update();
    }
}

QSize SymbolButton::sizeHint() const
{
    // The default size of 15 gives 29 x 27, which leaves room for the wash around the symbol.
    const int side = qCeil(m_symbolSize) + 14;
    return QSize(side, side - 2);
}

void SymbolButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = Theme::appearanceOf(this);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    // A disabled button under the pointer gets no wash from hovering.
    const bool hovered = underMouse() && isEnabled();
    if (isChecked() || isDown() || hovered || hasFocus()) {
        QPainterPath shape;
        shape.addRoundedRect(r, 6, 6);
        p.fillPath(shape, (isChecked() ? Theme::accentSoft : Theme::fill).resolve(a));
    }
    ThemeColor tint = isChecked() ? Theme::accentDeep : Theme::textSecondary;
    // Disabled wins over checked for the tint, while the wash of a checked button stays.
    if (!isEnabled())
        tint = Theme::textTertiary;
    const qreal s = m_symbolSize;
    Symbols::paint(
        p, QRectF(r.center().x() - s / 2, r.center().y() - s / 2, s, s), m_symbol, tint.resolve(a));
}

} // namespace folby
