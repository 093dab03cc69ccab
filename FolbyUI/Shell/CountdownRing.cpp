/*
 * Paints a small ring that empties as time passes. A 100 ms timer, running between showEvent and
 * hideEvent, asks for repaints, and paintEvent works out the remaining part from the clock, so a
 * late tick causes no drift. setStart restarts the countdown by replacing the start time.
 */
#include "FolbyUI/Shell/CountdownRing.h"

#include "FolbyUI/Kit/Motion.h"
#include "FolbyUI/Theme/Theme.h"

#include <QPainter>
#include <QTimer>

#include <cmath>

namespace folby {

CountdownRing::CountdownRing(QDateTime start, double duration, QWidget *parent)
    : QWidget(parent)
    , m_start(std::move(start))
    , m_duration(duration)
    , m_timer(new QTimer(this))
{
    setFixedSize(13, 13);
    m_timer->setInterval(100);
    connect(m_timer, &QTimer::timeout, this, [this] {
        if (!reduceMotion())
            update();
    });
}

void CountdownRing::setStart(const QDateTime &start)
{
    m_start = start;
    update();
}

// Example: 2.5 s into 10 s gives a fraction of 0.25 and returns 0.75, which paintEvent turns into
// a span of 4320 sixteenths of a degree.
double CountdownRing::remaining(const QDateTime &start, double duration, const QDateTime &now)
{
    const double elapsed = double(start.msecsTo(now)) / 1000.0;
    double fraction = elapsed / duration;
    // 0 / 0 gives NaN and 1 / 0 infinity; both count as time up.
    if (std::isnan(fraction) || !(fraction < 1.0))
        fraction = 1.0;
    return 1.0 - fraction;
}

void CountdownRing::showEvent(QShowEvent *event)
{
    m_timer->start();
    QWidget::showEvent(event);
}

void CountdownRing::hideEvent(QHideEvent *event)
{
    m_timer->stop();
    QWidget::hideEvent(event);
}

void CountdownRing::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = Theme::appearanceOf(this);
    // The pen is 2 wide and centred on the outline, so the inset of 1 keeps the stroke inside the
    // widget.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPen track(Theme::accent.withOpacity(0.2).resolve(a), 2);
    track.setCapStyle(Qt::FlatCap);
    p.setPen(track);
    p.drawEllipse(r);
    const double left = remaining(m_start, m_duration, QDateTime::currentDateTime());
    if (left <= 0)
        return;
    QPen arc(Theme::accent.resolve(a), 2);
    arc.setCapStyle(Qt::RoundCap);
    p.setPen(arc);
    // From 12 o'clock, clockwise (Qt's angles run counter-clockwise in 1/16 degree).
    p.drawArc(r, 90 * 16, -int(std::round(left * 360 * 16)));
}

} // namespace folby
