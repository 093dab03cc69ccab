/*
 * Sizes and draws two capsule button looks without owning a widget: the caller passes the painter,
 * the rectangle and the pressed and enabled state. Each style measures and draws with the same
 * font(), so a rectangle of sizeFor() holds its label. Colours are resolved at each paint for the
 * appearance of themeSource.
 */
#include "FolbyUI/Kit/ButtonStyles.h"

#include "FolbyUI/Kit/Motion.h"
#include "FolbyUI/Theme/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace folby {

QFont PrimaryButtonStyle::font() const { return Theme::roundedFont(13, QFont::DemiBold); }

QSize PrimaryButtonStyle::sizeFor(const QString &label) const
{
    const QFontMetricsF fm(font());
    // The added 28 and 14 are both sides of the 14 × 7 padding; rounding up keeps a fractional
    // text width from being cut.
    return QSize(qCeil(fm.horizontalAdvance(label) + 28), qCeil(fm.height() + 14));
}

ThemeColor PrimaryButtonStyle::labelColor() const
{
    if (!prominent)
        return color;
    return color == Theme::accent ? Theme::onAccent : ThemeColor::fixed(0xFFFFFF);
}

void PrimaryButtonStyle::paint(QPainter &p, const QRectF &rect, const QString &label, bool pressed,
    bool enabled, const QWidget *themeSource) const
{
    const Appearance a = Theme::appearanceOf(themeSource);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The two dimmings multiply: pressed and disabled gives 0.8 × 0.45 = 0.36.
    qreal opacity = pressed ? 0.8 : 1.0;
    if (!enabled)
        opacity *= 0.45;
    p.setOpacity(opacity);
    QRectF r = rect;
    if (pressed && !reduceMotion()) {
        const QPointF c = r.center();
        // 0.49 of each side either way from the centre shrinks a 100 × 30 capsule to 98 × 29.4 in
        // place; the label keeps its font size.
        r = QRectF(c.x() - r.width() * 0.49, c.y() - r.height() * 0.49, r.width() * 0.98,
            r.height() * 0.98);
    }
    QPainterPath capsule;
    capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
    p.fillPath(capsule, (prominent ? color : color.withOpacity(0.12)).resolve(a));
    if (prominent) {
        QPainterPath edge;
        // Half a pixel inwards, so the one-pixel stroke stays inside the filled capsule.
        const QRectF e = r.adjusted(0.5, 0.5, -0.5, -0.5);
        edge.addRoundedRect(e, e.height() / 2, e.height() / 2);
        p.setPen(QPen(QColor(255, 255, 255, 46), 1));
        p.drawPath(edge);
    }
    p.setFont(font());
    p.setPen(labelColor().resolve(a));
    p.drawText(r, Qt::AlignCenter, label);
    p.restore();
}

QFont QuietButtonStyle::font() const { return Theme::plainFont(12, QFont::Medium); }

QSize QuietButtonStyle::sizeFor(const QString &label) const
{
    const QFontMetricsF fm(font());
    return QSize(qCeil(fm.horizontalAdvance(label) + 20), qCeil(fm.height() + 10));
}

ThemeColor QuietButtonStyle::labelColor() const { return Theme::textSecondary; }

void QuietButtonStyle::paint(QPainter &p, const QRectF &rect, const QString &label, bool pressed,
    bool enabled, const QWidget *themeSource) const
{
    const Appearance a = Theme::appearanceOf(themeSource);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (!enabled)
        p.setOpacity(0.45);
    QPainterPath capsule;
    capsule.addRoundedRect(rect, rect.height() / 2, rect.height() / 2);
    p.fillPath(capsule, Theme::fill.withOpacity(pressed ? 1.0 : 0.7).resolve(a));
    p.setFont(font());
    p.setPen(labelColor().resolve(a));
    p.drawText(rect, Qt::AlignCenter, label);
    p.restore();
}

} // namespace folby
