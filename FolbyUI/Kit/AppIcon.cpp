/*
 * Chooses between the desktop theme's icon, looked up under the bundle ID, and pixmaps painted
 * here through AppMark when the theme has none.
 */
#include "FolbyUI/Kit/AppIcon.h"

#include "FolbyCore/DataDirectory.h"
#include "FolbyUI/Kit/AppMark.h"

#include <QPainter>
#include <QPixmap>

namespace folby {

QString AppIcon::themeName() { return DataDirectory::bundleID(); }

QIcon AppIcon::icon()
{
    const QIcon themed = QIcon::fromTheme(themeName());
    return themed.isNull() ? bundled() : themed;
}

QIcon AppIcon::bundled()
{
    QIcon icon;
    for (const int side : { 16, 22, 24, 32, 48, 64, 128, 256 }) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // The mark's shadow falls below it: a little more room under it than above.
        const qreal mark = side * 0.84;
        // At 128 the mark is about 107.5 wide, with 6.4 above it and about 14 below.
        AppMark::paint(p, QPointF((side - mark) / 2, side * 0.05), mark);
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace folby
