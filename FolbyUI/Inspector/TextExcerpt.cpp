/*
 * Shows read-only text in a QTextEdit with hidden scroll bars, whose height is fixed to fit the
 * lines on show. The constructor, setExpanded() and each resize go through fitHeight(), which lays
 * the document out at the viewport's width and asks heightOfLines() where the last wanted line
 * ends. Lines here are wrapped lines, so a new width can mean a new height for the same text.
 */
#include "FolbyUI/Inspector/TextExcerpt.h"

#include "FolbyUI/Theme/Theme.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QWheelEvent>

namespace folby {

TextExcerpt::TextExcerpt(const QString &text, int lines, QWidget *parent)
    : QTextEdit(parent)
    , m_lines(lines)
{
    setObjectName(QStringLiteral("inspectorText"));
    setAccessibleName(QStringLiteral("Text in this file"));
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setFont(Theme::plainFont(11.5));
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    document()->setDocumentMargin(0);
    // The limit counts UTF-16 code units, and the ellipsis comes on top of it.
    setPlainText(text.size() > maxShown ? text.left(maxShown) + QStringLiteral("\u2026") : text);
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    QTextBlockFormat spaced;
    spaced.setLineHeight(2, QTextBlockFormat::LineDistanceHeight);
    // Has to follow setPlainText(), since the spacing is merged into the blocks that exist at this
    // point.
    all.mergeBlockFormat(spaced);
    fitHeight();
}

void TextExcerpt::setExpanded(bool expanded)
{
    if (m_expanded == expanded)
        return;
    m_expanded = expanded;
    fitHeight();
}

// Keeps the bottom of the last line it takes. With a limit of 6 and paragraphs wrapping into 4 and
// 5 lines, it stops after the second line of the second paragraph. A negative limit never matches,
// so the walk reaches the end.
int TextExcerpt::heightOfLines(int lines, int *counted) const
{
    QAbstractTextDocumentLayout *layout = document()->documentLayout();
    int seen = 0;
    qreal bottom = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const QRectF box = layout->blockBoundingRect(block);
        const QTextLayout *text = block.layout();
        for (int i = 0; text && i < text->lineCount(); ++i) {
            if (lines >= 0 && seen == lines)
                break;
            const QTextLine line = text->lineAt(i);
            // A line's y is relative to its block, hence the block's top; the 2 matches the line
            // distance set in the constructor.
            bottom = box.top() + line.y() + line.height() + 2;
            ++seen;
        }
        // The break above leaves only the inner loop; this one ends the walk over the blocks.
        if (lines >= 0 && seen == lines)
            break;
    }
    if (counted)
        *counted = seen;
    return int(std::ceil(bottom));
}

int TextExcerpt::shownLines() const
{
    int counted = 0;
    heightOfLines(m_expanded ? -1 : m_lines, &counted);
    return counted;
}

void TextExcerpt::fitHeight()
{
    // Must come before measuring, as it decides the wrapping. The 240 serves while the viewport
    // has no width.
    document()->setTextWidth(viewport()->width() > 0 ? viewport()->width() : 240);
    const int h = qMax(heightOfLines(m_expanded ? -1 : m_lines), fontMetrics().height());
    // A changed height leads back here through resizeEvent(); the second pass finds the same
    // height and stops.
    if (h != height())
        setFixedHeight(h);
    verticalScrollBar()->setValue(0);
}

QSize TextExcerpt::sizeHint() const { return QSize(240, height()); }

QSize TextExcerpt::minimumSizeHint() const { return QSize(60, height()); }

void TextExcerpt::resizeEvent(QResizeEvent *event)
{
    QTextEdit::resizeEvent(event);
    fitHeight();
}

void TextExcerpt::paintEvent(QPaintEvent *event)
{
    const QColor ink = Theme::color(Theme::textSecondary, this);
    // Setting the palette asks for another repaint, so it is done only when the theme's ink has
    // changed.
    if (palette().color(QPalette::Text) != ink) {
        QPalette pal = palette();
        pal.setColor(QPalette::Text, ink);
        pal.setColor(QPalette::Base, Qt::transparent);
        pal.setColor(QPalette::Highlight, Theme::color(Theme::accentSoft, this));
        pal.setColor(QPalette::HighlightedText, Theme::color(Theme::text, this));
        setPalette(pal);
    }
    QTextEdit::paintEvent(event);
}

void TextExcerpt::wheelEvent(QWheelEvent *event)
{
    // The text never scrolls by itself: the inspector's column does.
    event->ignore();
}

} // namespace folby
