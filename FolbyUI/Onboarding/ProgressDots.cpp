/*
 * Draws a row of step capsules and animates the move from one step to the next. setCurrent stores
 * the old and new index, then runs one animation whose value paintEvent uses for both capsules,
 * growing one while the other shrinks. With reduced motion the value jumps straight to its end.
 */
#include "FolbyUI/Onboarding/ProgressDots.h"

#include "FolbyUI/Kit/Motion.h"
#include "FolbyUI/Theme/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace folby {

ProgressDots::ProgressDots(int count, int current, QWidget *parent)
    : QWidget(parent)
    , m_count(count)
    , m_current(current)
    , m_previous(current)
    , m_animation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("progressDots"));
    setAccessibleName(QStringLiteral("Step %1 of %2").arg(current + 1).arg(count));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_animation->setDuration(280);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_progress = v.toReal();
        update();
    });
}

void ProgressDots::setCurrent(int current)
{
    if (current == m_current)
        return;
    // The old index must be saved before it is overwritten, since paintEvent shrinks that capsule.
    m_previous = m_current;
    m_current = current;
    setAccessibleName(QStringLiteral("Step %1 of %2").arg(current + 1).arg(m_count));
    // A running animation has to stop first: it would overwrite the progress set below, and
    // start() does nothing while it is still running.
    m_animation->stop();
    if (reduceMotion()) {
        m_progress = 1.0;
        update();
    } else {
        m_progress = 0.0;
        m_animation->start();
    }
}

QSize ProgressDots::sizeHint() const
{
    // One wide capsule, the other dots and the gaps: for 4 steps 22 + 21 + 21 = 64.
    return QSize(22 + (m_count - 1) * 7 + (m_count - 1) * 7, 7);
}

void ProgressDots::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = Theme::color(Theme::accent, this);
    const QColor dim = Theme::color(Theme::textTertiary.withOpacity(0.35), this);
    qreal x = (width() - sizeHint().width()) / 2.0;
    const qreal y = (height() - 7) / 2.0;
    for (int i = 0; i < m_count; ++i) {
        qreal w = 7;
        qreal t = 0; // how far the capsule is towards the current look
        if (i == m_current)
            t = m_progress;
        else if (i == m_previous)
            t = 1 - m_progress;
        // The two moving widths add up to 29 throughout, so the other dots keep their places:
        // halfway both are 14.5, at the end 22 and 7.
        w = 7 + 15 * t;
        QColor c = dim;
        c.setRedF(float(dim.redF() + (accent.redF() - dim.redF()) * t));
        c.setGreenF(float(dim.greenF() + (accent.greenF() - dim.greenF()) * t));
        c.setBlueF(float(dim.blueF() + (accent.blueF() - dim.blueF()) * t));
        c.setAlphaF(float(dim.alphaF() + (accent.alphaF() - dim.alphaF()) * t));
        QPainterPath capsule;
        capsule.addRoundedRect(QRectF(x, y, w, 7), 3.5, 3.5);
        p.fillPath(capsule, c);
        x += w + 7;
    }
}

} // namespace folby
