#pragma once

#include <QPixmap>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <functional>

class QPainter;

namespace folby {

// The shadow of a floating widget, painted by a sibling just under it that takes no
// clicks, so that the widget itself can take clicks only where it is drawn (its mask).
// The backdrop keeps the widget's geometry, visibility and place in the stack, and its
// opacity while an opacity effect fades the widget.
class ShadowBackdrop : public QWidget
{
    Q_OBJECT
public:
    // `paint` draws the shadow of the widget as if into the widget's own rectangle; it
    // draws the same for the same size (it is drawn once for each size).
    using Painter = std::function<void(QPainter &, const QRect &)>;
    ShadowBackdrop(QWidget *target, Painter paint);

    // The region of a capsule (a rounded rectangle whose ends are half circles), one
    // pixel wider all round for its antialiased edge.
    static QRegion capsuleRegion(const QRect &capsule);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void follow();

    QPointer<QWidget> m_target;
    Painter m_paint;
    QPixmap m_drawn;
    QSize m_drawnFor;
};

} // namespace folby
