#pragma once

#include <QWidget>

#include <array>

class QTimer;

namespace folby {

// Three 4-point dots pulsing in a wave from left to right (one period every 2π/5 s),
// redrawn at most every 0.12 s while shown; still, at 70 %, when motion is reduced.
class WorkingDots : public QWidget
{
    Q_OBJECT
public:
    explicit WorkingDots(QWidget *parent = nullptr);

    // The dots' opacities at `seconds` (since the reference date), left to right.
    static std::array<qreal, 3> opacities(double seconds, bool reduceMotion);

    QSize sizeHint() const override { return QSize(18, 8); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QTimer *m_timer;
};

} // namespace folby
