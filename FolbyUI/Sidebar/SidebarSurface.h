#pragma once

class QPainter;
class QRect;
class QWidget;

namespace folby {

// The sidebar's background: the sidebar colour over the whole column, with a hairline
// one point wide down its trailing edge.
class SidebarSurface
{
public:
    SidebarSurface() = delete;
    static void paint(QPainter &painter, const QRect &rect, const QWidget *themeSource);
};

} // namespace folby
