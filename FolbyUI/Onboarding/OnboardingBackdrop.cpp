/*
 * Fills a rectangle with the theme background and lays two radial glows over it. The drawing is a
 * static function that takes the widget to resolve colours against, so it can also paint onto
 * another painter.
 */
#include "FolbyUI/Onboarding/OnboardingBackdrop.h"

#include "FolbyUI/Theme/Theme.h"

#include <QPainter>
#include <QRadialGradient>

namespace folby {

namespace {
constexpr ThemeColor kViolet = ThemeColor::pair(0x7C5CFA, 0x9D85FF);

void glow(QPainter &p, const QRectF &rect, QPointF unit, qreal radius, QColor color)
{
    // The centre is a fraction of the rectangle while the radius is fixed: (0.1, 0.05) in 860 ×
    // 600 is the point (86, 30).
    const QPointF centre(
        rect.left() + unit.x() * rect.width(), rect.top() + unit.y() * rect.height());
    QRadialGradient g(centre, radius);
    g.setColorAt(0, color);
    // Fading to the same colour at alpha 0 keeps the hue. Past the radius the gradient stays
    // transparent, so filling the whole rectangle leaves the rest untouched.
    color.setAlpha(0);
    g.setColorAt(1, color);
    p.fillRect(rect, g);
}
} // namespace

OnboardingBackdrop::OnboardingBackdrop(QWidget *parent)
    : QWidget(parent)
{ }

void OnboardingBackdrop::paint(QPainter &p, const QRectF &rect, const QWidget *source)
{
    p.fillRect(rect, Theme::color(Theme::background, source));
    glow(p, rect, QPointF(0.1, 0.05), 520, Theme::color(Theme::accent.withOpacity(0.2), source));
    glow(p, rect, QPointF(0.95, 0.95), 480, Theme::color(kViolet.withOpacity(0.13), source));
}

void OnboardingBackdrop::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paint(p, QRectF(rect()), this);
}

} // namespace folby
