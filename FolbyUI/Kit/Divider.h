#pragma once

#include "FolbyUI/Theme/Theme.h"

#include <QWidget>

namespace folby {

// A line one pixel high across the widget's width, in a Theme colour resolved when it
// is painted (the hairline by default); `inset` leaves that much of its left end bare.
class Divider : public QWidget
{
    Q_OBJECT
public:
    explicit Divider(ThemeColor color = Theme::hairline, int inset = 0, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ThemeColor m_color;
    int m_inset;
};

} // namespace folby
