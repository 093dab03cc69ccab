#include "FolbyUI/Kit/SwitchToggle.h"

#include "FolbyUI/Theme/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>

namespace folby {

SwitchToggle::SwitchToggle(const QString &accessibleName, QWidget *parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setAccessibleName(accessibleName);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SwitchToggle::showValue(bool on)
{
    const QSignalBlocker block(this);
    setChecked(on);
    update();
}

void SwitchToggle::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal r = track.height() / 2;
    QColor fill = isChecked() ? Theme::color(Theme::accent, this)
                              : Theme::color(Theme::textTertiary.withOpacity(0.45), this);
    if (!isEnabled())
        fill.setAlphaF(fill.alphaF() * 0.5f);
    QPainterPath capsule;
    capsule.addRoundedRect(track, r, r);
    p.fillPath(capsule, fill);
    if (hasFocus()) {
        p.setPen(QPen(Theme::color(Theme::accent.withOpacity(0.5), this), 1.5));
        p.drawPath(capsule);
    }
    const qreal knob = track.height() - 4;
    const qreal x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    const QRectF knobRect(x, track.top() + 2, knob, knob);
    p.setPen(QPen(QColor(0, 0, 0, 30), 0.5));
    p.setBrush(Qt::white);
    p.drawEllipse(knobRect);
}

} // namespace folby
