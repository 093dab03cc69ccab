#pragma once

#include <QWidget>

class QVariantAnimation;

namespace folby {

// The tidy score as a ring, 58 × 58: a pale accent track, an arc of score ÷ 100 from
// twelve o'clock clockwise in a green-to-accent gradient, and a centre symbol
// (sparkles below 90, a check mark from 90). A new score springs the arc to its
// length, or jumps there when motion is reduced. One accessible element.
class TidyRing : public QWidget
{
    Q_OBJECT
public:
    explicit TidyRing(int score = 0, QWidget *parent = nullptr);
    void setScore(int score);
    int score() const { return m_score; }
    QSize sizeHint() const override { return QSize(58, 58); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_score;
    qreal m_shown;
    QVariantAnimation *m_animation;
};

} // namespace folby
