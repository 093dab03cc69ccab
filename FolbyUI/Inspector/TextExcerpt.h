#pragma once

#include <QTextEdit>

namespace folby {

// A file's text, selectable, in the secondary colour at 11.5 with 2 of extra line
// spacing: its first lines only (six) until it is expanded, then all of it. Very long
// texts are shown up to `maxShown` characters.
class TextExcerpt : public QTextEdit
{
    Q_OBJECT
public:
    static constexpr qsizetype maxShown = 200'000;

    explicit TextExcerpt(const QString &text, int lines, QWidget *parent = nullptr);

    void setExpanded(bool expanded);
    // The number of laid-out lines shown at the current width.
    int shownLines() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void fitHeight();
    // The height of the first `lines` laid-out lines (all of them for a negative count).
    int heightOfLines(int lines, int *counted = nullptr) const;

    int m_lines;
    bool m_expanded = false;
};

} // namespace folby
