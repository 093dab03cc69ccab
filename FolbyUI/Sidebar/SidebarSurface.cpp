/*
 * The fill must come first, since the hairline lies inside it: QRect::right() is left + width - 1,
 * the last column.
 */
#include "FolbyUI/Sidebar/SidebarSurface.h"

#include "FolbyUI/Theme/Theme.h"

#include <QPainter>

namespace folby {

void SidebarSurface::paint(QPainter &painter, const QRect &rect, const QWidget *themeSource)
{
    painter.fillRect(rect, Theme::color(Theme::sidebarBackground, themeSource));
    painter.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()),
        Theme::color(Theme::hairline, themeSource));
}

} // namespace folby
