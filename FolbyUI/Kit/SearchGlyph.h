#pragma once

#include <QWidget>

class QPainter;

namespace folby {

// The search mark: a rounded square (corner 0.3 of its side) washed from top-left to
// bottom-right with three greens, a bold white magnifying glass at 0.46 of the side in
// its middle, and a soft green shadow below. The widget leaves room for the shadow.
class SearchGlyph : public QWidget
{
    Q_OBJECT
public:
    explicit SearchGlyph(qreal size, QWidget *parent = nullptr);

    static void paint(QPainter &painter, const QRectF &square);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_size;
};

} // namespace folby
