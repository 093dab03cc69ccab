/*
 * Paints and handles a capsule-shaped push button whose widget is larger than its visible shape,
 * the extra margin being room for a shadow. Painting and hit testing derive the same capsule from
 * the widget's rectangle, so the two must change together. A concealed state, separate from Qt's
 * own visibility, is checked by the painting, the hit test and the keyboard shortcuts.
 */
#include "FolbyUI/Onboarding/BigButton.h"

#include "FolbyUI/Theme/Symbols.h"
#include "FolbyUI/Theme/Theme.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>

namespace folby {

BigButton::BigButton(const QString &title, QWidget *parent)
    : QAbstractButton(parent)
{
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The page's default action. A shortcut of a hidden or disabled button does not fire.
    for (const int key : { int(Qt::Key_Return), int(Qt::Key_Enter) }) {
        // Qt reports the main Return key and the keypad Enter as different keys, so each gets its
        // own shortcut. With window context they fire wherever the focus is inside the window.
        auto *shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WindowShortcut);
        // Concealing does not hide the widget, so Qt still delivers the shortcut; the m_concealed
        // test is what stops the click.
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (isEnabled() && !m_concealed && isVisible())
                click();
        });
    }
}

void BigButton::setConcealed(bool concealed)
{
    if (m_concealed == concealed)
        return;
    m_concealed = concealed;
    setCursor(concealed ? Qt::ArrowCursor : Qt::PointingHandCursor);
    setFocusPolicy(concealed ? Qt::NoFocus : Qt::StrongFocus);
    update();
}

void BigButton::setDrawOpacity(qreal opacity)
{
    // When either value is 0, only an exact 0 on the other side compares equal, so a change from 0
    // to 0.5 does repaint.
    if (!qFuzzyCompare(m_opacity, opacity)) {
        m_opacity = opacity;
        update();
    }
}

QSize BigButton::sizeHint() const { return QSize(240 + 2 * shadowMargin, 44 + 2 * shadowMargin); }

bool BigButton::hitButton(const QPoint &pos) const
{
    if (m_concealed)
        return false;
    // Clicks in the shadow margin or outside the rounded corners are not hits. At the 44 height of
    // the size hint, radius 22 gives full half-circle ends.
    const QRectF capsule
        = QRectF(rect()).adjusted(shadowMargin, shadowMargin, -shadowMargin, -shadowMargin);
    QPainterPath path;
    path.addRoundedRect(capsule, 22, 22);
    return path.contains(pos);
}

void BigButton::paintEvent(QPaintEvent *)
{
    if (m_concealed)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Pressing dims on top of the set opacity: 0.5 while held down draws at 0.425.
    p.setOpacity(m_opacity * (isDown() ? 0.85 : 1.0));
    const QRectF capsule
        = QRectF(rect()).adjusted(shadowMargin, shadowMargin, -shadowMargin, -shadowMargin);
    const qreal r = capsule.height() / 2;

    // Shadow: the accent at 35 %, radius 10, 4 down.
    const QRectF shadow = capsule.translated(0, 4);
    QColor shade = Theme::color(Theme::accent, this);
    // Five nested shapes, grown by 10, 8, 6, 4 and 2, are filled at 7 % each. Where all of them
    // overlap they add up to about 30 %, and fewer overlap further out, which gives the soft
    // falloff.
    for (int i = 5; i >= 1; --i) {
        const qreal grow = 10.0 * i / 5;
        QPainterPath path;
        path.addRoundedRect(shadow.adjusted(-grow, -grow, grow, grow), r + grow, r + grow);
        shade.setAlphaF(float(0.35 / 5));
        p.fillPath(path, shade);
    }
    QPainterPath shape;
    shape.addRoundedRect(capsule, r, r);
    QLinearGradient g(capsule.topLeft(), capsule.bottomLeft());
    g.setColorAt(0, QColor(0x22C7A3));
    g.setColorAt(1, Theme::color(Theme::accentDeep, this));
    p.fillPath(shape, g);
    QPainterPath edge;
    edge.addRoundedRect(capsule.adjusted(0.5, 0.5, -0.5, -0.5), r - 0.5, r - 0.5);
    p.setPen(QPen(QColor(255, 255, 255, 51), 1));
    p.drawPath(edge);
    if (hasFocus()) {
        p.setPen(QPen(Theme::color(Theme::accent.withOpacity(0.6), this), 2));
        p.drawPath(QPainterPath(shape).translated(0, 0));
    }

    // Title and arrow, 8 apart, centred.
    const QColor ink = Theme::color(Theme::onAccent, this);
    const QFont font = Theme::roundedFont(14.5, QFont::DemiBold);
    const QFontMetricsF fm(font);
    const qreal arrow = 12;
    // The title and arrow are centred as one group: a title 100 wide makes 120 in total, so it
    // starts 60 left of the centre.
    const qreal total = fm.horizontalAdvance(text()) + 8 + arrow;
    qreal x = capsule.center().x() - total / 2;
    p.setFont(font);
    p.setPen(ink);
    p.drawText(QRectF(x, capsule.top(), fm.horizontalAdvance(text()) + 1, capsule.height()),
        Qt::AlignLeft | Qt::AlignVCenter, text());
    x += fm.horizontalAdvance(text()) + 8;
    Symbols::paint(p, QRectF(x, capsule.center().y() - arrow / 2, arrow, arrow),
        QStringLiteral("arrow.right"), ink);
}

} // namespace folby
