#pragma once

#include "FolbyUI/Theme/Appearance.h"

#include <QColor>
#include <QtGlobal>

namespace folby {

// One colour of the interface: a light and a dark sRGB value (0xRRGGBB) and an
// opacity applied on top. It is resolved each time it is drawn, against the
// appearance of the window it is drawn in, so the same widget tree renders light
// and dark without rebuilding anything. A fixed colour has the same value twice.
struct ThemeColor
{
    quint32 light = 0;
    quint32 dark = 0;
    qreal opacity = 1.0;

    static constexpr ThemeColor pair(quint32 light, quint32 dark, qreal opacity = 1.0)
    {
        return ThemeColor { light, dark, opacity };
    }
    static constexpr ThemeColor fixed(quint32 rgb) { return ThemeColor { rgb, rgb, 1.0 }; }

    constexpr quint32 rgb(Appearance appearance) const
    {
        return appearance == Appearance::dark ? dark : light;
    }
    QColor resolve(Appearance appearance) const
    {
        QColor c = QColor::fromRgb(QRgb(0xFF000000u | rgb(appearance)));
        c.setAlphaF(float(opacity));
        return c;
    }
    // The same colour at another opacity (multiplied with its own).
    constexpr ThemeColor withOpacity(qreal factor) const
    {
        return ThemeColor { light, dark, opacity * factor };
    }

    friend constexpr bool operator==(const ThemeColor &, const ThemeColor &) = default;
};

} // namespace folby
