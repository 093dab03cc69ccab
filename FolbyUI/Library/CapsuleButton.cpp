#include "FolbyUI/Library/CapsuleButton.h"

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
    return QSize(qCeil(fm.horizontalAdvance(text()) + fm.height() + 5 + 2 * pad), qCeil(height));
}

void CapsuleButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.45);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath capsule;
    capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
    const ThemeColor back = m_tinted ? m_tint.withOpacity(isDown() ? 0.2 : 0.12)
                                     : Theme::fill.withOpacity(isDown() ? 1.0 : 0.7);
    p.fillPath(capsule, Theme::color(back, this));
    if (hasFocus() && m_keyboardFocus) {
        p.setPen(QPen(Theme::color(Theme::accent, this), 1.5));
        p.drawPath(capsule);
    }
    const QColor ink = Theme::color(m_tinted ? m_tint : Theme::textSecondary, this);
    const QFontMetricsF fm(labelFont());
    const qreal glyph = fm.height() * 0.85;
    const QString label = m_labelShown ? text() : QString();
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
