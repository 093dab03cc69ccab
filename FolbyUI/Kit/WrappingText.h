#pragma once

#include "FolbyUI/Theme/ThemeColor.h"

#include <QString>
#include <QWidget>

class QTextLayout;

namespace folby {

// Text in a Theme colour that wraps between words where it can and inside a word where
// a word is wider than the line (a long file name, a path), so it never asks for more
// width than its column has. With a line limit, the last line ends in "…" and the
// tooltip holds the whole text. The mouse selects it (double-click: all of it), Ctrl+C
// and the context menu copy it, and a selection is offered to middle-click paste: what
// is copied is always the text itself, never a break the layout chose.
class WrappingText : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
public:
    WrappingText(const QString &text, ThemeColor color, QWidget *parent = nullptr);
    ~WrappingText() override;

    QString text() const { return m_text; }
    void setText(const QString &text);
    // At most `lines` lines (0: as many as the text needs).
    void setMaximumLines(int lines);
    // Where each line sits across the width (leading by default).
    void setAlignment(Qt::Alignment alignment);
    void setSelectable(bool selectable);

    // What the lines show at the present width: the text, or its start and "…".
    QString shownText() const;
    bool isElided() const;
    int lineCount() const;
    // The widest line at the present width, in pixels.
    int paintedWidth() const;
    QString selectedText() const;
    void selectAll();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    // Lays the text out for `width` (cached for the last width asked).
    const QTextLayout &layoutFor(int width) const;
    void textChanged();
    int cursorAt(const QPoint &point) const;
    // A position in the shown text as a position in the text ("…" stands for the rest).
    int textPosition(int shownPosition) const;
    void copyTo(bool selection) const;

    QString m_text;
    ThemeColor m_color;
    int m_maxLines = 0;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    bool m_selectable = false;
    int m_anchor = 0;
    int m_cursor = 0;
    bool m_selecting = false;

    mutable QTextLayout *m_layout = nullptr;
    mutable int m_laidWidth = -1;
    mutable QString m_shown;
    mutable bool m_elided = false;
};

} // namespace folby
