/*
 * Measures and paints a key label in two looks. Each look takes its font from one helper, used for
 * both measuring and drawing, so the text fits the box that sizeHint() asks for. paintEvent()
 * draws the raised key itself and hands the outlined one to paintOutlined().
 */
#include "FolbyUI/Kit/Keycap.h"

#include "FolbyUI/Theme/Theme.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace folby {

namespace {
QFont capFont() { return Theme::roundedFont(11, QFont::DemiBold); }
QFont outlinedFont() { return Theme::roundedFont(12, QFont::Medium); }
} // namespace

Keycap::Keycap(const QString &text, QWidget *parent)
    : Keycap(text, Look::raised, parent)
{ }

Keycap::Keycap(const QString &text, Look look, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_look(look)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
}

QSize Keycap::sizeHint() const
{
    if (m_look == Look::outlined) {
        const QFontMetrics fm(outlinedFont());
        // 8 of inset and 1 of frame on both sides make 18 across; 3 above and below make 6.
        return QSize(fm.horizontalAdvance(m_text) + 16 + 2, fm.height() + 6);
    }
    const QFontMetricsF fm(capFont());
    // The floor keeps short labels from making slivers: a letter 7 wide still gives 16 + 12 = 28,
    // while a word 30 wide gives 42.
    const qreal inner = qMax<qreal>(16, fm.horizontalAdvance(m_text));
    // 1 below for the key's hard shadow.
    return QSize(qCeil(inner + 12), qCeil(fm.height() + 4) + 1);
}

void Keycap::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_look == Look::outlined) {
        paintOutlined(p);
        return;
    }
    const Appearance a = Theme::appearanceOf(this);
    // Leaves the bottom row free for the shadow.
    const QRectF key(0, 0, width(), height() - 1);
    QPainterPath shape;
    shape.addRoundedRect(key, 5, 5);
    // The same shape one point lower, drawn first so that the key covers all but its lower edge.
    p.fillPath(shape.translated(0, 1), QColor(0, 0, 0, int(255 * 0.14)));
    QLinearGradient g(key.topLeft(), key.bottomLeft());
    g.setColorAt(0, Theme::surfaceRaised.resolve(a));
    g.setColorAt(1, Theme::fill.resolve(a));
    p.fillPath(shape, g);
    QPainterPath edge;
    edge.addRoundedRect(key.adjusted(0.5, 0.5, -0.5, -0.5), 4.5, 4.5);
    p.setPen(QPen(Theme::text.withOpacity(0.18).resolve(a), 1));
    p.drawPath(edge);
    p.setFont(capFont());
    p.setPen(Theme::text.resolve(a));
    p.drawText(key, Qt::AlignCenter, m_text);
}

void Keycap::paintOutlined(QPainter &p)
{
    QPainterPath frame;
    frame.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    p.setPen(QPen(Theme::color(Theme::hairline, this), 1));
    // The painter has no brush set, so this strokes the frame without filling it.
    p.drawPath(frame);
    p.setFont(outlinedFont());
    p.setPen(Theme::color(Theme::text, this));
    p.drawText(rect(), Qt::AlignCenter, m_text);
}

} // namespace folby
