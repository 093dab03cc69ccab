#include "FolbyUI/Onboarding/ScanRing.h"

#include "FolbyUI/Kit/Motion.h"
#include "FolbyUI/Theme/Theme.h"

#include <QConicalGradient>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>

namespace folby {

ScanRing::ScanRing(QWidget *parent)
    : QWidget(parent)
    , m_frame(new QTimer(this))
{
    setObjectName(QStringLiteral("scan.ring"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(sizeHint());
    setAccessibleName(countText() + QStringLiteral(" files found"));
    m_countUp = new QVariantAnimation(this);
    m_countUp->setDuration(160);
    m_countUp->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_countUp, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_shown = v.toInt();
        update();
    });
    m_frame->setInterval(16);
    connect(m_frame, &QTimer::timeout, this, [this] {
        m_angle = m_angleAtStart + 220.0 * m_clock.elapsed() / 1000.0;
        update();
    });
}

void ScanRing::setTurning(bool turning)
{
    // Paused while the crawl is not running, and always under reduced motion.
    const bool run = turning && !reduceMotion();
    if (reduceMotion())
        m_angle = 0;
    if (run == m_frame->isActive())
        return;
    if (run) {
        m_angleAtStart = m_angle;
        m_clock.start();
        m_frame->start();
    } else {
        m_frame->stop();
        update();
    }
}

void ScanRing::setCount(int count)
{
    if (count == m_count)
        return;
    const int from = m_shown;
    m_count = count;
    setAccessibleName(countText() + QStringLiteral(" files found"));
    m_countUp->stop();
    if (reduceMotion() || !isVisible()) {
        m_shown = count;
        update();
        return;
    }
    // The figure counts up to the new value.
    m_countUp->setStartValue(from);
    m_countUp->setEndValue(count);
    m_countUp->start();
}

QString ScanRing::countText() const { return QLocale().toString(m_count); }
QString ScanRing::shownText() const { return QLocale().toString(m_shown); }

void ScanRing::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF circle = QRectF(rect()).adjusted(9, 9, -9, -9); // 200 at the line's centre
    const QColor accent = Theme::color(Theme::accent, this);
    QColor track = accent;
    track.setAlphaF(0.12f);
    p.setPen(QPen(track, 8, Qt::SolidLine, Qt::FlatCap));
    p.drawEllipse(circle);

    // The arc: 0.3 of the circle, from clear to the accent, rotated by the angle.
    p.save();
    p.translate(circle.center());
    p.rotate(m_angle);
    p.translate(-circle.center());
    QConicalGradient g(circle.center(), 0);
    QColor clear = accent;
    clear.setAlphaF(0);
    // The gradient goes once round the circle, clear at 0° to the accent at 360°, so the
    // arc's head (0.3 of the way, clockwise) is at 30 %. Qt's conical gradient runs
    // counter-clockwise, hence the mirrored stops.
    QColor head = accent;
    head.setAlphaF(0.3f);
    g.setColorAt(0.0, clear);
    g.setColorAt(0.7, head);
    g.setColorAt(1.0, clear);
    p.setPen(QPen(QBrush(g), 8, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(circle, 0, int(-0.3 * 360 * 16));
    p.restore();

    // The counter.
    const QFont number = Theme::monospacedDigits(Theme::roundedFont(42, QFont::Bold));
    const QFont caption = Theme::plainFont(13, QFont::Medium);
    const QFontMetricsF nf(number);
    const QFontMetricsF cf(caption);
    const qreal total = nf.height() + 2 + cf.height();
    const qreal top = circle.center().y() - total / 2;
    p.setFont(number);
    p.setPen(Theme::color(Theme::text, this));
    p.drawText(QRectF(0, top, width(), nf.height()), Qt::AlignCenter, shownText());
    p.setFont(caption);
    p.setPen(Theme::color(Theme::textSecondary, this));
    p.drawText(QRectF(0, top + nf.height() + 2, width(), cf.height()), Qt::AlignCenter,
        QStringLiteral("files found"));
}

} // namespace folby
