#include "FolbyUI/Kit/CardBackground.h"

#include "FolbyUI/Kit/HoverLift.h"
#include "FolbyUI/Theme/CachedLayer.h"
#include "FolbyUI/Theme/Theme.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <utility>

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

namespace {

// The colours a card is drawn in, resolved for its window's appearance.
struct CardColors
{
    QColor surface;
    QColor hairline;
    std::optional<std::pair<QColor, QColor>> tint; // at the top-leading and bottom-trailing corners
};

void paintCard(QPainter &painter, const QRectF &card, qreal radius, const CardColors &colors)
{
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
    painter.fillPath(shape, colors.surface);
    if (colors.tint) {
        QLinearGradient g(card.topLeft(), card.bottomRight());
        g.setColorAt(0, colors.tint->first);
        g.setColorAt(1, colors.tint->second);
        painter.fillPath(shape, g);
    }
    QPainterPath edge;
    edge.addRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    painter.setPen(QPen(colors.hairline, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(edge);
    painter.restore();
}

// Room around a card's layer for its shadow (five points around it, two more below)
// and the edge of its antialiasing.
constexpr int layerMargin = 8;

} // namespace

void CardBackground::paint(QPainter &painter, const QRectF &card, qreal radius,
    std::optional<ThemeColor> tint, const QWidget *themeSource)
{
    const Appearance a = Theme::appearanceOf(themeSource);
    CardColors colors { Theme::surface.resolve(a), Theme::hairline.resolve(a), std::nullopt };
    if (tint)
        colors.tint
            = std::pair(tint->withOpacity(0.10).resolve(a), tint->withOpacity(0.02).resolve(a));
    // Antialiasing a rounded shape seven times over costs a millisecond and more for a large
    // card at each paint of any part of it: the card is drawn once and copied.
    QString key = QStringLiteral("folby.card:%1:%2:%3")
                      .arg(radius)
                      .arg(colors.surface.rgba())
                      .arg(colors.hairline.rgba());
    if (colors.tint)
        key += QStringLiteral(":%1:%2")
                   .arg(colors.tint->first.rgba())
                   .arg(colors.tint->second.rgba());
    const auto draw = [&](QPainter &p, const QRectF &at) { paintCard(p, at, radius, colors); };
    if (!drawCachedLayer(painter, card, layerMargin, key, draw))
        draw(painter, card);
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
