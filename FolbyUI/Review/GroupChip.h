#pragma once

#include <QAbstractButton>

namespace folby {

// A filter chip: a title and a count with equal-width digits on a capsule, filled with
// the accent while selected (on-accent text, the count at 80 %), else the neutral fill
// with secondary text and a tertiary count.
class GroupChip : public QAbstractButton
{
    Q_OBJECT
public:
    explicit GroupChip(const QString &title, QWidget *parent = nullptr);

    void setCount(qint64 count);
    qint64 count() const { return m_count; }
    void setSelected(bool selected);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qint64 m_count = 0;
    bool m_selected = false;
};

} // namespace folby
