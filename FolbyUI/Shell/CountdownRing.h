#pragma once

#include <QDateTime>
#include <QWidget>

class QTimer;

namespace folby {

// A ring that empties clockwise from the top over `duration` seconds from `start`: a
// faint accent track and the remaining arc over it. Redrawn at most ten times a second
// while shown; under reduce motion it is not redrawn by the clock.
class CountdownRing : public QWidget
{
    Q_OBJECT
public:
    CountdownRing(QDateTime start, double duration, QWidget *parent = nullptr);

    void setStart(const QDateTime &start);
    QDateTime start() const { return m_start; }
    double duration() const { return m_duration; }

    // The part of the ring still drawn at `now`: 1 at the start, 0 from `duration` on
    // (also for a zero duration).
    static double remaining(const QDateTime &start, double duration, const QDateTime &now);

    QSize sizeHint() const override { return QSize(13, 13); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QDateTime m_start;
    double m_duration;
    QTimer *m_timer;
};

} // namespace folby
