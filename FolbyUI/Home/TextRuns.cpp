#include "FolbyUI/Home/TextRuns.h"

#include "FolbyUI/Theme/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

namespace folby {

TextRuns::TextRuns(QList<Run> runs, QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setRuns(std::move(runs));
}

void TextRuns::setRuns(QList<Run> runs)
{
    m_runs = std::move(runs);
    setAccessibleName(text());
    updateGeometry();
    update();
}

QString TextRuns::text() const
{
    QString all;
    for (const Run &r : m_runs)
        all += r.text;
    return all;
}

QSize TextRuns::sizeHint() const
{
    qreal width = 0, ascent = 0, descent = 0;
    for (const Run &r : m_runs) {
        const QFontMetricsF fm(r.font);
        width += fm.horizontalAdvance(r.text);
        ascent = std::max(ascent, fm.ascent());
        descent = std::max(descent, fm.descent());
    }
    return QSize(int(std::ceil(width)) + 1, int(std::ceil(ascent + descent)));
}

QSize TextRuns::minimumSizeHint() const
{
    return QSize(std::min(40, sizeHint().width()), sizeHint().height());
}

void TextRuns::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    qreal ascent = 0;
    for (const Run &r : m_runs)
        ascent = std::max(ascent, QFontMetricsF(r.font).ascent());
    const qreal top = (height() - sizeHint().height()) / 2.0;
    qreal x = 0;
    for (const Run &r : m_runs) {
        const QFontMetricsF fm(r.font);
        QString shown = r.text;
        const qreal room = width() - x;
        if (fm.horizontalAdvance(shown) > room)
            shown = fm.elidedText(shown, Qt::ElideRight, std::max<qreal>(0, room));
        p.setFont(r.font);
        p.setPen(Theme::color(r.color, this));
        p.drawText(QPointF(x, top + ascent), shown);
        x += fm.horizontalAdvance(shown);
        if (x >= width())
            break;
    }
}

} // namespace folby
