/*
 * Lays out a notice's content in a padded row and paints the tinted background behind it, looking
 * the colour up at each paint.
 */
#include "FolbyUI/Inspector/InspectorNotice.h"

#include "FolbyUI/Theme/Theme.h"

#include <QHBoxLayout>
#include <QPainter>

namespace folby {

InspectorNotice::InspectorNotice(ThemeColor fill, qreal opacity, int spacing, QWidget *parent)
    : QWidget(parent)
    , m_fill(fill)
    , m_opacity(opacity)
{
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(10, 10, 10, 10);
    m_row->setSpacing(spacing);
}

void InspectorNotice::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = Theme::color(m_fill, this);
    // Scales the colour's own alpha: 0.5 at opacity 0.2 gives 0.1.
    fill.setAlphaF(fill.alphaF() * m_opacity);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), 11, 11);
}

} // namespace folby
