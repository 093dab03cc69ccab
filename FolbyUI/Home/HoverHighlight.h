#pragma once

#include <QAbstractButton>

class QHBoxLayout;
class QPainter;

namespace folby {

// A row that is one button, with the soft highlight behind it while the pointer is
// over it: a rounded rectangle (radius 8) of the neutral fill at 90 %, exactly the
// row's size, not animated. The row's own padding is the highlight's margin. Its
// children pass the pointer through to the row.
class HoverHighlight : public QAbstractButton
{
    Q_OBJECT
public:
    explicit HoverHighlight(QWidget *parent = nullptr);
    QHBoxLayout *rowLayout() const { return m_layout; }

    // The highlight alone, for rows painted by a delegate.
    static void paint(QPainter &painter, const QRectF &rect, bool on, const QWidget *themeSource);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void childEvent(QChildEvent *event) override;

private:
    QHBoxLayout *m_layout;
    bool m_on = false;
};

} // namespace folby
