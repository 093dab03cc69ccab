#pragma once

#include "FolbyUI/Theme/Appearance.h"
#include "FolbyUI/Theme/ThemeColor.h"

#include "FolbyCore/FileCategory.h"
#include "FolbyEngine/CleanupKind.h"

#include <QFont>
#include <QPalette>
#include <QString>

#include <optional>

class QWidget;

namespace folby {

// The one palette and type scale of the interface. Every colour is a light/dark pair
// resolved when it is painted, against the appearance of the window it is painted in
// (appearanceOf), never baked into a style sheet: so light and dark windows can be
// drawn side by side in one process.
class Theme
{
public:
    Theme() = delete;

    // Palette.
    static constexpr ThemeColor accent = ThemeColor::pair(0x0E9F86, 0x3FD6B4);
    static constexpr ThemeColor accentDeep = ThemeColor::pair(0x0A7A6A, 0x1FA88D);
    static constexpr ThemeColor onAccent = ThemeColor::pair(0xFFFFFF, 0x062019);
    static constexpr ThemeColor accentSoft = ThemeColor::pair(0xE3F5F0, 0x173A33);
    static constexpr ThemeColor background = ThemeColor::pair(0xF6F7F6, 0x141615);
    static constexpr ThemeColor surface = ThemeColor::pair(0xFFFFFF, 0x1D201F);
    static constexpr ThemeColor surfaceRaised = ThemeColor::pair(0xFFFFFF, 0x242826);
    static constexpr ThemeColor hairline = ThemeColor::pair(0x000000, 0xFFFFFF, 0.07);
    static constexpr ThemeColor sidebarBackground = ThemeColor::pair(0xEDF1EF, 0x181B1A);
    static constexpr ThemeColor fieldBackground = ThemeColor::pair(0xFFFFFF, 0x232726);
    static constexpr ThemeColor fill = ThemeColor::pair(0xEEF0EF, 0x262A28);
    static constexpr ThemeColor cellBorder
        = ThemeColor::pair(0xE4E7E6, 0x2C302E); // file grid cells
    static constexpr ThemeColor text = ThemeColor::pair(0x16211E, 0xECF1EF);
    static constexpr ThemeColor textSecondary = ThemeColor::pair(0x5D6966, 0x9AA5A2);
    static constexpr ThemeColor textTertiary = ThemeColor::pair(0x8E9996, 0x6C7774);
    static constexpr ThemeColor warning = ThemeColor::pair(0xD97706, 0xF5B041);
    static constexpr ThemeColor danger = ThemeColor::pair(0xD9443A, 0xFF6B60);

    // Fonts. Sizes are the design's points, where one point is one logical pixel.
    static QFont titleFont(); // 26, bold, rounded
    static QFont sectionFont(); // 15, semibold, rounded
    static QFont bodyFont(); // 13
    static QFont captionFont(); // 11.5
    // The interface font at `size` logical pixels. The desktop has no rounded face,
    // so the rounded design is the same face; it is kept apart for the call sites.
    static QFont roundedFont(qreal size, QFont::Weight weight = QFont::Normal);
    static QFont plainFont(qreal size, QFont::Weight weight = QFont::Normal);
    // Digits of equal width (for counts that change in place).
    static QFont monospacedDigits(QFont font);

    // Tints.
    static ThemeColor categoryColor(FileCategory category);
    static ThemeColor cleanupColor(CleanupKind kind);
    // The 18 known download-source kinds by exact match; any other kind one of eight
    // fallback tints chosen by a hash of its Unicode scalars.
    static ThemeColor sourceColor(const QString &kind);
    static int sourceFallbackIndex(const QString &kind);

    // Appearance. A window may carry its own (setWindowAppearance); otherwise it
    // follows the application's: the user's choice (AppearanceSetting), else the
    // desktop's colour scheme.
    static Appearance appearanceOf(const QWidget *widget);
    static Appearance applicationAppearance();
    static std::optional<Appearance> applicationOverride();
    static void setApplicationOverride(std::optional<Appearance> appearance);
    static void setWindowAppearance(QWidget *window, std::optional<Appearance> appearance);
    static QColor color(ThemeColor color, const QWidget *widget)
    {
        return color.resolve(appearanceOf(widget));
    }

    // The standard widgets' palette (Fusion) built from the tokens.
    static QPalette palette(Appearance appearance);
    // Fusion style, the application palette of the current appearance, and a palette
    // refresh whenever the desktop's colour scheme changes. Called once at start.
    static void install();
    static void refreshApplicationPalette();
};

} // namespace folby
