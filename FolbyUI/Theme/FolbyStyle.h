#pragma once

#include <QProxyStyle>

namespace folby {

// The base style (Fusion) with the few controls it draws from its own fixed shades
// redrawn from the window's palette, so they read in light and dark alike: tick boxes
// (an outline in the tertiary text colour, the accent when ticked), menu separators
// (a line of the text colour) and scroll bars (a slim capsule of the text colour on
// no track, without arrow buttons).
class FolbyStyle : public QProxyStyle
{
    Q_OBJECT
public:
    FolbyStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
        const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
        const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
        QPainter *painter, const QWidget *widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option,
        SubControl subControl, const QWidget *widget = nullptr) const override;

    // A scroll bar's knob, a bar of whole pixels with rounded ends of `radius`, in the
    // painter's brush: as drawRoundedRect() draws it, but a long one in pieces of fewer
    // rows. A translucent fill or antialiased edge of more than about a hundred rows is
    // blended by the toolkit on its thread pool while the paint waits for it.
    static void drawKnob(QPainter &painter, const QRectF &knob, qreal radius, bool horizontal);
};

} // namespace folby
