/*
 * Paints a two-state switch from the checked state that QAbstractButton keeps, so clicks and the
 * keyboard need no code here. The size chosen at construction sets the focus policy, the insets
 * and the knob's edge.
 */
#include "FolbyUI/Kit/SwitchToggle.h"

#include "FolbyUI/Theme/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>

namespace folby {

SwitchToggle::SwitchToggle(const QString &accessibleName, Size size, QWidget *parent)
    : QAbstractButton(parent)
    , m_size(size)
{
    setCheckable(true);
    setAccessibleName(accessibleName);
    setCursor(Qt::PointingHandCursor);
    if (size == Size::compact) {
        setFocusPolicy(Qt::TabFocus);
        setFixedSize(sizeHint());
    } else {
        // Unlike the compact switch, this one also takes the focus when clicked.
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
}

void SwitchToggle::showValue(bool on)
{
    // Blocking signals lets a stored value be shown without toggled() reporting it as the user's
    // change.
    const QSignalBlocker block(this);
    setChecked(on);
    update();
}

void SwitchToggle::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool compact = m_size == Size::compact;
    const QRectF track = compact ? QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5)
                                 : QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal r = track.height() / 2;
    const ThemeColor off
        = compact ? Theme::text.withOpacity(0.14) : Theme::textTertiary.withOpacity(0.45);
    QColor fill = Theme::color(isChecked() ? Theme::accent : off, this);
    if (!isEnabled())
        fill.setAlphaF(fill.alphaF() * 0.5f);
    QPainterPath capsule;
    capsule.addRoundedRect(track, r, r);
    p.fillPath(capsule, fill);
    if (hasFocus()) {
        p.setPen(QPen(Theme::color(Theme::accent.withOpacity(compact ? 0.6 : 0.5), this), 1.5));
        // No brush is set yet, so only the outline is drawn.
        p.drawPath(capsule);
    }
    // A track 18 high gets a knob of 14, two pixels clear of the edge.
    const qreal knob = track.height() - 4;
    const qreal x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    const QRectF knobRect(x, track.top() + 2, knob, knob);
    if (compact) {
        // A soft shadow half a pixel below, then the knob without an edge.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 40));
        p.drawEllipse(knobRect.translated(0, 0.5));
    } else {
        p.setPen(QPen(QColor(0, 0, 0, 30), 0.5));
    }
    p.setBrush(Qt::white);
    p.drawEllipse(knobRect);
}

} // namespace folby
