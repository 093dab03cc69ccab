/*
 * Watches a widget's events to track the pointer, and hands out a transform that the widget
 * applies in its own paint code. The target is also the parent, so the helper lives no longer than
 * the widget it points to.
 */
#include "FolbyUI/Kit/HoverLift.h"

#include "FolbyUI/Kit/Motion.h"

#include <QEvent>
#include <QWidget>

namespace folby {

HoverLift::HoverLift(QWidget *target, bool enabled)
    : QObject(target)
    , m_target(target)
    , m_enabled(enabled)
{
    target->setAttribute(Qt::WA_Hover);
    target->installEventFilter(this);
}

void HoverLift::setEnabled(bool enabled)
{
    if (enabled != m_enabled) {
        m_enabled = enabled;
        m_target->update();
    }
}

bool HoverLift::isLifted() const { return m_hovering && m_enabled && !reduceMotion(); }

QTransform HoverLift::transform(const QRectF &rect) const
{
    if (!isLifted())
        return {};
    const QPointF c = rect.center();
    QTransform t;
    // Steps apply to a point last to first: centre to the origin, scale, then back 1.5 higher.
    t.translate(c.x(), c.y() - 1.5);
    t.scale(1.012, 1.012);
    t.translate(-c.x(), -c.y());
    return t;
}

bool HoverLift::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_target) {
        const bool enter = event->type() == QEvent::Enter || event->type() == QEvent::HoverEnter;
        const bool leave = event->type() == QEvent::Leave || event->type() == QEvent::HoverLeave;
        // Both kinds of enter event can arrive for one crossing; comparing with the recorded state
        // signals it once.
        if ((enter && !m_hovering) || (leave && m_hovering)) {
            m_hovering = enter;
            m_target->update();
            emit hoveringChanged(m_hovering);
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace folby
