#pragma once

#include <QAbstractButton>

namespace folby {

// An on/off switch: a capsule in the accent colour when on, the neutral fill when off,
// with a white knob at the matching end. Checkable; Space toggles it from the keyboard.
// Its accessible name is the title of the row it belongs to.
class SwitchToggle : public QAbstractButton
{
    Q_OBJECT
public:
    explicit SwitchToggle(const QString &accessibleName, QWidget *parent = nullptr);

    // Shows a value without emitting toggled/clicked (a value read back from elsewhere).
    void showValue(bool on);

    QSize sizeHint() const override { return QSize(38, 22); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }
};

} // namespace folby
