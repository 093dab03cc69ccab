/*
 * Draws tick boxes, menu separators and scroll bars in colours chosen from the option's palette,
 * and hands the other elements to the Fusion base style. For a scroll bar, drawComplexControl()
 * asks subControlRect() where the slider is, so what is painted and what the geometry reports to
 * callers come from one calculation. The knob itself goes through drawKnob(), which splits a long
 * vertical one into two caps and a banded middle.
 */
#include "FolbyUI/Theme/FolbyStyle.h"

#include "FolbyUI/Theme/PaintBands.h"
#include "FolbyUI/Theme/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOption>

#include <cmath>

namespace folby {

namespace {

// The look a palette was made for: Theme's dark palette has a dark window colour.
Appearance appearanceOf(const QPalette &palette)
{
    // lightness() runs from 0 to 255, so 127 counts as dark and 128 as light.
    return palette.color(QPalette::Window).lightness() < 128 ? Appearance::dark : Appearance::light;
}

// Only the alpha of the text colour is replaced, so separators and knobs turn light or dark
// together with the text.
QColor ink(const QPalette &palette, int alpha)
{
    QColor c = palette.color(QPalette::WindowText);
    c.setAlpha(alpha);
    return c;
}

} // namespace

// The proxy takes ownership of the Fusion style it is given.
FolbyStyle::FolbyStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{ }

void FolbyStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option,
    QPainter *painter, const QWidget *widget) const
{
    if (element != PE_IndicatorCheckBox) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const Appearance a = appearanceOf(option->palette);
    // A partly ticked box counts as on: it gets the accent fill too, and the mark drawn on it
    // tells the two apart.
    const bool on = option->state & (State_On | State_NoChange);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (!(option->state & State_Enabled))
        painter->setOpacity(0.45);
    // Half a pixel in on each side puts the one-pixel outline on pixel centres, so that it stays
    // sharp at ratio 1.
    const QRectF box = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, 3.5, 3.5);
    if (on) {
        painter->fillPath(shape, Theme::accent.resolve(a));
        QPen pen(Theme::onAccent.resolve(a), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter->setPen(pen);
        const QRectF r = box.adjusted(3, 3, -3, -3);
        if (option->state & State_NoChange) {
            painter->drawLine(
                QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
        } else {
            // The tick runs from middle left to the bottom and up to the top right. For a 14 × 14
            // rect at the origin the points are (3.5, 7), (6.16, 10.5) and (10.5, 4).
            const QPointF points[] = { { r.left(), r.center().y() },
                { r.left() + r.width() * 0.38, r.bottom() }, { r.right(), r.top() + 0.5 } };
            painter->drawPolyline(points, 3);
        }
    } else {
        painter->fillPath(shape, Theme::fieldBackground.resolve(a));
        painter->setPen(QPen(Theme::textTertiary.resolve(a), 1));
        painter->drawPath(shape);
    }
    // The focus ring needs both flags, so a box focused by a mouse click does not get one.
    if (option->state & State_HasFocus && option->state & State_KeyboardFocusChange) {
        painter->setPen(QPen(Theme::accent.withOpacity(0.6).resolve(a), 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(box.adjusted(-1.5, -1.5, 1.5, 1.5), 5, 5);
    }
    painter->restore();
}

void FolbyStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
    const QWidget *widget) const
{
    // The cast gives null for an option of another type, which is why item is tested before its
    // menuItemType is read.
    const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
    if (element == CE_MenuItem && item && item->menuItemType == QStyleOptionMenuItem::Separator) {
        painter->save();
        // The base style is skipped for separators, so the row's background has to be filled here
        // before the line.
        painter->fillRect(option->rect, option->palette.window());
        const int y = option->rect.center().y();
        painter->fillRect(QRect(option->rect.left() + 8, y, option->rect.width() - 16, 1),
            ink(option->palette, appearanceOf(option->palette) == Appearance::dark ? 60 : 40));
        painter->restore();
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

// Its rounded ends are each clipped from a shorter knob, and the straight part between
// them is filled in bands; the pieces meet on whole pixels, each pixel drawn once.
void FolbyStyle::drawKnob(QPainter &painter, const QRectF &knob, qreal radius, bool horizontal)
{
    const qreal length = horizontal ? knob.width() : knob.height();
    // An end piece is a whole number of rows at least two radii high, so the curve lies well
    // inside it. A radius of 4 gives 8, and a vertical knob of up to 2 * 8 + 64 = 80 is then drawn
    // whole.
    const qreal end = std::ceil(2 * radius);
    painter.setRenderHint(QPainter::Antialiasing);
    // Only a vertical knob is many rows high (the rows of a horizontal one are few), and
    // a short one is drawn whole.
    if (horizontal || length <= 2 * end + 64) {
        painter.drawRoundedRect(knob, radius, radius);
        return;
    }
    const QRectF top(knob.left(), knob.top(), knob.width(), end);
    const QRectF bottom(knob.left(), knob.bottom() - end, knob.width(), end);
    for (const QRectF &cap : { top, bottom }) {
        painter.save();
        painter.setClipRect(cap, Qt::IntersectClip);
        // The shorter knob is two end pieces high and shares the outer edge of its cap. The clip
        // cuts away its inner half, so its second rounded end does not show.
        const QRectF shorter = cap.top() == knob.top()
            ? QRectF(cap.topLeft(), QSizeF(cap.width(), 2 * end))
            : QRectF(QPointF(cap.left(), cap.bottom() - 2 * end), QSizeF(cap.width(), 2 * end));
        painter.drawRoundedRect(shorter, radius, radius);
        painter.restore();
    }
    // The straight sides between the caps: with a knob 200 high and ends of 8 this covers 8 to
    // 192. It must not overlap the caps, or a translucent brush would show darker rows there.
    fillInBands(painter,
        QRectF(knob.left(), top.bottom(), knob.width(), bottom.top() - top.bottom()),
        painter.brush());
}

void FolbyStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
    QPainter *painter, const QWidget *widget) const
{
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !bar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const QRect slider = subControlRect(control, option, SC_ScrollBarSlider, widget);
    // With nothing to scroll the bar is left unpainted, track included, since the base style is
    // not called for it.
    if (slider.isEmpty() || bar->minimum == bar->maximum)
        return;
    const bool horizontal = bar->orientation == Qt::Horizontal;
    // The knob is stronger only while the pointer is over it or it is held, not when another part
    // of the bar is active.
    const bool active = (option->activeSubControls & SC_ScrollBarSlider)
        && (option->state & (State_MouseOver | State_Sunken));
    // Three units are taken off each side across the bar and two off each end: a slider 14 wide
    // leaves a knob 8 wide, with a radius of 4.
    const QRectF knob = horizontal ? QRectF(slider).adjusted(2, 3, -2, -3)
                                   : QRectF(slider).adjusted(3, 2, -3, -2);
    const qreal radius = (horizontal ? knob.height() : knob.width()) / 2;
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(ink(option->palette, active ? 140 : 80));
    drawKnob(*painter, knob, radius, horizontal);
    painter->restore();
}

QRect FolbyStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option,
    SubControl subControl, const QWidget *widget) const
{
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !bar)
        return QProxyStyle::subControlRect(control, option, subControl, widget);
    // The whole bar is the track: no arrow buttons.
    const QRect r = option->rect;
    const bool horizontal = bar->orientation == Qt::Horizontal;
    const int length = horizontal ? r.width() : r.height();
    // Widened before subtracting, because the distance between two int limits may not fit an int.
    const qint64 range = qint64(bar->maximum) - bar->minimum;
    int sliderLength = length;
    if (range > 0) {
        // The slider takes the page's share of the whole content: a bar 200 long with range 300
        // and page step 100 gives 200 * 100 / 400 = 50.
        sliderLength = int(qint64(length) * bar->pageStep / (range + bar->pageStep));
        // The lower bound is itself held to the bar's length, so on a very short bar qBound()
        // never gets a minimum above its maximum.
        sliderLength = qBound(
            qMin(length, pixelMetric(PM_ScrollBarSliderMin, option, widget)), sliderLength, length);
    }
    // The slider can travel over the length it does not fill. In the example above that is 150, so
    // position 150 of 300 starts it at 75.
    const int start = sliderPositionFromValue(
        bar->minimum, bar->maximum, bar->sliderPosition, length - sliderLength, bar->upsideDown);
    // Turns two offsets along the bar into a rect of its full thickness; an end before the start
    // gives an empty one.
    const auto span = [&](int from, int to) {
        return horizontal ? QRect(r.left() + from, r.top(), qMax(0, to - from), r.height())
                          : QRect(r.left(), r.top() + from, r.width(), qMax(0, to - from));
    };
    // The slider and the two page areas share their edges, so they tile the bar without gaps: in
    // the example 0 to 75, 75 to 125 and 125 to 200.
    switch (subControl) {
    case SC_ScrollBarGroove:
        return r;
    case SC_ScrollBarSlider:
        return span(start, start + sliderLength);
    case SC_ScrollBarSubPage:
        return span(0, start);
    case SC_ScrollBarAddPage:
        return span(start + sliderLength, length);
    case SC_ScrollBarAddLine:
    case SC_ScrollBarSubLine:
    case SC_ScrollBarFirst:
    case SC_ScrollBarLast:
        return {};
    default:
        break;
    }
    return QProxyStyle::subControlRect(control, option, subControl, widget);
}

} // namespace folby
