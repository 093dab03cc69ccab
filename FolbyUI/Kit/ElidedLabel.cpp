/*
 * Shows one line of text cut with an ellipsis to the widget's present width. The full text stays
 * in m_text and in the accessible name; the cut is made anew at each paint, so resizing needs no
 * extra work.
 */
#include "FolbyUI/Kit/ElidedLabel.h"

#include "FolbyUI/Theme/Theme.h"

#include <QEvent>
#include <QPainter>

namespace folby {

ElidedLabel::ElidedLabel(
    const QString &text, ThemeColor color, Qt::TextElideMode mode, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_color(color)
    , m_mode(mode)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(text);
}

void ElidedLabel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void ElidedLabel::setColor(ThemeColor color)
{
    m_color = color;
    update();
}

void ElidedLabel::setStrikeOut(bool strike)
{
    QFont f = font();
    f.setStrikeOut(strike);
    // Setting the font raises a FontChange, through which changeEvent() renews the size hint.
    setFont(f);
}

void ElidedLabel::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics fm(font());
    // The spare pixel guards against rounding, which could otherwise elide a text at its own
    // preferred width.
    return QSize(fm.horizontalAdvance(m_text) + 1, fm.height());
}

// Lets a layout squeeze the label to 24 pixels, however long its text.
QSize ElidedLabel::minimumSizeHint() const { return QSize(24, QFontMetrics(font()).height()); }

void ElidedLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(font());
    p.setPen(Theme::color(m_color, this));
    const QString shown = QFontMetrics(font()).elidedText(m_text, m_mode, width());
    p.drawText(rect(), int(m_alignment) | Qt::TextSingleLine, shown);
}

} // namespace folby
