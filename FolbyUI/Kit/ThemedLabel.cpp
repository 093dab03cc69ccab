#include "FolbyUI/Kit/ThemedLabel.h"

#include "FolbyUI/Theme/Theme.h"

#include <QPainter>
#include <QStyle>
#include <QTextLayout>

#include <cmath>

namespace folby {

namespace {

constexpr QChar kEllipsis(0x2026);

QString withoutTrailingSpace(QString text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    text.truncate(end);
    return text;
}

} // namespace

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

void ThemedLabel::setMaximumLines(int lines)
{
    m_maxLines = std::max(0, lines);
    update();
}

QRect ThemedLabel::textArea() const
{
    return contentsRect().adjusted(margin(), margin(), -margin(), -margin());
}

QList<ThemedLabel::Line> ThemedLabel::wrappedLines(int width, bool *cut) const
{
    // Broken as QPainter breaks a word-wrapped text, line breaks included, so that a text
    // that fits shows the same lines either way.
    const QString text = QString(this->text()).replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, font());
    QTextOption option(alignment() & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    const qreal leading = QFontMetricsF(font()).leading();
    QList<QTextLine> laid;
    qreal y = -leading;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        y = std::ceil(y + leading);
        line.setPosition(QPointF(0, y));
        y += line.height();
        laid << line;
        // One line past the limit is enough to know the text is cut.
        if (m_maxLines > 0 && laid.size() > m_maxLines)
            break;
    }
    layout.endLayout();

    *cut = m_maxLines > 0 && laid.size() > m_maxLines;
    if (*cut)
        laid.resize(m_maxLines);
    // A word wider than the line would be cut off at the label's edge without a mark.
    for (const QTextLine &line : laid)
        *cut = *cut || (m_maxLines > 0 && line.naturalTextWidth() > width);
    const QFontMetrics metrics(font());
    QList<Line> lines;
    for (const QTextLine &line : laid) {
        const QRectF rect(0, line.y(), width, line.height());
        QString shown = withoutTrailingSpace(text.mid(line.textStart(), line.textLength()));
        if (*cut && line.lineNumber() == laid.size() - 1) {
            // The last line holds what it can of the rest, then "…".
            QString rest = text.mid(line.textStart());
            rest.replace(QChar::LineSeparator, QLatin1Char(' '));
            shown = metrics.elidedText(rest, Qt::ElideRight, width);
            if (!shown.endsWith(kEllipsis)) {
                // The rest fits once its breaks are spaces: the mark still says more follows.
                shown = metrics.elidedText(
                    rest, Qt::ElideRight, width - metrics.horizontalAdvance(kEllipsis));
                if (!shown.endsWith(kEllipsis))
                    shown += kEllipsis;
            }
        } else if (*cut) {
            shown = metrics.elidedText(shown, Qt::ElideRight, width);
        }
        lines << Line { shown, rect };
    }
    return lines;
}

QStringList ThemedLabel::shownLines() const
{
    const QRect area = textArea();
    if (!wordWrap())
        return { fontMetrics().elidedText(text(), m_elide, area.width()) };
    bool cut = false;
    QStringList shown;
    for (const Line &line : wrappedLines(area.width(), &cut))
        shown << line.text;
    return shown;
}

void ThemedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Theme::color(m_color, this));
    int flags = int(alignment());
    const QRect area = textArea();
    if (wordWrap() && m_maxLines > 0) {
        bool cut = false;
        const QList<Line> lines = wrappedLines(area.width(), &cut);
        if (cut && !lines.isEmpty()) {
            // Line by line, placed in the area as the whole block of lines would be.
            const qreal height = lines.last().rect.bottom();
            qreal top = area.top();
            if (alignment() & Qt::AlignBottom)
                top = area.bottom() + 1 - height;
            else if (alignment() & Qt::AlignVCenter)
                top = area.top() + (area.height() - height) / 2;
            const int across = int(alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignTop;
            for (const Line &line : lines) {
                style()->drawItemText(&painter, line.rect.translated(area.left(), top).toRect(),
                    across, pal, isEnabled(), line.text, QPalette::WindowText);
            }
            return;
        }
    }
    if (wordWrap())
        flags |= Qt::TextWordWrap;
    QString shown = text();
    if (!wordWrap())
        shown = fontMetrics().elidedText(shown, m_elide, area.width());
    style()->drawItemText(&painter, area, flags, pal, isEnabled(), shown, QPalette::WindowText);
}

} // namespace folby
