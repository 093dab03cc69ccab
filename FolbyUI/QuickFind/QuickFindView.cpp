/*
 * Builds the search card and keeps it in step with the state. Edits, keys and clicks change the
 * state, and its signals come back to the sync methods, which update the field, chips, tiles,
 * folder line and scroll position. The field keeps the keyboard focus while an event filter on it
 * picks out the keys for moving, opening, previewing and closing. Opening goes through a
 * replaceable function and is followed by the close callback given at construction.
 */
#include "FolbyUI/QuickFind/QuickFindView.h"

#include "FolbyUI/Kit/Divider.h"
#include "FolbyUI/Kit/Keycap.h"
#include "FolbyUI/Kit/Motion.h"
#include "FolbyUI/Kit/Pill.h"
#include "FolbyUI/Kit/SearchGlyph.h"
#include "FolbyUI/Kit/SymbolButton.h"
#include "FolbyUI/Kit/SymbolGlyph.h"
#include "FolbyUI/Kit/ThemedLabel.h"
#include "FolbyUI/Model/SharedFileActions.h"
#include "FolbyUI/QuickFind/QuickFindState.h"
#include "FolbyUI/QuickFind/QuickFindTile.h"
#include "FolbyUI/Rules/InspectorFacts.h"
#include "FolbyUI/Theme/Theme.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace folby {

namespace {

// The search field: its text and placeholder in the Theme's colours of the window it
// is painted in, on no background of its own.
class ThemedField : public QLineEdit
{
protected:
    void paintEvent(QPaintEvent *event) override
    {
        const QColor text = Theme::color(Theme::text, this);
        const QColor placeholder = Theme::color(Theme::textTertiary, this);
        // Setting a palette asks for another repaint, so it happens only when a colour differs;
        // doing it on each paint would keep the field repainting. The two colours compared stand
        // for the whole set, which is renewed together.
        if (palette().color(QPalette::Text) != text
            || palette().color(QPalette::PlaceholderText) != placeholder) {
            QPalette pal = palette();
            pal.setColor(QPalette::Text, text);
            pal.setColor(QPalette::PlaceholderText, placeholder);
            pal.setColor(QPalette::Base, Qt::transparent);
            pal.setColor(QPalette::Highlight, Theme::color(Theme::accentSoft, this));
            pal.setColor(QPalette::HighlightedText, text);
            setPalette(pal);
        }
        QLineEdit::paintEvent(event);
    }
};

// An area filled with a Theme colour.
class Filled : public QWidget
{
public:
    explicit Filled(ThemeColor color)
        : m_color(color)
    { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), Theme::color(m_color, this));
    }

private:
    // Kept as a theme colour and resolved at each paint, so a repaint after a theme change shows
    // the new colour.
    ThemeColor m_color;
};

// A label that elides at its head, for paths.
class HeadElidedLabel : public ThemedLabel
{
public:
    using ThemedLabel::ThemedLabel;
    QSize minimumSizeHint() const override
    {
        // A small fixed minimum lets the layout squeeze the label. With the text's own width as
        // minimum, a long path would push against the hints instead of being elided.
        return QSize(40, ThemedLabel::minimumSizeHint().height());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setFont(font());
        p.setPen(Theme::color(color(), this));
        // Dropping the head keeps the innermost folders readable: a long path may appear as
        // "…/Work/Invoices".
        p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft,
            fontMetrics().elidedText(text(), Qt::ElideLeft, width()));
    }
};

// Builds one entry of the hint bar. The box has no parent until the caller adds it to a layout.
// Its accessible name joins keys and label, as in "Ctrl Y Quick Look".
QWidget *hint(const QStringList &keys, const QString &label)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("quickFindHint"));
    box->setAccessibleName(keys.join(u' ') + u' ' + label);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto *caps = new QHBoxLayout;
    caps->setSpacing(3);
    for (const QString &k : keys)
        caps->addWidget(new Keycap(k));
    row->addLayout(caps);
    auto *text = new ThemedLabel(label, Theme::textSecondary);
    text->setFont(Theme::plainFont(12, QFont::Medium));
    row->addWidget(text);
    return box;
}

} // namespace

QuickFindView::QuickFindView(QuickFindState &state, std::function<void()> close, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_close(std::move(close))
{
    setObjectName(QStringLiteral("quickFindView"));
    setAccessibleName(QStringLiteral("Quick Find"));
    setFixedSize(panelWidth, panelHeight);
    // The default opener fills in just the path of a file item and passes it to the shared
    // actions.
    m_opener = [](const QString &path, bool reveal) {
        FileItem f;
        f.path = path;
        if (reveal)
            SharedFileActions::revealInFiles({ f });
        else
            SharedFileActions::openFiles({ f });
    };

    auto *column = new QVBoxLayout(this);
    // One pixel on each side stays free for the border drawn in paintEvent(); the filled areas
    // inside would otherwise cover it.
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);

    // Search row.
    // The mark's widget carries room for its shadow on every side: the row's insets and
    // the gap after the mark give that room back.
    auto *glyph = new SearchGlyph(34);
    // The room on one side of the mark. With a hint 46 wide it is 6, which makes the left inset
    // 12, the top 10 and the bottom 6. A room above 12 would turn the bottom inset negative, hence
    // the lower bound there.
    const int room = (glyph->sizeHint().width() - 34) / 2;
    auto *search = new QHBoxLayout;
    search->setContentsMargins(18 - room, 16 - room, 18, qMax(0, 12 - room));
    search->setSpacing(12 - room);
    search->addWidget(glyph);
    m_field = new ThemedField;
    m_field->setObjectName(QStringLiteral("quickFindField"));
    m_field->setAccessibleName(QStringLiteral("Find"));
    m_field->setPlaceholderText(
        QStringLiteral("Find anything\u2026 try \u201cinvoice from gmail\u201d"));
    m_field->setFrame(false);
    m_field->setFont(Theme::roundedFont(21, QFont::Medium));
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    // The filter sees key presses before the field does, so it can take the arrows, Enter and
    // Escape away from text editing.
    m_field->installEventFilter(this);
    search->addWidget(m_field, 1);
    // The row's spacing was reduced by the room for the mark's sake; adding it here and after the
    // clear button restores those gaps to 12.
    search->addSpacing(room);
    m_clear = new SymbolButton(QStringLiteral("xmark.circle.fill"), QStringLiteral("Clear"), 15);
    m_clear->setObjectName(QStringLiteral("quickFindClear"));
    // The text is cleared through the state; its queryChanged then empties the field in
    // syncQuery().
    connect(m_clear, &QAbstractButton::clicked, this, [this] { m_state.setQuery(QString()); });
    search->addWidget(m_clear);
    search->addSpacing(room);
    search->addWidget(new Keycap(QStringLiteral("esc")));
    column->addLayout(search);

    // Chips row.
    m_chipsRow = new QWidget;
    m_chipsRow->setObjectName(QStringLiteral("quickFindChips"));
    m_chips = new QHBoxLayout(m_chipsRow);
    m_chips->setContentsMargins(18, 0, 18, 12);
    m_chips->setSpacing(6);
    column->addWidget(m_chipsRow);
    column->addWidget(new Divider);

    // Results.
    m_results = new QStackedWidget;
    m_results->setObjectName(QStringLiteral("quickFindResults"));
    m_strip = new QScrollArea;
    m_strip->setObjectName(QStringLiteral("quickFindStrip"));
    m_strip->setFrameShape(QFrame::NoFrame);
    m_strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_strip->setWidgetResizable(true);
    // The field keeps the keyboard: the strip scrolls only as the selection moves.
    m_strip->setFocusPolicy(Qt::NoFocus);
    m_strip->viewport()->setAutoFillBackground(false);
    m_stripContent = new Filled(Theme::background);
    m_stripLayout = new QHBoxLayout(m_stripContent);
    m_stripLayout->setContentsMargins(18 - 8, 14 - 8, 18 - 8, 14 - 8); // tiles carry 8 of room
    m_stripLayout->setSpacing(0); // the tiles' own room puts 16 between pictures
    m_strip->setWidget(m_stripContent);
    m_results->addWidget(m_strip);
    m_empty = new Filled(Theme::background);
    m_empty->setObjectName(QStringLiteral("quickFindEmpty"));
    auto *emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->setSpacing(8);
    emptyColumn->addStretch(1);
    m_emptyMark = new SymbolGlyph(QString(), 26, Theme::accent);
    m_emptyMark->setMargin(2);
    emptyColumn->addWidget(m_emptyMark, 0, Qt::AlignHCenter);
    m_emptyText = new ThemedLabel(QString(), Theme::textSecondary);
    m_emptyText->setObjectName(QStringLiteral("quickFindEmptyText"));
    m_emptyText->setFont(Theme::plainFont(13.5, QFont::Medium));
    m_emptyText->setAlignment(Qt::AlignHCenter);
    emptyColumn->addWidget(m_emptyText);
    emptyColumn->addStretch(1);
    m_results->addWidget(m_empty);
    column->addWidget(m_results, 1);
    column->addWidget(new Divider);

    // Hint bar.
    auto *hints = new QHBoxLayout;
    hints->setContentsMargins(18, 10, 18, 10);
    hints->setSpacing(16);
    hints->addWidget(hint({ QStringLiteral("\u21B5") }, QStringLiteral("Open")));
    hints->addWidget(hint(
        { QStringLiteral("Ctrl"), QStringLiteral("\u21B5") }, QStringLiteral("Show in Files")));
    hints->addWidget(
        hint({ QStringLiteral("Ctrl"), QStringLiteral("Y") }, QStringLiteral("Quick Look")));
    hints->addWidget(
        hint({ QStringLiteral("\u2190"), QStringLiteral("\u2192") }, QStringLiteral("Move")));
    // The folder line takes all the room the hints leave, at the trailing edge.
    m_folder = new QWidget;
    m_folder->setObjectName(QStringLiteral("quickFindFolder"));
    auto *folderRow = new QHBoxLayout(m_folder);
    folderRow->setContentsMargins(0, 0, 0, 0);
    folderRow->setSpacing(4);
    folderRow->addStretch(1);
    auto *folderMark = new SymbolGlyph(QStringLiteral("folder"), 13, Theme::textTertiary);
    folderMark->setMargin(0);
    folderRow->addWidget(folderMark);
    m_folderText = new HeadElidedLabel(QString(), Theme::textTertiary);
    m_folderText->setObjectName(QStringLiteral("quickFindFolderText"));
    m_folderText->setFont(Theme::plainFont(11.5));
    folderRow->addWidget(m_folderText);
    m_folder->setMinimumWidth(60);
    // Hidden (no selection) it still holds its room: the hints stay where they are.
    QSizePolicy folderPolicy = m_folder->sizePolicy();
    folderPolicy.setRetainSizeWhenHidden(true);
    m_folder->setSizePolicy(folderPolicy);
    hints->addWidget(m_folder, 1);
    column->addLayout(hints);

    connect(&m_state, &QuickFindState::queryChanged, this, &QuickFindView::syncQuery);
    connect(&m_state, &QuickFindState::specChanged, this, &QuickFindView::syncChips);
    connect(&m_state, &QuickFindState::resultsChanged, this, &QuickFindView::syncResults);
    connect(&m_state, &QuickFindState::selectedChanged, this, [this] { syncSelection(true); });
    connect(&m_state, &QuickFindState::focusTokenChanged, this, [this] {
        m_field->setFocus(Qt::OtherFocusReason);
        m_field->selectAll();
    });
    // textEdited reports only the user's edits, unlike textChanged, so the setText() in
    // syncQuery() does not come back here as a new query.
    connect(m_field, &QLineEdit::textEdited, this,
        [this](const QString &text) { m_state.setQuery(text); });
    // The state may already hold a query and results when the view is built, and no signal will
    // repeat them.
    syncQuery();
    syncResults();
}

void QuickFindView::syncQuery()
{
    // While the user types, the two texts already match. Setting the text anyway would move the
    // cursor to the end in the middle of an edit.
    if (m_field->text() != m_state.query())
        m_field->setText(m_state.query());
    m_clear->setVisible(!m_state.query().isEmpty());
    syncChips();
    // The empty page's wording depends on whether something is typed, so it must follow the text
    // even when the results stay empty and send no signal.
    if (m_state.results().isEmpty())
        syncResults();
}

void QuickFindView::syncChips()
{
    // Taking an item out of the layout deletes neither it nor its widget, so both are deleted
    // here. The trailing stretch has no widget, and deleting null does nothing.
    while (QLayoutItem *item = m_chips->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QList<QueryChip> chips = m_state.spec().chips();
    // The text is checked as well as the chips: when it has just been cleared, the spec may still
    // be the previous one, and its chips must not show.
    const bool shown = !chips.isEmpty() && !m_state.query().isEmpty();
    for (const QueryChip &chip : chips) {
        auto *pill = new Pill(chip.label, chip.symbol, Theme::accent, false);
        pill->setObjectName(QStringLiteral("quickFindChip"));
        pill->setAccessibleName(chip.label);
        m_chips->addWidget(pill);
    }
    m_chips->addStretch(1);
    m_chipsRow->setVisible(shown);
}

// Rebuilds the strip from the current results. A tile's index is its position in that list, which
// is what the state's selection refers to, so tiles are replaced as a whole rather than patched.
void QuickFindView::syncResults()
{
    // A running scroll would go on moving the bar after the reset to the start below.
    if (m_scroll)
        m_scroll->stop();
    for (QuickFindTile *tile : m_tiles)
        delete tile;
    m_tiles.clear();
    // Deleting a tile also removes its layout item, so what remains to be taken out is the
    // stretch.
    while (QLayoutItem *item = m_stripLayout->takeAt(0))
        delete item;
    const QList<FileItem> &results = m_state.results();
    for (int i = 0; i < results.size(); ++i) {
        auto *tile = new QuickFindTile(results.at(i), i);
        tile->setFocusPolicy(Qt::NoFocus);
        connect(tile, &QuickFindTile::clicked, this, [this](int index) {
            m_state.setSelected(index);
            // The click came from the mouse, but the next arrow or letter should still go to the
            // field.
            m_field->setFocus(Qt::MouseFocusReason);
        });
        connect(tile, &QuickFindTile::doubleClicked, this, [this](int index) {
            // openSelected() reads the state's selection, so the tile's index must be stored
            // first.
            m_state.setSelected(index);
            openSelected(false);
        });
        m_stripLayout->addWidget(tile);
        m_tiles << tile;
    }
    // Takes up the spare width, so a few tiles stay at the left instead of spreading out.
    m_stripLayout->addStretch(1);
    if (results.isEmpty()) {
        const bool typed = !m_state.query().isEmpty();
        m_emptyMark->setSymbol(typed ? QStringLiteral("questionmark.folder")
                                     : QStringLiteral("sparkle.magnifyingglass"));
        m_emptyText->setText(
            typed ? QStringLiteral("No matches") : QStringLiteral("Start typing to find a file"));
        m_results->setCurrentWidget(m_empty);
    } else {
        m_results->setCurrentWidget(m_strip);
    }
    // Only marks the tile and the folder line; the strip jumps to its start without an animation.
    // If the state then resets its selection to the first file, that signal leads to a scroll of
    // its own.
    syncSelection(false);
    m_strip->horizontalScrollBar()->setValue(0);
}

void QuickFindView::syncSelection(bool scroll)
{
    for (QuickFindTile *tile : m_tiles)
        tile->setSelected(tile->index() == m_state.selected());
    syncFolder();
    // The selection can lie outside the tiles, for instance at 0 when there are no results.
    if (!scroll || m_state.selected() < 0 || m_state.selected() >= m_tiles.size())
        return;
    // Tiles just added may not have their places yet; the content takes its preferred size before
    // a tile's position is read.
    m_stripContent->adjustSize();
    QuickFindTile *tile = m_tiles.at(m_state.selected());
    QScrollBar *bar = m_strip->horizontalScrollBar();
    // Centres the tile as far as the bar allows. Tiles are 146 wide after a margin of 10, so tile
    // 5 has its centre at 812; in a viewport 700 wide the target is 462. Tile 0, with its centre
    // at 82, gives a negative value and is held at the minimum.
    const int target = qBound(bar->minimum(),
        tile->geometry().center().x() - m_strip->viewport()->width() / 2, bar->maximum());
    if (m_scroll)
        m_scroll->stop();
    if (reduceMotion()) {
        bar->setValue(target);
        return;
    }
    auto *animation = new QVariantAnimation(this);
    animation->setDuration(160);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    // Starting from the bar's present value lets quick key presses continue the interrupted scroll
    // without a jump back.
    animation->setStartValue(bar->value());
    animation->setEndValue(target);
    connect(animation, &QVariantAnimation::valueChanged, bar,
        [bar](const QVariant &v) { bar->setValue(v.toInt()); });
    m_scroll = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void QuickFindView::syncFolder()
{
    const std::optional<FileItem> item = m_state.selectedItem();
    // Hiding leaves the old path in the label; it is replaced before the line is next shown.
    m_folder->setVisible(item.has_value());
    if (item) {
        const QString folder = InspectorFacts::tildePath(item->dirPath, InspectorFacts::home());
        m_folderText->setText(folder);
        m_folderText->setToolTip(item->dirPath);
    }
}

void QuickFindView::openSelected(bool reveal)
{
    // The item is a copy, so its path stays valid whatever the opener and the close callback do to
    // the state.
    const std::optional<FileItem> item = m_state.selectedItem();
    if (!item)
        return;
    m_opener(item->path, reveal);
    if (m_close)
        m_close();
}

// Moves the selection and says whether the key was used. Without results it returns false, and the
// arrow moves the cursor in the field as usual.
bool QuickFindView::moveSelection(int step)
{
    if (m_state.results().isEmpty())
        return false;
    // Clamped without wrapping: with five results and item 4 selected, a step of +1 stays at 4,
    // and the state sends no change.
    const int next = qBound(0, m_state.selected() + step, int(m_state.results().size()) - 1);
    m_state.setSelected(next);
    // An open preview follows the selection; a closed one is not opened by moving.
    if (!m_state.quickLookURL().isEmpty()) {
        if (const std::optional<FileItem> item = m_state.selectedItem())
            m_state.setQuickLookURL(QUrl::fromLocalFile(item->path));
    }
    return true;
}

// Returning true consumes the key, and false lets the field handle it. Other objects and other
// event types go to the base class.
bool QuickFindView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_field || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    const bool ctrl = key->modifiers() & Qt::ControlModifier;
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // With Ctrl held the file is revealed in its folder instead of opened.
        openSelected(ctrl);
        return true;
    case Qt::Key_Left:
        return moveSelection(-1);
    case Qt::Key_Right:
        return moveSelection(+1);
    case Qt::Key_Escape:
        // An open preview closes first, then the panel.
        if (!m_state.quickLookURL().isEmpty())
            m_state.setQuickLookURL(QUrl());
        else if (m_close)
            m_close();
        // Consumed in either case, so the same Escape does not travel on to the panel, which would
        // close itself while only the preview was meant to go.
        return true;
    case Qt::Key_Y:
        // A plain y is text and goes to the field.
        if (!ctrl)
            return false;
        // Pressing it again on the same file repeats the request to show and does not close the
        // preview; without a selected file the request is to close.
        if (const std::optional<FileItem> item = m_state.selectedItem())
            m_state.setQuickLookURL(QUrl::fromLocalFile(item->path));
        else
            m_state.setQuickLookURL(QUrl());
        return true;
    default:
        return false;
    }
}

void QuickFindView::setRoundedCorners(bool rounded)
{
    m_rounded = rounded;
    update();
}

void QuickFindView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, m_rounded);
    QPainterPath card;
    const qreal radius = m_rounded ? 18 : 0;
    // The half-pixel inset puts the one-pixel pen on whole pixels, which keeps the straight edges
    // sharp and inside the widget.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    p.fillPath(card, Theme::color(Theme::surface, this));
    p.setPen(QPen(Theme::color(Theme::hairline, this), 1));
    p.drawPath(card);
}

} // namespace folby
