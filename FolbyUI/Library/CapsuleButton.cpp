/*
 * Paints a capsule-shaped button whose size and drawing both start from the label font: the size
 * hint adds up symbol, gap, label and padding, and the paint centres the same pieces in whatever
 * rectangle the layout gives. The style is fixed at construction, while the label can be hidden
 * later, which changes both the hint and the paint.
 */
#include "FolbyUI/Library/CapsuleButton.h"

#include "FolbyUI/Theme/CachedLayer.h"
#include "FolbyUI/Theme/Symbols.h"
#include "FolbyUI/Theme/Theme.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace folby {

CapsuleButton::CapsuleButton(const QString &symbol, const QString &text, QWidget *parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
{
    setText(text);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

CapsuleButton::CapsuleButton(
    const QString &symbol, const QString &text, ThemeColor tint, QWidget *parent)
    : CapsuleButton(symbol, text, parent)
{
    m_tinted = true;
    m_tint = tint;
}

void CapsuleButton::focusInEvent(QFocusEvent *event)
{
    // Tab and Backtab alone count here; focus from another cause, such as the window becoming
    // active again, draws no ring.
    m_keyboardFocus
        = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
}

QFont CapsuleButton::labelFont() const
{
    return m_tinted ? Theme::roundedFont(13, QFont::DemiBold) : Theme::plainFont(12, QFont::Medium);
}

void CapsuleButton::setLabelShown(bool shown)
{
    if (m_labelShown == shown)
        return;
    // The text itself stays as it is. The layout has to be told because sizeHint() depends on this
    // flag.
    m_labelShown = shown;
    updateGeometry();
    update();
}

QSize CapsuleButton::sizeHint() const
{
    const QFontMetricsF fm(labelFont());
    const qreal pad = m_tinted ? 14 : 10;
    const qreal height = fm.height() + (m_tinted ? 14 : 10);
    if (!m_labelShown)
        return QSize(qCeil(height), qCeil(height)); // a round button around the symbol
    // The symbol is counted at the full font height though it is painted at 0.85 of it. In the
    // quiet style, a font height of 16 and a label 50 wide give 50 + 16 + 5 + 20 = 91 by 26.
    return QSize(qCeil(fm.horizontalAdvance(text()) + fm.height() + 5 + 2 * pad), qCeil(height));
}

void CapsuleButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.45);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const ThemeColor back = m_tinted ? m_tint.withOpacity(isDown() ? 0.2 : 0.12)
                                     : Theme::fill.withOpacity(isDown() ? 1.0 : 0.7);
    const QColor fill = Theme::color(back, this);
    const bool ringed = hasFocus() && m_keyboardFocus;
    const QColor ring = Theme::color(Theme::accent, this);
    // The capsule is copied from a layer: drawn in place, its rounded edges are many
    // short runs, which the toolkit blends on its thread pool while the paint waits.
    const auto capsule = [&](QPainter &painter, const QRectF &area) {
        const QRectF edge = area.adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(edge, edge.height() / 2, edge.height() / 2);
        painter.fillPath(path, fill);
        if (ringed) {
            painter.setPen(QPen(ring, 1.5));
            painter.drawPath(path);
        }
    };
    // Both colours the closure paints with go into the key, so a capsule with another fill or a
    // ring does not share a picture with the plain one; 0 stands for no ring.
    const QString key
        = QStringLiteral("capsule:%1:%2").arg(fill.rgba()).arg(ringed ? ring.rgba() : 0u);
    if (!drawCachedLayer(p, QRectF(rect()), 0, key, capsule))
        capsule(p, QRectF(rect()));
    const QColor ink = Theme::color(m_tinted ? m_tint : Theme::textSecondary, this);
    const QFontMetricsF fm(labelFont());
    const qreal glyph = fm.height() * 0.85;
    const QString label = m_labelShown ? text() : QString();
    // Symbol, gap and label are centred as one block; with the label hidden, the symbol alone is.
    const qreal width = m_labelShown ? glyph + 5 + fm.horizontalAdvance(label) : glyph;
    qreal x = r.center().x() - width / 2;
    Symbols::paint(p, QRectF(x, r.center().y() - glyph / 2, glyph, glyph), m_symbol, ink);
    p.setFont(labelFont());
    p.setPen(ink);
    if (m_labelShown)
        p.drawText(QRectF(x + glyph + 5, r.top(), width, r.height()),
            Qt::AlignVCenter | Qt::AlignLeft, label);
}

} // namespace folby
