/*
 * Paints a selectable card with an icon tile, a check mark, a title and a wrapping text. The look
 * depends on m_selected, m_hovering and the focus. Selection changes only through setSelected(),
 * so the code that handles a click decides which card is selected, while hovering follows the
 * mouse events.
 */
#include "FolbyUI/Onboarding/OptionCard.h"

#include "FolbyUI/Kit/IconTile.h"
#include "FolbyUI/Theme/Symbols.h"
#include "FolbyUI/Theme/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace folby {

OptionCard::OptionCard(
    const QString &symbol, const QString &title, const QString &text, QWidget *parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_title(title)
    , m_text(text)
{
    // The button's own text is never set, as the strings are painted from members, so assistive
    // tools get the title and text from here.
    setAccessibleName(title);
    setAccessibleDescription(text);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
}

void OptionCard::setSelected(bool selected)
{
    setChecked(selected); // the selected trait; a click may have toggled it
    if (m_selected != selected) {
        m_selected = selected;
        update();
    }
}

QSize OptionCard::sizeHint() const { return QSize(290 + 2 * shadowMargin, 138 + 2 * shadowMargin); }

void OptionCard::enterEvent(QEnterEvent *event)
{
    // Kept as a flag for paintEvent(), which uses it to tint the border of an unselected card.
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void OptionCard::leaveEvent(QEvent *event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void OptionCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card
        = QRectF(rect()).adjusted(shadowMargin, shadowMargin, -shadowMargin, -shadowMargin);

    // Shadow: the accent at 18 %, radius 14 when selected; black at 5 %, radius 8.
    const QColor shadowColor = m_selected ? Theme::color(Theme::accent, this) : QColor(Qt::black);
    const qreal shadowOpacity = m_selected ? 0.18 : 0.05;
    const qreal shadowRadius = m_selected ? 14 : 8;
    const QRectF shadow = card.translated(0, 4);
    // Six nested fills share the opacity, 3 % each when selected and under 1 % otherwise. The
    // selected shadow grows from about 2.3 to 14 around the card.
    for (int i = 6; i >= 1; --i) {
        const qreal grow = shadowRadius * i / 6;
        QPainterPath path;
        path.addRoundedRect(shadow.adjusted(-grow, -grow, grow, grow), 18 + grow, 18 + grow);
        QColor c = shadowColor;
        c.setAlphaF(float(shadowOpacity / 6));
        p.fillPath(path, c);
    }
    QPainterPath shape;
    shape.addRoundedRect(card, 18, 18);
    p.fillPath(shape, Theme::color(Theme::surface.withOpacity(0.92), this));
    const qreal edge = m_selected ? 2 : 1;
    // Selection wins over hovering, so a selected card looks the same under the mouse.
    const ThemeColor edgeColor = m_selected ? Theme::accent
        : m_hovering                        ? Theme::accent.withOpacity(0.35)
                                            : Theme::hairline;
    QPainterPath border;
    // Insetting by half the pen width keeps the line inside the card: a 2 wide edge is inset by 1
    // with radius 17, a 1 wide edge by 0.5 with radius 17.5.
    border.addRoundedRect(
        card.adjusted(edge / 2, edge / 2, -edge / 2, -edge / 2), 18 - edge / 2, 18 - edge / 2);
    p.setPen(QPen(Theme::color(edgeColor, this), edge));
    p.drawPath(border);
    if (hasFocus()) {
        p.setPen(QPen(Theme::color(Theme::accent.withOpacity(0.5), this), 1.5, Qt::DotLine));
        p.drawPath(shape);
    }

    const QRectF inner = card.adjusted(18, 18, -18, -18);
    const QColor accent = Theme::color(Theme::accent, this);
    IconTile::paint(p, QRectF(inner.left(), inner.top(), 40, 40), m_symbol, accent, m_selected);
    QColor check = m_selected ? accent : Theme::color(Theme::textTertiary.withOpacity(0.6), this);
    // The offset of 10.5 centres the 19 high mark on the 40 high tile, both having their middle 20
    // below the inset top.
    Symbols::paint(p, QRectF(inner.right() - 19, inner.top() + 10.5, 19, 19),
        m_selected ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"), check);

    // The text wraps inside the card's insets (a second line rather than running into the
    // border). Room for two lines under the title keeps the titles of side-by-side cards
    // on one line.
    const QFont titleFont = Theme::roundedFont(16, QFont::DemiBold);
    const QFont textFont = Theme::plainFont(12.5);
    const QFontMetricsF tf(titleFont);
    const QFontMetricsF xf(textFont);
    const int textFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
    const qreal textHeight = xf.height() + xf.lineSpacing();
    // Laid out upward from the bottom, with two lines reserved even when the text needs one. In a
    // card of 290 × 138 the inset area is 102 high; with text lines of 15, no leading and a title
    // of 20, the text starts at 72 and the title at 49, leaving 9 under the tile.
    const qreal textTop = inner.bottom() - textHeight;
    const qreal titleTop = textTop - 3 - tf.height();
    p.setFont(titleFont);
    p.setPen(Theme::color(Theme::text, this));
    // The title has no wrap flag and gets one line, so it has to be short enough for the inset
    // width.
    p.drawText(QRectF(inner.left(), titleTop, inner.width(), tf.height()),
        Qt::AlignLeft | Qt::AlignVCenter, m_title);
    p.setFont(textFont);
    p.setPen(Theme::color(Theme::textSecondary, this));
    p.drawText(QRectF(inner.left(), textTop, inner.width(), textHeight), textFlags, m_text);
}

} // namespace folby
