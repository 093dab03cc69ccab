#include "FolbyUI/QuickFind/QuickFindPanel.h"

#include "FolbyUI/Desktop/Compositor.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

namespace folby {

QuickFindPanel::QuickFindPanel(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("quickFindPanel"));
    setAccessibleName(QStringLiteral("Quick Find"));
    setWindowTitle(QStringLiteral("Quick Find"));
    // Rounded corners need a compositor; without one the view paints square corners.
    if (Compositor::isActive())
        setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating, false);
}

QPoint QuickFindPanel::placement(const QRect &area, const QSize &panel)
{
    // Screen coordinates grow downwards: 62 % from the bottom is 38 % from the top.
    const qreal centreX = area.x() + area.width() * 0.5;
    const qreal centreY = area.y() + area.height() * (1.0 - 0.62);
    return QPoint(qRound(centreX - panel.width() * 0.5), qRound(centreY - panel.height() * 0.5));
}

void QuickFindPanel::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The panel moves when dragged by its background.
void QuickFindPanel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        if (QWindow *w = windowHandle(); w && w->startSystemMove())
            return;
        m_dragFrom = event->globalPosition().toPoint() - frameGeometry().topLeft();
    }
    QWidget::mousePressEvent(event);
}

void QuickFindPanel::mouseMoveEvent(QMouseEvent *event)
{
    if ((event->buttons() & Qt::LeftButton) && !m_dragFrom.isNull())
        move(event->globalPosition().toPoint() - m_dragFrom);
    QWidget::mouseMoveEvent(event);
}

} // namespace folby
