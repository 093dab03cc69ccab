#pragma once

#include <QColor>
#include <QHash>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

namespace folby {

// The interface names its pictograms by symbol names ("doc.text", "magnifyingglass").
// This registry maps each name to a symbolic SVG of the Adwaita icon theme (Debian's
// adwaita-icon-theme, CC-BY-SA 3.0 or LGPL 3), found under the XDG data folders. The
// SVGs are single-colour shapes with partly transparent layers; they are tinted when
// painted (the shape's alpha kept, its colour replaced), so one SVG serves every
// colour and appearance. A few symbols the theme has no likeness for are the
// registry's own shapes, drawn the same way. Rendered pixmaps are cached by name,
// size, colour and scale; the SVGs are read into memory once (see preload()).
// GUI thread only.
class Symbols
{
public:
    Symbols() = delete;

    // Every symbol name the registry knows, sorted.
    static QStringList names();
    static bool isKnown(const QString &symbol);
    // The theme icon a symbol is drawn with ("x-office-document"), empty when unknown
    // or drawn from the registry's own shapes.
    static QString iconName(const QString &symbol);
    // The SVG file of a symbol, empty when the name is unknown, the theme lacks it or
    // the symbol is one of the registry's own shapes.
    static QString filePath(const QString &symbol);
    // Whether the symbol draws: one of the own shapes, or a theme icon that is present.
    static bool resolves(const QString &symbol);

    // The symbol tinted in `color`, `side` logical pixels square at the device pixel
    // ratio `dpr`. A name that does not resolve draws nothing (a null pixmap) and is
    // logged once.
    static QPixmap pixmap(const QString &symbol, qreal side, const QColor &color, qreal dpr = 1.0);
    // Paints the symbol centred in `rect`, as large as fits, at the painter's scale.
    static void paint(
        QPainter &painter, const QRectF &rect, const QString &symbol, const QColor &color);
    // An icon for menus and buttons in one colour.
    static QIcon icon(const QString &symbol, const QColor &color);

    // Finds and reads the theme's SVGs on a thread of its own, so that the GUI thread
    // never reads them; the first symbol drawn waits for it if it has not finished.
    // Without it the first symbol drawn reads them.
    static void preload();

    // Forgets the folders scanned and the cached pixmaps (tests point XDG_DATA_DIRS
    // elsewhere).
    static void reset();
};

} // namespace folby
