#pragma once

#include <QElapsedTimer>
#include <QWidget>

class QTimer;
class QVariantAnimation;

namespace folby {

// The scan step's progress ring: a faint 200 track, an accent arc of 0.3 of the
// circle turning at 220° a second while the crawl runs, and in the middle the number
// of files found (with the locale's grouping) over "files found". The arc stands
// still when the crawl is not running or motion is reduced (then at angle 0).
class ScanRing : public QWidget
{
    Q_OBJECT
public:
    explicit ScanRing(QWidget *parent = nullptr);

    void setTurning(bool turning);
    void setCount(int count);
    int count() const { return m_count; }
    QString countText() const;
    QString shownText() const;

    QSize sizeHint() const override { return QSize(210, 210); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTimer *m_frame;
    QElapsedTimer m_clock;
    qreal m_angle = 0;
    qreal m_angleAtStart = 0;
    int m_count = 0;
    int m_shown = 0;
    QVariantAnimation *m_countUp;
};

} // namespace folby
