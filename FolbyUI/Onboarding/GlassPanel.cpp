/*
 * Draws a rounded panel with a shadow behind whatever is put in its layout. The layout margins and
 * the painted rectangle use the same shadow offsets, so they have to be changed together.
 */
#include "FolbyUI/Onboarding/GlassPanel.h"

#include "FolbyUI/Theme/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace folby {

GlassPanel::GlassPanel(qreal padding, QWidget *parent)
    : QWidget(parent)
{
    m_layout = new QVBoxLayout(this);
    const int p = qRound(padding);
    // The room is uneven because the shadow falls downward: 7 above and 21 below. A padding of 20
    // gives margins of 34 left and right, 27 on top and 41 at the bottom.
    m_layout->setContentsMargins(p + shadowMargin, p + shadowMargin / 2, p + shadowMargin,
        p + shadowMargin + shadowMargin / 2);
    m_layout->setSpacing(0);
}

void GlassPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF panel = QRectF(rect()).adjusted(
        shadowMargin, shadowMargin / 2.0, -shadowMargin, -(shadowMargin + shadowMargin / 2.0));
    // Shadow: black at 6 %, radius 14, 6 down.
    const QRectF shadow = panel.translated(0, 6);
    // Seven nested fills with an alpha of 2 out of 255 each; the widest reaches 20 below the
    // panel.
    for (int i = 7; i >= 1; --i) {
        const qreal grow = 14.0 * i / 7;
        QPainterPath path;
        path.addRoundedRect(shadow.adjusted(-grow, -grow, grow, grow), 18 + grow, 18 + grow);
        p.fillPath(path, QColor(0, 0, 0, int(255 * 0.06 / 7)));
    }
    QPainterPath shape;
    shape.addRoundedRect(panel, 18, 18);
    p.fillPath(shape, Theme::color(Theme::surface.withOpacity(0.92), this));
    QPainterPath edge;
    edge.addRoundedRect(panel.adjusted(0.5, 0.5, -0.5, -0.5), 17.5, 17.5);
    p.setPen(QPen(Theme::color(Theme::hairline, this), 1));
    p.drawPath(edge);
}

} // namespace folby
