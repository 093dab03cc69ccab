/*
 * Measures and paints a capsule button from the values in its Look. sizeHint() and paintEvent()
 * repeat the same arithmetic for padding, symbol side and gap, so a change in one has to be made
 * in the other. The setters ask for a new layout as well as a repaint, since a symbol or label
 * alters the width. An optional HoverLift supplies a transform at paint time, which leaves the
 * widget's geometry alone.
 */
#include "FolbyUI/Kit/GlyphButton.h"

#include "FolbyUI/Kit/HoverLift.h"
#include "FolbyUI/Theme/PaintBands.h"
#include "FolbyUI/Theme/Symbols.h"
#include "FolbyUI/Theme/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace folby {

namespace {
constexpr qreal symbolGap = 5;
}

GlyphButton::Look GlyphButton::Look::primary(ThemeColor color, bool prominent)
{
    Look look;
    look.font = Theme::plainFont(13, QFont::DemiBold);
    look.horizontalPadding = 14;
    look.verticalPadding = 7;
    if (prominent) {
        look.fill = color;
        // The accent has its own matching label colour; on other fills the label is fixed white.
        look.foreground = color == Theme::accent ? Theme::onAccent : ThemeColor::fixed(0xFFFFFF);
    } else {
        look.fill = color.withOpacity(0.12);
        look.foreground = color;
    }
    return look;
}

GlyphButton::Look GlyphButton::Look::quiet()
{
    Look look;
    look.font = Theme::plainFont(12, QFont::Medium);
    look.foreground = Theme::textSecondary;
    look.fill = Theme::fill.withOpacity(0.7);
    look.horizontalPadding = 10;
    look.verticalPadding = 5;
    return look;
}

GlyphButton::GlyphButton(const QString &symbol, const QString &text, Look look, QWidget *parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_look(std::move(look))
{
    setText(text);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void GlyphButton::setHoverLift(bool enabled)
{
    // The helper is made on the first call, even one that passes false, and later calls only
    // switch it. The button is its parent and so deletes it.
    if (!m_lift)
        m_lift = new HoverLift(this, enabled);
    else
        m_lift->setEnabled(enabled);
}

void GlyphButton::setSymbol(const QString &symbol)
{
    if (symbol != m_symbol) {
        m_symbol = symbol;
        updateGeometry();
        update();
    }
}

void GlyphButton::setLabel(const QString &text)
{
    if (text != this->text()) {
        setText(text);
        setAccessibleName(text);
        updateGeometry();
        update();
    }
}

QSize GlyphButton::sizeHint() const
{
    const QFontMetricsF fm(m_look.font);
    qreal w = fm.horizontalAdvance(text());
    // A symbol takes 0.85 of the font height, and the gap counts only when a text follows. With
    // height 16, text 50 wide and padding 14, the width is 50 + 13.6 + 5 + 28 = 96.6, rounded up
    // to 97.
    if (!m_symbol.isEmpty())
        w += fm.height() * 0.85 + (text().isEmpty() ? 0 : symbolGap);
    return QSize(int(std::ceil(w + 2 * m_look.horizontalPadding)),
        int(std::ceil(fm.height() + 2 * m_look.verticalPadding)));
}

void GlyphButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Disabled is tested first, so the two opacities never combine.
    if (!isEnabled())
        p.setOpacity(m_look.disabledOpacity);
    else if (isDown())
        p.setOpacity(m_look.pressedOpacity);
    const QRectF r = QRectF(rect());
    // Set before anything is drawn, so that fill, border, symbol, text and focus ring move
    // together.
    if (m_lift)
        p.setTransform(m_lift->transform(r));
    // The capsule and its edge in bands (see PaintBands.h): Home shows several of these
    // buttons, drawn again each time it comes back.
    if (m_look.fill) {
        QPainterPath capsule;
        capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
        const QColor fill = Theme::color(*m_look.fill, this);
        paintInBands(p, r, [&](QPainter &band) { band.fillPath(capsule, fill); });
    }
    if (m_look.border) {
        // Half a point in on each side, so the 1-wide pen stays inside the button.
        const QRectF edge = r.adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(Theme::color(*m_look.border, this), 1));
        p.setBrush(Qt::NoBrush);
        paintInBands(p, r, [&](QPainter &band) {
            band.drawRoundedRect(edge, edge.height() / 2, edge.height() / 2);
        });
    }
    const QColor fg = Theme::color(m_look.foreground, this);
    const QFontMetricsF fm(m_look.font);
    qreal x = m_look.horizontalPadding;
    if (!m_symbol.isEmpty()) {
        const qreal side = fm.height() * 0.85;
        Symbols::paint(p, QRectF(x, (r.height() - side) / 2, side, side), m_symbol, fg);
        x += side + symbolGap;
    }
    p.setFont(m_look.font);
    p.setPen(fg);
    p.drawText(QRectF(x, 0, r.width() - x, r.height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    if (hasFocus()) {
        // Undoes the pressed opacity, so the ring stays at its own strength while the button is
        // held down.
        p.setOpacity(1);
        p.setPen(QPen(Theme::color(Theme::accent.withOpacity(0.6), this), 2));
        p.setBrush(Qt::NoBrush);
        const QRectF ring = r.adjusted(1, 1, -1, -1);
        p.drawRoundedRect(ring, ring.height() / 2, ring.height() / 2);
    }
}

} // namespace folby
