#pragma once

#include "FolbyUI/Theme/ThemeColor.h"

#include <QWidget>

namespace folby {

// A byte count as a large figure: the number in bold at `size`, the unit at half the
// size in semibold at 75 %, on one baseline, both in `color`.
class BigBytes : public QWidget
{
    Q_OBJECT
public:
    BigBytes(qint64 bytes, qreal size, ThemeColor color, QWidget *parent = nullptr);

    void setBytes(qint64 bytes);
    qint64 bytes() const { return m_bytes; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qint64 m_bytes;
    qreal m_size;
    ThemeColor m_color;
};

} // namespace folby
