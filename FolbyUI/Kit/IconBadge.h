#pragma once

#include "FolbyUI/Theme/ThemeColor.h"

#include <QWidget>

namespace folby {

// A symbol on a rounded square washed with 14 % of its colour (radius 0.3 × size,
// symbol at 0.45 × size).
class IconBadge : public QWidget
{
    Q_OBJECT
public:
    IconBadge(QString symbol, ThemeColor color, qreal size, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    ThemeColor m_color;
    qreal m_size;
};

} // namespace folby
