/*
 * Paints a score as an arc on a track and eases the arc to its new length when the score changes.
 * setScore() stores the score and sets a target; the animation, or a plain jump, moves m_shown
 * there, and paintEvent() takes the arc from m_shown but the symbol from m_score. So the symbol
 * can change at once while the arc is still on its way.
 */
#include "FolbyUI/Home/TidyRing.h"

#include "FolbyUI/Home/HomeDashboard.h"
#include "FolbyUI/Kit/Motion.h"
#include "FolbyUI/Theme/PaintBands.h"
#include "FolbyUI/Theme/Symbols.h"
#include "FolbyUI/Theme/Theme.h"

#include <QConicalGradient>
#include <QPainter>
#include <QVariantAnimation>

#include <optional>

namespace folby {

TidyRing::TidyRing(int score, QWidget *parent)
    : QWidget(parent)
    , m_score(score)
    , m_shown(HomeDashboard::ringFraction(score))
    , m_animation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("home.tidyRing"));
    setFixedSize(58, 58);
    setAccessibleName(HomeDashboard::ringAccessibleName(score));
    m_animation->setDuration(280);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_shown = v.toReal();
        update();
    });
}

void TidyRing::setScore(int score)
{
    if (score == m_score)
        return;
    m_score = score;
    setAccessibleName(HomeDashboard::ringAccessibleName(score));
    const qreal target = HomeDashboard::ringFraction(score);
    m_animation->stop();
    if (reduceMotion() || !isVisible()) {
        m_shown = target;
        update();
        return;
    }
    // Starts from the length on screen, so a second change while the arc still moves goes on from
    // there without a jump.
    m_animation->setStartValue(m_shown);
    m_animation->setEndValue(target);
    m_animation->start();
}

void TidyRing::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal line = 6;
    const QRectF circle = QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2);
    // The ring, a tall run of antialiased edges, is drawn in bands (see PaintBands.h):
    // Home is painted again each time it comes back.
    const QColor track = Theme::color(Theme::accent.withOpacity(0.14), this);
    std::optional<QPen> arc;
    // At 0 no arc is drawn, as its round caps could still leave a dot at the top.
    if (m_shown > 0) {
        // Angle 0 of the gradient at twelve o'clock, colours running clockwise.
        const QColor start(0x2B, 0xD3, 0xAE);
        // Qt's conical gradient runs counter-clockwise: mirror the stops.
        QConicalGradient cw(circle.center(), 90);
        cw.setColorAt(0.0, start);
        cw.setColorAt(0.5, Theme::color(Theme::accent, this));
        cw.setColorAt(0.999, Theme::color(Theme::accentDeep, this));
        cw.setColorAt(1.0, Theme::color(Theme::accentDeep, this));
        QTransform flip;
        // Mirrors about the vertical line through the centre: with the centre at x = 29 a point at
        // 40 goes to 18, and twelve o'clock stays where it is.
        flip.translate(circle.center().x(), circle.center().y());
        flip.scale(-1, 1);
        flip.translate(-circle.center().x(), -circle.center().y());
        QBrush brush(cw);
        brush.setTransform(flip);
        arc = QPen(brush, line, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
        arc->setMiterLimit(10);
    }
    paintInBands(p, QRectF(rect()), [&](QPainter &band) {
        band.setPen(QPen(track, line, Qt::SolidLine, Qt::FlatCap));
        band.drawEllipse(circle);
        if (arc) {
            band.setPen(*arc);
            // Qt measures arcs in sixteenths of a degree, counter-clockwise when positive: at 0.25
            // the span is -1440, a quarter turn clockwise from the top.
            band.drawArc(circle, 90 * 16, -int(std::round(m_shown * 360 * 16)));
        }
    });
    // For a width of 58 QRect::center() gives 28, so the box starts at 28 + 0.5 - 8.5 = 20, on a
    // whole pixel.
    const qreal side = 17;
    Symbols::paint(p,
        QRectF(
            rect().center().x() + 0.5 - side / 2, rect().center().y() + 0.5 - side / 2, side, side),
        HomeDashboard::ringSymbol(m_score), Theme::color(Theme::accent, this));
}

} // namespace folby
