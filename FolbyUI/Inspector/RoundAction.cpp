/*
 * Paints an icon in a circle with a caption below it, on top of QAbstractButton, which supplies
 * the click and keyboard handling. The title is stored as the button's text, and both measuring
 * and painting read it from there. Hover events only flip a flag and ask for a repaint, which
 * picks the change up through circleOpacity().
 */
#include "FolbyUI/Inspector/RoundAction.h"

#include "FolbyUI/Theme/Symbols.h"
#include "FolbyUI/Theme/Theme.h"

#include <QPainter>

namespace folby {

namespace {
constexpr int kCircle = 38;
constexpr int kGap = 5;
// Used for measuring and for drawing; the two must agree or captions get cut.
QFont titleFont() { return Theme::plainFont(10.5, QFont::Medium); }
} // namespace

RoundAction::RoundAction(
    const QString &symbol, const QString &title, std::function<void()> action, QWidget *parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
{
    setText(title);
    setAccessibleName(title);
    setToolTip(title);
    setCursor(Qt::PointingHandCursor);
    // A mouse click does not take the focus, so it leaves no focus ring behind.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Calling an empty std::function throws, so a button without an action stays unconnected.
    if (action)
        connect(this, &QAbstractButton::clicked, this, [action] { action(); });
}

QSize RoundAction::sizeHint() const
{
    const QFontMetrics fm(titleFont());
    // A title 30 wide gives 38 + 4 = 42, one 50 wide gives 54.
    return QSize(qMax(kCircle, fm.horizontalAdvance(text())) + 4, kCircle + kGap + fm.height());
}

// Never narrower than its title: beside short titles a long one ("Copy Text") takes
// the room it needs from their share instead of being cut.
QSize RoundAction::minimumSizeHint() const { return sizeHint(); }

void RoundAction::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF circle((width() - kCircle) / 2.0, 0, kCircle, kCircle);
    QColor fill = Theme::color(Theme::accentSoft, this);
    // Scales the theme colour's own alpha: a tint at 0.5 is drawn at 0.35 until the pointer
    // enters.
    fill.setAlphaF(fill.alphaF() * circleOpacity());
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(circle);
    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Theme::color(Theme::accent, this), 1.5));
        p.drawEllipse(circle.adjusted(-1, -1, 1, 1));
    }
    const qreal side = 15;
    Symbols::paint(p,
        QRectF(circle.center().x() - side / 2, circle.center().y() - side / 2, side, side),
        m_symbol, Theme::color(Theme::accentDeep, this));
    p.setFont(titleFont());
    p.setPen(Theme::color(Theme::textSecondary, this));
    const QRect caption(0, kCircle + kGap, width(), height() - kCircle - kGap);
    // Shortens the title only if the button ends up narrower than its minimum hint.
    p.drawText(caption, Qt::AlignHCenter | Qt::AlignTop,
        QFontMetrics(titleFont()).elidedText(text(), Qt::ElideRight, width()));
}

void RoundAction::enterEvent(QEnterEvent *event)
{
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void RoundAction::leaveEvent(QEvent *event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

bool RoundAction::hitButton(const QPoint &pos) const { return rect().contains(pos); }

} // namespace folby
