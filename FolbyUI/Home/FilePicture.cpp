/*
 * Paints a file's placeholder picture in three layers: a neutral fill, a faint wash of the
 * category colour and the centred symbol.
 */
#include "FolbyUI/Home/FilePicture.h"

#include "FolbyUI/Theme/Symbols.h"
#include "FolbyUI/Theme/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace folby::FilePicture {

void paint(QPainter &painter, const QRectF &rect, const FileItem &file, qreal radius,
    const QWidget *themeSource)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(rect, radius, radius);
    painter.fillPath(shape, Theme::color(Theme::fill, themeSource));
    const ThemeColor tint = Theme::categoryColor(file.category);
    painter.fillPath(shape, Theme::color(tint.withOpacity(0.10), themeSource));
    // The shorter side sets the symbol's size, so it stays square: 100 by 60 gives 60 * 0.42 =
    // 25.2, placed 37.4 from the left and 17.4 from the top.
    const qreal side = std::min(rect.width(), rect.height()) * 0.42;
    Symbols::paint(painter,
        QRectF(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side),
        file.category.symbol(), Theme::color(tint, themeSource));
    painter.restore();
}

} // namespace folby::FilePicture
