/*
 * Wraps interchangeable styles in one button: the style is a variant, and std::visit passes
 * measuring and painting on to whichever alternative it holds. Each alternative therefore has to
 * offer sizeFor(), font(), labelColor() and paint(). Without a symbol the style paints everything;
 * with one it paints only the capsule, and the button sets symbol and label itself. Focus handlers
 * record how focus arrived, which decides whether the ring is drawn.
 */
#include "FolbyUI/Kit/KitButton.h"

#include "FolbyUI/Theme/Symbols.h"
#include "FolbyUI/Theme/Theme.h"

#include <QFontMetricsF>

#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>

namespace folby {

KitButton::KitButton(const QString &text, Style style, QWidget *parent)
    : QAbstractButton(parent)
    , m_style(std::move(style))
{
    setText(text);
    setAccessibleName(text);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

KitButton *KitButton::primary(
    const QString &text, ThemeColor color, bool prominent, QWidget *parent)
{
    return new KitButton(text, PrimaryButtonStyle { color, prominent }, parent);
}

KitButton *KitButton::quiet(const QString &text, QWidget *parent)
{
    return new KitButton(text, QuietButtonStyle {}, parent);
}

namespace {

constexpr qreal kSymbolGap = 5;

// Shared by sizeHint() and paintEvent(), so the room reserved for the symbol is the room it takes.
qreal symbolSide(const QFont &font) { return QFontMetricsF(font).ascent(); }

} // namespace

void KitButton::setSymbol(const QString &symbol)
{
    if (m_symbol == symbol)
        return;
    m_symbol = symbol;
    updateGeometry();
    update();
}

QSize KitButton::sizeHint() const
{
    return std::visit(
        [this](const auto &s) {
            QSize size = s.sizeFor(text());
            // Widens the style's own size for the text. A font ascent of 12 adds 12 + 5 = 17; the
            // height is unchanged.
            if (!m_symbol.isEmpty())
                size.rwidth() += qCeil(symbolSide(s.font()) + kSymbolGap);
            return size;
        },
        m_style);
}

bool KitButton::hitButton(const QPoint &pos) const
{
    // Clicks count only inside the capsule, so the corners of the widget's rectangle outside the
    // rounded ends do nothing.
    QPainterPath capsule;
    const QRectF r = rect();
    capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
    return capsule.contains(pos);
}

void KitButton::focusInEvent(QFocusEvent *event)
{
    // The ring marks keyboard navigation only, not a click or the window's first focus.
    m_keyboardFocus = event->reason() == Qt::TabFocusReason
        || event->reason() == Qt::BacktabFocusReason || event->reason() == Qt::ShortcutFocusReason;
    QAbstractButton::focusInEvent(event);
}

void KitButton::focusOutEvent(QFocusEvent *event)
{
    m_keyboardFocus = false;
    QAbstractButton::focusOutEvent(event);
}

void KitButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const bool pressed = isDown();
    std::visit(
        [&](const auto &s) {
            if (m_symbol.isEmpty()) {
                s.paint(p, QRectF(rect()), text(), pressed, isEnabled(), this);
                return;
            }
            // The capsule alone, then the symbol and the label centred side by side in
            // the label's colour.
            s.paint(p, QRectF(rect()), QString(), pressed, isEnabled(), this);
            const QFont font = s.font();
            const QFontMetricsF fm(font);
            const qreal side = symbolSide(font);
            const qreal width = side + kSymbolGap + fm.horizontalAdvance(text());
            // Centres the pair, or starts at the left edge when it is too wide. In a button 120
            // wide, a pair of 80 starts at 20.
            const qreal left = (width < rect().width() ? (rect().width() - width) / 2 : 0);
            const QColor ink = s.labelColor().resolve(Theme::appearanceOf(this));
            // Keeps the disabled opacity, font and pen set here from carrying over to the focus
            // ring.
            p.save();
            if (!isEnabled())
                p.setOpacity(0.45);
            Symbols::paint(p, QRectF(left, (height() - side) / 2, side, side), m_symbol, ink);
            p.setFont(font);
            p.setPen(ink);
            p.drawText(QRectF(left + side + kSymbolGap, 0, width - side - kSymbolGap, height()),
                Qt::AlignVCenter | Qt::AlignLeft, text());
            p.restore();
        },
        m_style);
    if (hasFocus() && m_keyboardFocus) {
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath ring;
        const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
        ring.addRoundedRect(r, r.height() / 2, r.height() / 2);
        p.setPen(QPen(Theme::color(Theme::accent.withOpacity(0.6), this), 2));
        p.drawPath(ring);
    }
}

} // namespace folby
