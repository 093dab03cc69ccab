/*
 * Gives callers a padded row to fill and paints the background and divider itself, so the divider
 * takes no place in the layout.
 */
#include "FolbyUI/Kit/ReviewBar.h"

#include "FolbyUI/Theme/Theme.h"

#include <QHBoxLayout>
#include <QPainter>

namespace folby {

ReviewBar::ReviewBar(QWidget *parent)
    : QWidget(parent)
    , m_row(new QHBoxLayout(this))
{
    m_row->setContentsMargins(24, 12, 24, 12);
    m_row->setSpacing(10);
}

void ReviewBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The wash goes first, as the divider lies over it.
    p.fillRect(rect(), Theme::color(Theme::surfaceRaised.withOpacity(0.92), this));
    p.fillRect(QRect(0, 0, width(), 1), Theme::color(Theme::hairline, this));
}

} // namespace folby
