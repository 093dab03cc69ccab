/*
 * Animates three dots from the wall clock: a timer that runs only while the widget is shown asks
 * for repaints, and paintEvent works out the opacities for the current moment. No phase is stored,
 * so late or skipped ticks cannot make the wave drift.
 */
#include "FolbyUI/Kit/WorkingDots.h"

#include "FolbyUI/Kit/Motion.h"

#include <QDateTime>
#include <QPainter>
#include <QTimer>

#include <array>
#include <cmath>

namespace folby {

WorkingDots::WorkingDots(QWidget *parent)
    : QWidget(parent)
    , m_timer(new QTimer(this))
{
    setFixedSize(sizeHint());
    m_timer->setInterval(120);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // The timer keeps ticking under reduced motion and only the repaint is skipped, so the
        // pulse can resume without a restart.
        if (!reduceMotion())
            update();
    });
}

std::array<qreal, 3> WorkingDots::opacities(double seconds, bool reduce)
{
    std::array<qreal, 3> out {};
    // Each dot runs 0.7 rad, or 0.14 s, behind its left neighbour. The negative half of the sine
    // is clamped, so a dot rests at 0.35 for half the period and peaks at 1.0.
    for (int i = 0; i < 3; ++i)
        out[size_t(i)]
            = reduce ? 0.7 : 0.35 + 0.65 * std::max(0.0, std::sin(5 * seconds - 0.7 * i));
    return out;
}

void WorkingDots::showEvent(QShowEvent *event)
{
    m_timer->start();
    QWidget::showEvent(event);
}

void WorkingDots::hideEvent(QHideEvent *event)
{
    m_timer->stop();
    QWidget::hideEvent(event);
}

void WorkingDots::paintEvent(QPaintEvent *)
{
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    const double t = double(reference.msecsTo(QDateTime::currentDateTimeUtc())) / 1000.0;
    const auto alpha = opacities(t, reduceMotion());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QColor fg = palette().color(foregroundRole());
    const qreal y = height() / 2.0;
    for (int i = 0; i < 3; ++i) {
        QColor c = fg;
        c.setAlphaF(float(alpha[size_t(i)]));
        p.setBrush(c);
        // Centres at 2, 9 and 16 with radius 2 fill the width of 18 exactly.
        p.drawEllipse(QPointF(2 + i * 7.0, y), 2, 2);
    }
}

} // namespace folby
