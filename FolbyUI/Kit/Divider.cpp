/*
 * Paints a one-pixel-high line, asking the theme for its colour at each paint and skipping the
 * inset on the left.
 */
#include "FolbyUI/Kit/Divider.h"

#include <QPainter>

namespace folby {

Divider::Divider(ThemeColor color, int inset, QWidget *parent)
    : QWidget(parent)
    , m_color(color)
    , m_inset(inset)
{
    setFixedHeight(1);
}

void Divider::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect().adjusted(m_inset, 0, 0, 0), Theme::color(m_color, this));
}

} // namespace folby
