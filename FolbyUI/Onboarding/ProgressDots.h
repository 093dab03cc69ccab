#pragma once

#include <QWidget>

class QVariantAnimation;

namespace folby {

// Where the first run is: one capsule per step, 7 apart; the current one 22 × 7 in the
// accent, the others 7 × 7 dots. A change of step stretches the new capsule and shrinks
// the old one (at once when motion is reduced). Read out as "Step 2 of 4".
class ProgressDots : public QWidget
{
    Q_OBJECT
public:
    ProgressDots(int count, int current, QWidget *parent = nullptr);

    int count() const { return m_count; }
    int current() const { return m_current; }
    void setCurrent(int current);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_count;
    int m_current;
    int m_previous;
    qreal m_progress = 1.0;
    QVariantAnimation *m_animation;
};

} // namespace folby
