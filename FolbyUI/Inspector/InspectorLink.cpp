/*
 * Sizes and paints a button that looks like a link. The size hints reserve the same symbol width
 * that painting uses, so text given its full hint is not elided, while the small minimum lets a
 * layout squeeze the link until it is.
 */
#include "FolbyUI/Inspector/InspectorLink.h"

#include "FolbyUI/Theme/Symbols.h"
#include "FolbyUI/Theme/Theme.h"

#include <QPainter>

namespace folby {

namespace {
constexpr int kSymbol = 10, kGap = 4;
}

InspectorLink::InspectorLink(
    const QString &symbol, const QString &text, Qt::TextElideMode elide, QWidget *parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_elide(elide)
{
    setText(text);
    setAccessibleName(text);
    setFont(Theme::plainFont(12));
    setCursor(Qt::PointingHandCursor);
    // Reached by Tab only, so a click does not leave the focus underline behind.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Repaints on enter and leave, which the hover underline in paintEvent() relies on.
    setAttribute(Qt::WA_Hover);
}

QSize InspectorLink::sizeHint() const
{
    const int lead = m_symbol.isEmpty() ? 0 : kSymbol + kGap;
    // With a symbol, lead is 10 + 4 = 14, so text 80 wide asks for 96.
    return QSize(lead + fontMetrics().horizontalAdvance(text()) + 2, fontMetrics().height());
}

QSize InspectorLink::minimumSizeHint() const
{
    const int lead = m_symbol.isEmpty() ? 0 : kSymbol + kGap;
    return QSize(lead + fontMetrics().horizontalAdvance(QStringLiteral("\u2026")) * 3,
        fontMetrics().height());
}

void InspectorLink::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = Theme::color(Theme::accentDeep, this);
    int x = 0;
    if (!m_symbol.isEmpty()) {
        Symbols::paint(p, QRectF(0, (height() - kSymbol) / 2.0, kSymbol, kSymbol), m_symbol, ink);
        x = kSymbol + kGap;
    }
    p.setFont(font());
    p.setPen(ink);
    // Only the width right of the symbol counts: 100 wide with a symbol leaves 86.
    const QString shown = fontMetrics().elidedText(text(), m_elide, width() - x);
    QFont f = font();
    f.setUnderline(underMouse() || hasFocus());
    p.setFont(f);
    p.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignRight, shown);
}

} // namespace folby
