#include "FolbyUI/Kit/ThemedLabel.h"

#include "FolbyUI/Theme/Theme.h"

#include <QPainter>
#include <QStyle>

namespace folby {

ThemedLabel::ThemedLabel(const QString &text, ThemeColor color, QWidget *parent)
    : QLabel(text, parent)
    , m_color(color)
{
    setTextFormat(Qt::PlainText);
}

void ThemedLabel::setColor(ThemeColor color)
{
    if (!(color == m_color)) {
        m_color = color;
        update();
    }
}

void ThemedLabel::setElideMode(Qt::TextElideMode mode)
{
    m_elide = mode;
    update();
}

void ThemedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Theme::color(m_color, this));
    int flags = int(alignment());
    if (wordWrap())
        flags |= Qt::TextWordWrap;
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    QString shown = text();
    if (!wordWrap())
        shown = fontMetrics().elidedText(shown, m_elide, area.width());
    style()->drawItemText(&painter, area, flags, pal, isEnabled(), shown, QPalette::WindowText);
}

} // namespace folby
