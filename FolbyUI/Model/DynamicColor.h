#pragma once

#include <QColor>

namespace folby {

// A colour with a light and a dark value; the appearance picks one at paint time.
struct DynamicColor
{
    QColor light;
    QColor dark;

    QColor resolved(bool isDark) const { return isDark ? dark : light; }
    static DynamicColor fromHex(const char *light, const char *dark)
    {
        return { QColor(QLatin1StringView(light)), QColor(QLatin1StringView(dark)) };
    }
    friend bool operator==(const DynamicColor &, const DynamicColor &) = default;
};

} // namespace folby
