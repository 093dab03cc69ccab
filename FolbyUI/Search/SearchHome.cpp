/*
 * Shows the start page of a search: a header with a way out, suggestion cards, browse chips and
 * recent searches in one scrolling column. The constructor builds the fixed parts once, then fills
 * the suggestions and recent rows from the model. Later model signals rebuild those two sections
 * whole, while the chips stay. Clicks on chips and recent rows only call the model, so the page
 * changes when the model reports back.
 */
#include "FolbyUI/Search/SearchHome.h"

#include "FolbyUI/Kit/ButtonStyles.h"
#include "FolbyUI/Kit/CardBackground.h"
#include "FolbyUI/Kit/FlowLayout.h"
#include "FolbyUI/Kit/HoverLift.h"
#include "FolbyUI/Kit/IconTile.h"
#include "FolbyUI/Kit/RemoveButton.h"
#include "FolbyUI/Kit/SectionHeader.h"
#include "FolbyUI/Kit/ThemedLabel.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Search/SuggestionCard.h"
#include "FolbyUI/Theme/Symbols.h"
#include "FolbyUI/Theme/Theme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace folby {

namespace {

// Matched on the label shown, so a chip renamed in chips() without a change here falls through to
// the last colour, the one "Apps" uses.
ThemeColor chipColor(const QString &label)
{
    if (label == u"Images"_s)
        return Theme::categoryColor(FileCategory::images);
    if (label == u"Screenshots"_s)
        return ThemeColor::pair(0xE5487F, 0xFF7AA6);
    if (label == u"PDFs"_s)
        return ThemeColor::pair(0x2F7CF6, 0x67A3FF);
    if (label == u"Videos"_s)
        return Theme::categoryColor(FileCategory::videos);
    if (label == u"Zips"_s)
        return Theme::categoryColor(FileCategory::archives);
    return Theme::categoryColor(FileCategory::apps);
}

// "Done" with an "x", in the quiet button style.
class DoneButton : public QAbstractButton
{
public:
    DoneButton()
    {
        setObjectName(u"searchHome.done"_s);
        setAccessibleName(u"Done"_s);
        setText(u"Done"_s);
        setCursor(Qt::PointingHandCursor);
        // Tab reaches the button, but a mouse click doesn't take the focus away from where it is.
        setFocusPolicy(Qt::TabFocus);
    }
    QSize sizeHint() const override
    {
        const QSize text = QuietButtonStyle().sizeFor(text_());
        // The style measures the text alone; 16 more makes room for the 10 wide "x" and the gap of
        // 6.
        return QSize(text.width() + 16, text.height());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // An empty text goes to the style because the symbol and the label are drawn by hand
        // below.
        QuietButtonStyle().paint(p, QRectF(rect()), QString(), isDown(), isEnabled(), this);
        const QFont font = Theme::plainFont(12, QFont::DemiBold);
        const QFontMetricsF fm(font);
        const qreal total = 10 + 6 + fm.horizontalAdvance(text_());
        // Symbol and label are centred as one group: in a width of 80 with a 30 wide label, the
        // total is 46, the "x" starts at 17 and the label at 33.
        const qreal x = (width() - total) / 2;
        const QColor colour = Theme::color(Theme::textSecondary, this);
        Symbols::paint(p, QRectF(x, (height() - 10) / 2.0, 10, 10), u"xmark"_s, colour);
        p.setFont(font);
        p.setPen(colour);
        p.drawText(QRectF(x + 16, 0, width() - x - 16, height()), Qt::AlignVCenter | Qt::AlignLeft,
            text_());
    }

private:
    QString text_() const { return text(); }
};

// A browse chip: a small tile and a label on a capsule that lifts under the pointer.
class BrowseChip : public QAbstractButton
{
public:
    BrowseChip(const SearchHome::Chip &chip)
        : m_chip(chip)
        , m_lift(new HoverLift(this, true))
    {
        setObjectName(u"searchHome.chip."_s + chip.label);
        setAccessibleName(chip.label);
        setText(chip.label);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }
    QSize sizeHint() const override
    {
        const qreal label
            = QFontMetricsF(Theme::plainFont(13, QFont::Medium)).horizontalAdvance(m_chip.label);
        // Left padding, tile, gap, label and right padding, plus 2 on each side that paintEvent
        // leaves free around the capsule. A 40 wide label gives 98 × 42. Change these numbers
        // together with the offsets used in painting.
        return QSize(qCeil(6 + 26 + 8 + label + 14) + 4, 26 + 12 + 4);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Appearance a = Theme::appearanceOf(this);
        const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
        // Set before anything is drawn, so capsule, edge, tile and label move as one.
        p.setTransform(m_lift->transform(r));
        QPainterPath capsule;
        capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
        p.fillPath(capsule, Theme::surface.resolve(a));
        // The edge colour is the chip's sign of keyboard focus.
        const QColor edge = (hasFocus() ? Theme::accent : Theme::hairline).resolve(a);
        p.setPen(QPen(edge, 1));
        // Pulled in by half the pen's width, so the 1 wide line lies within the filled capsule.
        p.drawRoundedRect(
            r.adjusted(0.5, 0.5, -0.5, -0.5), r.height() / 2 - 0.5, r.height() / 2 - 0.5);
        IconTile::paint(p, QRectF(r.left() + 6, r.top() + 6, 26, 26), m_chip.symbol,
            chipColor(m_chip.label).resolve(a), false);
        p.setFont(Theme::plainFont(13, QFont::Medium));
        p.setPen(Theme::text.resolve(a));
        // The label starts at 40: padding 6, tile 26 and gap 8.
        p.drawText(QRectF(r.left() + 40, r.top(), r.width() - 40, r.height()),
            Qt::AlignVCenter | Qt::AlignLeft, m_chip.label);
    }

private:
    SearchHome::Chip m_chip;
    HoverLift *m_lift;
};

// One recent search: the whole row runs it; a rounded highlight lies behind it under
// the pointer.
class RecentRow : public QAbstractButton
{
public:
    explicit RecentRow(const QString &text)
    {
        setText(text);
        setAccessibleName(text);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        // Makes Qt repaint the row when the pointer enters or leaves, which the highlight in
        // paintEvent relies on.
        setAttribute(Qt::WA_Hover);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(10, 8, 10, 8);
        // The layout places just the remove button, pushed to the right; the clock and the text
        // are painted, so they take no mouse events from the row.
        row->addStretch(1);
        m_remove = new RemoveButton(RemoveButton::Size::regular);
        m_remove->setAccessibleName(u"Remove "_s + text + u" from recent searches"_s);
        m_remove->setToolTip(m_remove->accessibleName());
        row->addWidget(m_remove);
    }
    RemoveButton *removeButton() const { return m_remove; }
    QSize sizeHint() const override
    {
        return QSize(200, qCeil(QFontMetricsF(Theme::plainFont(13)).height()) + 16);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Appearance a = Theme::appearanceOf(this);
        if (underMouse() || hasFocus()) {
            QPainterPath shape;
            shape.addRoundedRect(QRectF(rect()), 8, 8);
            p.fillPath(shape, Theme::text.withOpacity(0.05).resolve(a));
        }
        Symbols::paint(p, QRectF(10, (height() - 12) / 2.0, 12, 12), u"clock.arrow.circlepath"_s,
            Theme::textTertiary.resolve(a));
        p.setFont(Theme::plainFont(13));
        p.setPen(Theme::text.resolve(a));
        const qreal left = 10 + 12 + 10;
        // The text stops 10 short of the remove button wherever the layout put it: with the button
        // at 270, it runs from 32 to 260.
        const qreal right = m_remove->geometry().left() - 10;
        p.drawText(QRectF(left, 0, right - left, height()), Qt::AlignVCenter | Qt::AlignLeft,
            fontMetrics().elidedText(text(), Qt::ElideRight, int(right - left)));
    }

private:
    RemoveButton *m_remove;
};

// Makes a titled box without a parent, so the caller must add it to a layout. The column handed
// back through the last argument already holds the header; content added to it lands below.
QWidget *section(const QString &title, int spacing, QVBoxLayout **layout)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    column->addWidget(new SectionHeader(title));
    *layout = column;
    return box;
}

} // namespace

// Each entry gives the label, the query it runs and the symbol; "Zips" searches for "zip files".
// Labels must be unique, as they also form the object names by which chipButtons() finds the
// buttons.
const QList<SearchHome::Chip> &SearchHome::chips()
{
    static const QList<Chip> list {
        { u"Images"_s, u"images"_s, u"photo"_s },
        { u"Screenshots"_s, u"screenshots"_s, u"camera.viewfinder"_s },
        { u"PDFs"_s, u"pdfs"_s, u"doc.richtext"_s },
        { u"Videos"_s, u"videos"_s, u"play.rectangle"_s },
        { u"Zips"_s, u"zip files"_s, u"archivebox"_s },
        { u"Apps"_s, u"apps"_s, u"square.grid.2x2"_s },
    };
    return list;
}

SearchHome::SearchHome(AppModel &model, QWidget *parent)
    : DetailScreenWidget(parent)
    , m_model(model)
{
    setObjectName(u"searchHome"_s);
    setAccessibleName(u"Search"_s);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(u"searchHome.scroll"_s);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(m_scroll);

    auto *page = new QWidget;
    auto *centre = new QHBoxLayout(page);
    centre->setContentsMargins(0, 0, 0, 0);
    auto *columnBox = new QWidget;
    // 820 for the content plus the 32 margin on both sides. The column takes the full width up to
    // 884; beyond that the stretches beside it share the rest, so a 1000 wide page leaves 116 for
    // them.
    columnBox->setMaximumWidth(820 + 64);
    auto *column = new QVBoxLayout(columnBox);
    column->setContentsMargins(32, 28, 32, 28);
    column->setSpacing(30);
    centre->addStretch(0);
    centre->addWidget(columnBox, 1);
    centre->addStretch(0);
    m_scroll->setWidget(page);
    // Must follow setWidget(), which turns the page's background filling on. With page and
    // viewport both unfilled, the background painted by paintEvent() shows through.
    page->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);

    // Header.
    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(6);
    auto *title = new ThemedLabel(u"What are you looking for?"_s, Theme::text);
    title->setObjectName(u"searchHome.title"_s);
    title->setFont(Theme::roundedFont(30, QFont::Bold));
    // In a narrow column the title takes a second line; Done keeps its room.
    title->setWordWrap(true);
    titles->addWidget(title);
    auto *subtitle = new ThemedLabel(
        u"Type anything in plain English, or start with one of these."_s, Theme::textSecondary);
    subtitle->setFont(Theme::plainFont(14));
    subtitle->setWordWrap(true);
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    m_done = new DoneButton;
    header->addWidget(m_done, 0, Qt::AlignTop);
    column->addLayout(header);
    connect(m_done, &QAbstractButton::clicked, this, [this] { m_model.exitSearchMode(); });
    // Escape presses Done unless the focused search field takes it first.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape works with the focus anywhere in this window, and goes through the button's click so
    // that both ways out share one handler.
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, m_done, &QAbstractButton::click);

    // Suggestions.
    QVBoxLayout *suggestions = nullptr;
    m_suggestions = section(u"Suggestions"_s, 12, &suggestions);
    m_suggestions->setObjectName(u"searchHome.suggestions"_s);
    m_grid = new QGridLayout;
    // Two neighbouring cards each bring their own margin to the gap, so it is taken off twice: if
    // the margin were 2, a spacing of 8 would make 12 in all.
    m_grid->setHorizontalSpacing(12 - 2 * SuggestionCard::margin);
    m_grid->setVerticalSpacing(12 - 2 * SuggestionCard::margin);
    m_grid->setColumnStretch(0, 1);
    m_grid->setColumnStretch(1, 1);
    suggestions->addLayout(m_grid);
    column->addWidget(m_suggestions);

    // Browse.
    QVBoxLayout *browse = nullptr;
    m_browse = section(u"Browse"_s, 12, &browse);
    m_browse->setObjectName(u"searchHome.browse"_s);
    // One line of chips where the column has room; a narrower column wraps them.
    auto *chipRow = new FlowLayout(10 - 4);
    for (const Chip &chip : chips()) {
        auto *button = new BrowseChip(chip);
        // The lambda keeps a copy of the query and needs neither the chip nor the loop variable
        // later.
        connect(button, &QAbstractButton::clicked, this,
            [this, query = chip.query] { m_model.search(query); });
        chipRow->addWidget(button);
    }
    browse->addLayout(chipRow);
    column->addWidget(m_browse);

    // Recent searches.
    QVBoxLayout *recent = nullptr;
    m_recent = section(u"Recent searches"_s, 8, &recent);
    m_recent->setObjectName(u"searchHome.recent"_s);
    auto *card = new CardBackground(6, 14);
    // This layout belongs to the card and stays for the life of the page; rebuildRecent() swaps
    // just the rows in it.
    m_recentRows = card->contentLayout();
    m_recentRows->setSpacing(2);
    recent->addWidget(card);
    column->addWidget(m_recent);
    // Takes up spare height, so the sections stay together at the top of a tall window.
    column->addStretch(1);

    connect(&model, &AppModel::suggestionsChanged, this, &SearchHome::rebuildSuggestions);
    connect(&model, &AppModel::recentSearchesChanged, this, &SearchHome::rebuildRecent);
    // The signals tell of later changes only, so the first fill is done by hand. Both calls need
    // the grid, the row layout and the section boxes made above.
    rebuildSuggestions();
    rebuildRecent();
}

QList<SuggestionCard *> SearchHome::cards() const
{
    QList<SuggestionCard *> out;
    for (int i = 0; i < m_grid->count(); ++i)
        if (auto *card = qobject_cast<SuggestionCard *>(m_grid->itemAt(i)->widget()))
            out << card;
    return out;
}

// Goes through the grid in the same order as cards(); since rebuildSuggestions() puts nothing but
// cards in it, the two lists match index by index.
QList<QPair<int, int>> SearchHome::cardCells() const
{
    QList<QPair<int, int>> out;
    for (int i = 0; i < m_grid->count(); ++i) {
        int row = 0, column = 0, rs = 0, cs = 0;
        m_grid->getItemPosition(i, &row, &column, &rs, &cs);
        out << qMakePair(row, column);
    }
    return out;
}

// Found by object name in the order of chips(); an entry would be null if its name no longer
// matched the one BrowseChip sets.
QList<QAbstractButton *> SearchHome::chipButtons() const
{
    QList<QAbstractButton *> out;
    for (const Chip &chip : chips())
        out << m_browse->findChild<QAbstractButton *>(u"searchHome.chip."_s + chip.label);
    return out;
}

QList<QAbstractButton *> SearchHome::recentRows() const
{
    QList<QAbstractButton *> out;
    // RecentRow has no Q_OBJECT, so qobject_cast can't single it out; dynamic_cast can.
    for (int i = 0; i < m_recentRows->count(); ++i)
        if (auto *row = dynamic_cast<RecentRow *>(m_recentRows->itemAt(i)->widget()))
            out << row;
    return out;
}

QList<QAbstractButton *> SearchHome::recentRemoveButtons() const
{
    QList<QAbstractButton *> out;
    // The static cast holds because recentRows() returns nothing but RecentRow objects.
    for (QAbstractButton *row : recentRows())
        out << static_cast<RecentRow *>(row)->removeButton();
    return out;
}

void SearchHome::rebuildSuggestions()
{
    // Taking item 0 until none is left empties the grid. The layout item doesn't own its widget,
    // so both are disposed of separately.
    while (QLayoutItem *item = m_grid->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // Deletion waits for the event loop, as a rebuild may be running inside a signal of
            // the very widget being removed; hiding it now keeps the old card from showing among
            // the new ones meanwhile.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const SuggestionList &list = m_model.suggestions();
    // Two columns, filled row by row: index 3 goes to row 1, column 1, and a fifth card sits alone
    // in row 2.
    for (qsizetype i = 0; i < list.size(); ++i)
        m_grid->addWidget(new SuggestionCard(m_model, list.at(i)), int(i / 2), int(i % 2));
    // Hides the header along with the empty grid.
    m_suggestions->setVisible(!list.isEmpty());
}

void SearchHome::rebuildRecent()
{
    while (QLayoutItem *item = m_recentRows->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            // Removing a search can lead back here from the click of a button inside this row, so
            // deleting the row at once would destroy the button while it is still emitting.
            w->deleteLater();
        }
        delete item;
    }
    const QStringList &recent = m_model.recentSearches();
    for (qsizetype i = 0; i < recent.size(); ++i) {
        // Copied out of the model's list, since the lambdas below run later, when that list may
        // have changed.
        const QString text = recent.at(i);
        auto *row = new RecentRow(text);
        // Numbered by position, starting again from 0 at each rebuild, so a name doesn't stay with
        // the same search.
        row->setObjectName(u"searchHome.recent."_s + QString::number(i));
        row->removeButton()->setObjectName(u"searchHome.recentRemove."_s + QString::number(i));
        connect(row, &QAbstractButton::clicked, this, [this, text] { m_model.search(text); });
        // The remove button is a child that takes its own clicks, so forgetting a search doesn't
        // also run it.
        connect(row->removeButton(), &QAbstractButton::clicked, this,
            [this, text] { m_model.forgetRecentSearch(text); });
        m_recentRows->addWidget(row);
    }
    m_recent->setVisible(!recent.isEmpty());
}

void SearchHome::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Theme::color(Theme::background, this));
}

} // namespace folby
