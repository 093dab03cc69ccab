/*
 * Draws the mark from shapes that all scale with one size, from back to front: shadow, gradient
 * square, cards, spark. The static paint() does all of it without any stored state, so it works on
 * whatever painter it is given; the widget only reserves the room and calls it.
 */
#include "FolbyUI/Kit/AppMark.h"

#include "FolbyUI/Theme/Symbols.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace folby {

AppMark::AppMark(qreal size, QWidget *parent)
    : QWidget(parent)
    , m_size(size)
{
    // A size of 100 has a margin of 28 and so a side of 156.
    const int side = qCeil(size) + 2 * margin(size);
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(QStringLiteral("Folby"));
}

// The shadow reaches 0.08 + 0.18 = 0.26 of the size below the mark, just inside this margin.
int AppMark::margin(qreal size) { return qCeil(size * 0.28); }

void AppMark::paint(QPainter &p, QPointF origin, qreal s)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QRectF base(origin, QSizeF(s, s));
    const qreal radius = 0.24 * s;

    // Shadow: #0E9F86 at 45 %, radius 0.18 s, 0.08 s down, as stacked soft layers.
    const QRectF shadow = base.translated(0, 0.08 * s);
    const int steps = 6;
    // Each layer has an alpha of 0.0675; where all six overlap they build up to about 0.34, fading
    // outwards as fewer cover a spot.
    for (int i = steps; i >= 1; --i) {
        const qreal grow = 0.18 * s * i / steps;
        QPainterPath path;
        path.addRoundedRect(
            shadow.adjusted(-grow, -grow, grow, grow), radius + grow, radius + grow);
        QColor c(0x0E9F86);
        c.setAlphaF(float(0.45 / steps * 0.9));
        p.fillPath(path, c);
    }

    QPainterPath square;
    square.addRoundedRect(base, radius, radius);
    QLinearGradient g(base.topLeft(), base.bottomRight());
    g.setColorAt(0, QColor(0x2BD3AE));
    g.setColorAt(0.5, QColor(0x0E9F86));
    g.setColorAt(1, QColor(0x0A6E66));
    p.fillPath(square, g);

    // Three cards, fanned.
    const QPointF centre = base.center();
    const QSizeF card(0.42 * s, 0.34 * s);
    // The offset is a fraction of the size. Later cards cover earlier ones, so the straight opaque
    // card is drawn last.
    auto drawCard = [&](qreal degrees, QPointF offset, qreal opacity) {
        p.save();
        p.translate(centre + offset * s);
        p.rotate(degrees);
        QPainterPath path;
        path.addRoundedRect(
            QRectF(QPointF(-card.width() / 2, -card.height() / 2), card), 0.08 * s, 0.08 * s);
        QColor white(Qt::white);
        white.setAlphaF(float(opacity));
        p.fillPath(path, white);
        p.restore();
    };
    drawCard(-10, QPointF(-0.08, 0.04), 0.35);
    drawCard(8, QPointF(0.07, 0.06), 0.6);
    drawCard(0, QPointF(0, 0.1), 1.0);

    // The spark.
    const qreal spark = 0.22 * s;
    const QPointF sparkCentre = centre + QPointF(0.22 * s, -0.22 * s);
    Symbols::paint(p,
        QRectF(sparkCentre.x() - spark / 2, sparkCentre.y() - spark / 2, spark, spark),
        QStringLiteral("sparkle"), Qt::white);
    p.restore();
}

void AppMark::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const qreal m = margin(m_size);
    // Sits above the middle because the shadow falls downwards: a size of 100 leaves 19.6 above
    // and 36.4 below.
    paint(p, QPointF(m, m * 0.7), m_size);
}

} // namespace folby
