#pragma once

#include <QObject>
#include <QRectF>
#include <QTransform>

class QWidget;

namespace folby {

// Follows the pointer over a widget and lifts what the widget paints: scaled by 1.012
// about its centre and 1.5 up while hovered, when enabled and motion is not reduced.
// Hovering is recorded whatever `enabled` says. The widget is repainted on every change.
class HoverLift : public QObject
{
    Q_OBJECT
public:
    HoverLift(QWidget *target, bool enabled);

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool isHovering() const { return m_hovering; }
    bool isLifted() const;
    // The transform to paint with for `rect` (identity when not lifted).
    QTransform transform(const QRectF &rect) const;

signals:
    void hoveringChanged(bool hovering);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_target;
    bool m_enabled;
    bool m_hovering = false;
};

} // namespace folby
