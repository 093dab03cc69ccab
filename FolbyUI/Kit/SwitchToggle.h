#pragma once

#include <QAbstractButton>

namespace folby {

// An on/off switch: a capsule in the accent colour when on, the neutral fill when off,
// with a white knob at the matching end. Checkable; Space toggles it from the keyboard.
// Its accessible name is the title of the row it belongs to. Regular (38 x 22) for a
// settings row, reached by Tab or a click; compact (30 x 18, a lighter wash when off
// and a shadowed knob) for a popover's dense rows, reached by Tab.
class SwitchToggle : public QAbstractButton
{
    Q_OBJECT
public:
    enum class Size { regular, compact };
    explicit SwitchToggle(
        const QString &accessibleName, Size size = Size::regular, QWidget *parent = nullptr);

    // Shows a value without emitting toggled/clicked (a value read back from elsewhere).
    void showValue(bool on);

    QSize sizeHint() const override
    {
        return m_size == Size::compact ? QSize(30, 18) : QSize(38, 22);
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }

private:
    Size m_size;
};

} // namespace folby
