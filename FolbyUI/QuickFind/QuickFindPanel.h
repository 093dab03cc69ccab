#pragma once

#include <QWidget>

namespace folby {

// The floating window of Quick Find: frameless, above other windows, without a
// taskbar entry, transparent around the card its view draws. Escape that reaches the
// window itself closes it.
class QuickFindPanel : public QWidget
{
    Q_OBJECT
public:
    explicit QuickFindPanel(QWidget *parent = nullptr);

    // Where the panel goes on a screen with the available area `area`: centred across,
    // its centre at 62 % of the height measured from the bottom.
    static QPoint placement(const QRect &area, const QSize &panel);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QPoint m_dragFrom;
};

} // namespace folby
