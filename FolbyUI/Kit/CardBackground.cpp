#include "FolbyUI/Kit/CardBackground.h"

#include "FolbyUI/Kit/HoverLift.h"
#include "FolbyUI/Theme/Theme.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace folby {

CardBackground::CardBackground(
    qreal padding, qreal radius, std::optional<ThemeColor> tint, QWidget *parent)
    : QWidget(parent)
    , m_radius(radius)
    , m_tint(tint)
    , m_layout(new QVBoxLayout(this))
{
    const int p = qRound(padding) + shadowMargin;
    m_layout->setContentsMargins(p, p, p, p);
    m_layout->setSpacing(8);
}

void CardBackground::setHoverLift(bool enabled)
{
    if (!m_lift)
        m_lift = new HoverLift(this, enabled);
    else
        m_lift->setEnabled(enabled);
}

void CardBackground::paint(QPainter &painter, const QRectF &card, qreal radius,
    std::optional<ThemeColor> tint, const QWidget *themeSource)
{
    const Appearance a = Theme::appearanceOf(themeSource);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Shadow: black at 5 %, radius 5, two points down.
    for (int i = 5; i >= 1; --i) {
        QPainterPath ring;
        ring.addRoundedRect(card.translated(0, 2).adjusted(-i, -i, i, i), radius + i, radius + i);
        painter.fillPath(ring, QColor(0, 0, 0, int(255 * 0.05 / 5.0 * (6 - i) / 3.0)));
    }
    QPainterPath shape;
    shape.addRoundedRect(card, radius, radius);
    painter.fillPath(shape, Theme::surface.resolve(a));
    if (tint) {
        QLinearGradient g(card.topLeft(), card.bottomRight());
        g.setColorAt(0, tint->withOpacity(0.10).resolve(a));
        g.setColorAt(1, tint->withOpacity(0.02).resolve(a));
        painter.fillPath(shape, g);
    }
    QPainterPath edge;
    edge.addRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    painter.setPen(QPen(Theme::hairline.resolve(a), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(edge);
    painter.restore();
}

void CardBackground::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF card
        = QRectF(rect()).adjusted(shadowMargin, shadowMargin, -shadowMargin, -shadowMargin);
    if (m_lift)
        painter.setTransform(m_lift->transform(card));
    paint(painter, card, m_radius, m_tint, this);
}

} // namespace folby
