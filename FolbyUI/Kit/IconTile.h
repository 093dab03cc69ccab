#pragma once

#include "FolbyUI/Theme/ThemeColor.h"

#include <QWidget>

class QPainter;

namespace folby {

// The rounded, tinted square with a symbol that leads sidebar rows, cards and chips:
// a pale wash of its colour, or (filled) a gradient of it with a white symbol and a
// coloured shadow. The widget is the tile plus room for that shadow; paint() draws a
// tile anywhere (item delegates use it).
class IconTile : public QWidget
{
    Q_OBJECT
public:
    IconTile(QString symbol, ThemeColor color, qreal size, bool filled = false,
        QWidget *parent = nullptr);

    void setSymbol(const QString &symbol);
    void setColor(ThemeColor color);
    QString symbol() const { return m_symbol; }
    ThemeColor color() const { return m_color; }
    bool isFilled() const { return m_filled; }

    // Room around the tile for its shadow, on every side.
    static constexpr int shadowMargin = 3;
    static qreal cornerRadius(qreal size) { return size * 0.3; }
    static qreal symbolSize(qreal size) { return size * 0.47; }

    // Draws the tile in the square `tile` (the shadow falls outside it).
    static void paint(QPainter &painter, const QRectF &tile, const QString &symbol,
        const QColor &color, bool filled);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    ThemeColor m_color;
    qreal m_size;
    bool m_filled;
};

} // namespace folby
