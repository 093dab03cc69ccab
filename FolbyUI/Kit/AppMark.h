#pragma once

#include <QWidget>

class QPainter;

namespace folby {

// Folby's mark: a green rounded square with three white cards fanned over it and a
// small spark at the top-trailing corner; every measure proportional to its size. The
// widget adds room for the mark's shadow; paint() draws it anywhere (tray menu header,
// sidebar brand).
class AppMark : public QWidget
{
    Q_OBJECT
public:
    explicit AppMark(qreal size, QWidget *parent = nullptr);

    // Room around the mark for its shadow, for a mark of `size`.
    static int margin(qreal size);
    // Draws the mark with its top-left corner at `origin`.
    static void paint(QPainter &painter, QPointF origin, qreal size);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_size;
};

} // namespace folby
