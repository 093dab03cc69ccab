#pragma once

#include "FolbyUI/Theme/ThemeColor.h"

#include <QLabel>

namespace folby {

// A label whose text colour is a Theme colour resolved when it is painted, so it
// follows the window's appearance without a style sheet. Sizing, wrapping and
// alignment are QLabel's own.
class ThemedLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ThemedLabel(const QString &text, ThemeColor color, QWidget *parent = nullptr);

    void setColor(ThemeColor color);
    // Where a text too long for one line loses characters (the end by default).
    void setElideMode(Qt::TextElideMode mode);
    // With word wrap, at most `lines` lines (0: as many as the text needs); a text that
    // needs more, or holds a word wider than a line, is cut short with "…". The label's
    // text stays the whole text.
    void setMaximumLines(int lines);
    ThemeColor color() const { return m_color; }

    // The lines as they are painted at the present size: the text's own, or cut short
    // with "…".
    QStringList shownLines() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Line
    {
        QString text;
        QRectF rect; // within the label's text area, before vertical alignment
    };
    // The text wrapped between words at `width`, as many lines as the limit allows;
    // `cut` tells whether the text did not fit, its last line then ending in "…".
    QList<Line> wrappedLines(int width, bool *cut) const;
    QRect textArea() const;

    ThemeColor m_color;
    Qt::TextElideMode m_elide = Qt::ElideRight;
    int m_maxLines = 0;
};

} // namespace folby
