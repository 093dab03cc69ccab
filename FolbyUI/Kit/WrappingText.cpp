/*
 * Shows wrapped text that can be limited to a number of lines and, if wanted, selected and copied.
 * Everything that needs line positions goes through layoutFor, which keeps one layout for one
 * width and rebuilds it when the width differs or textChanged has dropped it. The layout holds the
 * shown text, which may end in "…", and m_anchor and m_cursor are positions in that text.
 * selectedText maps them back to the full text, so a copy can contain more than is visible.
 */
#include "FolbyUI/Kit/WrappingText.h"

#include "FolbyUI/Theme/Theme.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace folby {

namespace {

constexpr QChar kEllipsis(0x2026);

// Lays `text` out in lines of `width`, at most `maxLines` of them (0: no limit).
// Returns whether the whole text found room.
bool layOut(QTextLayout &layout, const QString &text, const QFont &font, Qt::Alignment alignment,
    qreal width, int maxLines)
{
    layout.clearLayout();
    layout.setText(text);
    layout.setFont(font);
    QTextOption option;
    // A word longer than a line is broken inside rather than running past the edge.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setAlignment(alignment & Qt::AlignHorizontal_Mask);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    bool whole = true;
    qreal y = 0;
    int lines = 0;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
        ++lines;
        if (maxLines > 0 && lines == maxLines) {
            // The text is whole only if the last permitted line reaches its end. With a limit of 2
            // and 40 characters, a second line that starts at 18 and holds 15 ends at 33, so the
            // text is cut.
            whole = line.textStart() + line.textLength() >= text.size();
            break;
        }
    }
    layout.endLayout();
    return whole;
}

} // namespace

WrappingText::WrappingText(const QString &text, ThemeColor color, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_color(color)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(text);
}

WrappingText::~WrappingText() { delete m_layout; }

void WrappingText::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    textChanged();
}

void WrappingText::setMaximumLines(int lines)
{
    // Zero and negative limits both mean no limit.
    m_maxLines = std::max(0, lines);
    textChanged();
}

void WrappingText::setAlignment(Qt::Alignment alignment)
{
    // The alignment is part of the finished layout, so changing it takes a new one and not just a
    // repaint.
    m_alignment = alignment;
    textChanged();
}

void WrappingText::setSelectable(bool selectable)
{
    m_selectable = selectable;
    // Focus on click is what brings the copy and select-all keys to keyPressEvent, and
    // focusOutEvent then ends the selection.
    setFocusPolicy(selectable ? Qt::ClickFocus : Qt::NoFocus);
    setCursor(selectable ? Qt::IBeamCursor : Qt::ArrowCursor);
    setContextMenuPolicy(Qt::DefaultContextMenu);
}

// Call this after changing anything the layout is built from, apart from the font, which
// changeEvent handles. The cached width has to be dropped before layoutFor runs, or the old layout
// would be returned, and m_elided is current only after that call, so the tool tip comes last. The
// selection is cleared because its positions belong to the old shown text.
void WrappingText::textChanged()
{
    m_laidWidth = -1;
    m_anchor = m_cursor = 0;
    updateGeometry();
    layoutFor(width());
    setToolTip(m_elided ? m_text : QString());
    update();
}

// Also refreshes m_shown and m_elided, so callers run it before reading either. The reference
// points at the single cached layout, whose lines change with the next call for another width.
const QTextLayout &WrappingText::layoutFor(int width) const
{
    // Widths start at 1, so the -1 set to drop the cache never matches one.
    width = std::max(1, width);
    if (m_layout && width == m_laidWidth)
        return *m_layout;
    if (!m_layout)
        m_layout = new QTextLayout;
    m_laidWidth = width;
    m_shown = m_text;
    // First pass with the full text, which finds out whether it fits and where the last permitted
    // line starts.
    m_elided = !layOut(*m_layout, m_text, font(), m_alignment, width, m_maxLines);
    if (m_elided) {
        // The last line holds what it can of the rest, then "…".
        const QTextLine last = m_layout->lineAt(m_layout->lineCount() - 1);
        const QString rest = m_text.mid(last.textStart());
        QString tail = QFontMetricsF(font()).elidedText(rest, Qt::ElideRight, width - 1);
        // The rest can measure as fitting and come back unmarked; the mark is then added, since
        // textPosition counts on it being the last character.
        if (!tail.endsWith(kEllipsis))
            tail += kEllipsis;
        m_shown = m_text.left(last.textStart()) + tail;
        // Second pass with the shortened text. Its result is ignored on purpose: m_elided must go
        // on telling that the full text did not fit.
        layOut(*m_layout, m_shown, font(), m_alignment, width, m_maxLines);
    }
    return *m_layout;
}

QString WrappingText::shownText() const
{
    layoutFor(width());
    return m_shown;
}

bool WrappingText::isElided() const
{
    layoutFor(width());
    return m_elided;
}

int WrappingText::lineCount() const { return layoutFor(width()).lineCount(); }

int WrappingText::paintedWidth() const
{
    const QTextLayout &layout = layoutFor(width());
    qreal widest = 0;
    for (int i = 0; i < layout.lineCount(); ++i)
        widest = std::max(widest, layout.lineAt(i).naturalTextWidth());
    return int(std::ceil(widest));
}

// Asking for a width other than the present one replaces the cached layout; the next paint or hit
// test lays the text out again at the real width.
int WrappingText::heightForWidth(int width) const
{
    const QTextLayout &layout = layoutFor(width);
    // With no lines, the height is still that of one line of the font.
    if (layout.lineCount() == 0)
        return QFontMetrics(font()).height();
    const QTextLine last = layout.lineAt(layout.lineCount() - 1);
    return int(std::ceil(last.y() + last.height()));
}

QSize WrappingText::sizeHint() const
{
    // Rounded up with one more to spare, so the text does not wrap at its own natural width.
    const int natural = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(m_text))) + 1;
    return QSize(natural, heightForWidth(natural));
}

QSize WrappingText::minimumSizeHint() const
{
    // A few characters wide: a long text wraps or ends in "…" rather than widen its column.
    const QFontMetrics fm(font());
    const int few = fm.horizontalAdvance(QStringLiteral("MM")) + fm.horizontalAdvance(kEllipsis);
    // A text shorter than those few characters asks for no more than its natural width.
    return QSize(std::min(few, sizeHint().width()), fm.height());
}

void WrappingText::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(Theme::color(m_color, this));
    const QTextLayout &layout = layoutFor(width());
    QList<QTextLayout::FormatRange> selections;
    // A drag to the left puts the cursor before the anchor, so the ends are sorted first.
    const int from = std::min(m_anchor, m_cursor);
    const int to = std::max(m_anchor, m_cursor);
    if (to > from) {
        QTextLayout::FormatRange range;
        range.start = from;
        range.length = to - from;
        range.format.setBackground(Theme::color(Theme::accent.withOpacity(0.3), this));
        selections << range;
    }
    layout.draw(&p, QPointF(0, 0), selections);
}

void WrappingText::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The new width can change whether the text is cut, and with it whether the full text is
    // needed as a tool tip.
    layoutFor(width());
    setToolTip(m_elided ? m_text : QString());
}

void WrappingText::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange) {
        // The width is the only key of the cache, so a new font at the same width would otherwise
        // keep the old lines.
        m_laidWidth = -1;
        updateGeometry();
    }
    QWidget::changeEvent(event);
}

int WrappingText::cursorAt(const QPoint &point) const
{
    const QTextLayout &layout = layoutFor(width());
    if (layout.lineCount() == 0)
        return 0;
    // A point below the text falls to the last line, and one above it to the first, so a drag
    // outside the widget still finds a position.
    QTextLine line = layout.lineAt(layout.lineCount() - 1);
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine candidate = layout.lineAt(i);
        if (point.y() < candidate.y() + candidate.height()) {
            line = candidate;
            break;
        }
    }
    return line.xToCursor(point.x(), QTextLine::CursorBetweenCharacters);
}

// Maps a position in the shown text to one in the full text. Up to the "…" the two agree; past it
// stands for the end of the full text. If "Hello w…" is shown, 7 stays 7 and 8 becomes the full
// length.
int WrappingText::textPosition(int shownPosition) const
{
    if (!m_elided)
        return std::clamp(shownPosition, 0, int(m_text.size()));
    const int ellipsis = int(m_shown.size()) - 1;
    return shownPosition <= ellipsis ? shownPosition : int(m_text.size());
}

QString WrappingText::selectedText() const
{
    layoutFor(width());
    const int from = textPosition(std::min(m_anchor, m_cursor));
    const int to = textPosition(std::max(m_anchor, m_cursor));
    return m_text.mid(from, to - from);
}

void WrappingText::selectAll()
{
    layoutFor(width());
    m_anchor = 0;
    // The end of the shown text lies past any "…", so selecting all of a cut text also takes the
    // hidden part.
    m_cursor = int(m_shown.size());
    update();
}

// With `selection` true, writes the selection clipboard that some platforms paste with the middle
// button, and does nothing where there is none; otherwise writes the ordinary clipboard.
void WrappingText::copyTo(bool selection) const
{
    const QString text = selectedText();
    // A plain click selects nothing and must not wipe what was copied before.
    if (text.isEmpty())
        return;
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!selection)
        clipboard->setText(text, QClipboard::Clipboard);
    else if (clipboard->supportsSelection())
        clipboard->setText(text, QClipboard::Selection);
}

void WrappingText::mousePressEvent(QMouseEvent *event)
{
    if (!m_selectable || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Both ends start at the same place, which clears an earlier selection until the pointer
    // moves.
    m_anchor = m_cursor = cursorAt(event->position().toPoint());
    m_selecting = true;
    update();
}

void WrappingText::mouseMoveEvent(QMouseEvent *event)
{
    // Only a left press on selectable text sets m_selecting, so this one flag covers both
    // conditions for moves and releases.
    if (!m_selecting) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    m_cursor = cursorAt(event->position().toPoint());
    update();
}

void WrappingText::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_selecting) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_selecting = false;
    copyTo(true);
}

// Qt sends the second press here instead of to mousePressEvent, so m_selecting stays false and
// moving before the release leaves the whole text selected.
void WrappingText::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!m_selectable || event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    selectAll();
    copyTo(true);
}

void WrappingText::keyPressEvent(QKeyEvent *event)
{
    if (m_selectable && event->matches(QKeySequence::Copy)) {
        copyTo(false);
        return;
    }
    if (m_selectable && event->matches(QKeySequence::SelectAll)) {
        selectAll();
        copyTo(true);
        return;
    }
    QWidget::keyPressEvent(event);
}

void WrappingText::contextMenuEvent(QContextMenuEvent *event)
{
    if (!m_selectable) {
        QWidget::contextMenuEvent(event);
        return;
    }
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("wrappingTextMenu"));
    QAction *copy = menu.addAction(QStringLiteral("Copy"));
    copy->setObjectName(QStringLiteral("wrappingTextMenu.copy"));
    // The menu runs until closed within this call, so the state set here holds for as long as it
    // is open.
    copy->setEnabled(!selectedText().isEmpty());
    connect(copy, &QAction::triggered, this, [this] { copyTo(false); });
    QAction *all = menu.addAction(QStringLiteral("Select All"));
    all->setObjectName(QStringLiteral("wrappingTextMenu.selectAll"));
    connect(all, &QAction::triggered, this, [this] {
        selectAll();
        copyTo(true);
    });
    menu.exec(event->globalPos());
}

void WrappingText::focusOutEvent(QFocusEvent *event)
{
    // The context menu takes the focus for a moment; anything else ends the selection.
    if (event->reason() != Qt::PopupFocusReason && m_anchor != m_cursor) {
        m_anchor = m_cursor = 0;
        update();
    }
    QWidget::focusOutEvent(event);
}

} // namespace folby
