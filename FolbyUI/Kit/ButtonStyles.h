#pragma once

#include "FolbyUI/Theme/ThemeColor.h"

#include <QFont>
#include <QSize>
#include <QString>

class QPainter;
class QRectF;
class QWidget;

namespace folby {

// The prominent or quiet capsule of a main action: 13 semibold, padded 14 × 7; filled
// with its colour (label on-accent for the accent, else white, with a faint white
// edge) or a 12 % wash of it with a coloured label. Pressed: 80 % opacity, and 98 %
// scale unless motion is reduced.
struct PrimaryButtonStyle
{
    ThemeColor color;
    bool prominent = true;

    QFont font() const;
    QSize sizeFor(const QString &label) const;
    ThemeColor labelColor() const;
    void paint(QPainter &painter, const QRectF &rect, const QString &label, bool pressed,
        bool enabled, const QWidget *themeSource) const;
};

// The quiet secondary action: 12 medium in the secondary text colour, padded 10 × 5,
// on a capsule of the neutral fill at 70 % (100 % while pressed). No scaling.
struct QuietButtonStyle
{
    QFont font() const;
    QSize sizeFor(const QString &label) const;
    ThemeColor labelColor() const;
    void paint(QPainter &painter, const QRectF &rect, const QString &label, bool pressed,
        bool enabled, const QWidget *themeSource) const;
};

} // namespace folby
