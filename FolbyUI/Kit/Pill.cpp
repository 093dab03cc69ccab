/*
 * Works out a complete look and hands it to the CapsuleText base, so no painting code is needed
 * here.
 */
#include "FolbyUI/Kit/Pill.h"

#include "FolbyUI/Theme/Theme.h"

namespace folby {

CapsuleText::Look Pill::lookFor(const QString &symbol, ThemeColor color, bool filled)
{
    Look look;
    look.font = Theme::roundedFont(11, QFont::DemiBold);
    look.foreground = filled ? ThemeColor::fixed(0xFFFFFF) : color;
    look.fill = filled ? color : color.withOpacity(0.13);
    look.horizontalPadding = 8;
    look.verticalPadding = 3;
    look.symbol = symbol;
    look.symbolSize = 9.5;
    look.spacing = 4;
    return look;
}

// lookFor is static, so it can run here before the base object exists.
Pill::Pill(
    const QString &text, const QString &symbol, ThemeColor color, bool filled, QWidget *parent)
    : CapsuleText(text, lookFor(symbol, color, filled), parent)
{ }

} // namespace folby
