#pragma once

#include <QStringList>
#include <QWidget>

namespace folby {

// A row of mutually exclusive options in one rounded track, the chosen one raised.
// Click an option, or use the arrow keys while it has focus.
class SegmentedControl : public QWidget
{
    Q_OBJECT
public:
    SegmentedControl(QStringList options, int width, QWidget *parent = nullptr);
    int currentIndex() const { return m_current; }
    void setCurrentIndex(int index);
    const QStringList &options() const { return m_options; }
    QSize sizeHint() const override;

signals:
    void currentIndexChanged(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QStringList m_options;
    int m_width;
    int m_current = 0;
};

} // namespace folby
