/*
 * Builds the row above the results and keeps it in step with the model. The constructor creates
 * the controls once and connects both directions: user actions call the model, and the model's
 * change signals come back to sync, which copies state into the controls. sync passes the sort
 * button to syncSort and the sharing of width to fitControls, each only when a stored snapshot
 * (m_sortShown, m_fitted) no longer matches. A change of width also runs fitControls, which gives
 * up labels and controls in a fixed order to make room for the title.
 */
#include "FolbyUI/Library/LibraryHeader.h"

#include "FolbyUI/Kit/IconTile.h"
#include "FolbyUI/Kit/SymbolButton.h"
#include "FolbyUI/Kit/SymbolGlyph.h"
#include "FolbyUI/Kit/ThemedLabel.h"
#include "FolbyUI/Library/CapsuleButton.h"
#include "FolbyUI/Library/LibraryHeaderRules.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Theme/Symbols.h"
#include "FolbyUI/Theme/Theme.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QResizeEvent>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace folby {

namespace {

// The mask keeps the low 24 bits, dropping the alpha byte: 0xFFFF0000 becomes 0xFF0000.
ThemeColor themeColor(const DynamicColor &c)
{
    return ThemeColor::pair(c.light.rgb() & 0xFFFFFF, c.dark.rgb() & 0xFFFFFF);
}

} // namespace

LibraryHeader::LibraryHeader(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("libraryHeader"));
    auto *row = new QHBoxLayout(this);
    m_row = row;
    row->setContentsMargins(24, 18, 24, 12);
    row->setSpacing(14);

    m_tile = new IconTile(QStringLiteral("folder"), Theme::accent, 38, false, this);
    m_tile->setObjectName(QStringLiteral("libraryHeader.icon"));
    row->addWidget(m_tile, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    m_title = new ThemedLabel(QString(), Theme::text, this);
    m_title->setObjectName(QStringLiteral("libraryHeader.title"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(Theme::roundedFont(22, QFont::Bold));
    // This floor also enters minimumSizeHint. With the Ignored policy below, the layout disregards
    // the title's own preferred width, so a long title cannot push the controls aside.
    m_title->setMinimumWidth(60);
    m_title->setMaximumLines(2); // the whole title stays in its tooltip
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_subtitle = new ThemedLabel(QString(), Theme::textSecondary, this);
    m_subtitle->setObjectName(QStringLiteral("libraryHeader.subtitle"));
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->setFont(Theme::monospacedDigits(Theme::plainFont(12)));
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);

    m_done = new CapsuleButton(QStringLiteral("xmark"), QStringLiteral("Done"), this);
    m_done->setObjectName(QStringLiteral("libraryHeader.done"));
    m_done->setToolTip(QStringLiteral("Leave search (Esc)"));
    // The model is the connection's context object, so the lambda is no longer called once either
    // the button or the model is destroyed.
    connect(m_done, &QAbstractButton::clicked, &m_model, [this] { m_model.exitSearchMode(); });
    row->addWidget(m_done);

    m_save = new CapsuleButton(QStringLiteral("plus.rectangle.on.folder"),
        QStringLiteral("Save as Smart Shelf"), Theme::accent, this);
    m_save->setObjectName(QStringLiteral("libraryHeader.saveSmartShelf"));
    m_save->setToolTip(QStringLiteral("Keep this search in the sidebar"));
    connect(m_save, &QAbstractButton::clicked, &m_model, [this] { m_model.saveCurrentSearch(); });
    row->addWidget(m_save);

    m_refresh
        = new SymbolButton(QStringLiteral("arrow.clockwise"), QStringLiteral("Refresh"), 12, this);
    m_refresh->setObjectName(QStringLiteral("libraryHeader.refresh"));
    m_refresh->setToolTip(QStringLiteral("Refresh"));
    connect(m_refresh, &QAbstractButton::clicked, &m_model, [this] { m_model.rescan(); });
    row->addWidget(m_refresh);

    m_sort = new QToolButton(this);
    m_sort->setObjectName(QStringLiteral("libraryHeader.sort"));
    m_sort->setAccessibleName(QStringLiteral("Sort"));
    m_sort->setAutoRaise(true);
    m_sort->setPopupMode(QToolButton::InstantPopup);
    m_sort->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_sort->setFont(Theme::plainFont(12, QFont::Medium));
    m_sort->setIconSize(QSize(12, 12));
    // setMenu does not take ownership, so the button is made the menu's parent and deletes it.
    m_sortMenu = new QMenu(m_sort);
    m_sortMenu->setObjectName(QStringLiteral("libraryHeader.sortMenu"));
    m_sortMenu->addSection(QStringLiteral("Sort by"));
    m_sortGroup = new QActionGroup(m_sortMenu);
    m_sortGroup->setExclusive(true);
    for (const ResultSort sort : ResultSort::allCases()) {
        QAction *a = m_sortMenu->addAction(sort.title());
        a->setObjectName(QStringLiteral("libraryHeader.sort.") + sort.rawValue());
        a->setCheckable(true);
        a->setData(int(sort.value()));
        m_sortGroup->addAction(a);
        // triggered fires for a user's choice but not for setChecked, so syncSort can move the
        // check mark without starting a reload. The override is set before the reload is
        // requested.
        connect(a, &QAction::triggered, &m_model, [this, sort] {
            m_model.setSortOverride(sort);
            m_model.reloadFiles(false);
        });
    }
    m_sortMenu->addSeparator();
    m_groupByDate = m_sortMenu->addAction(QStringLiteral("Group by Date"));
    m_groupByDate->setObjectName(QStringLiteral("libraryHeader.groupByDate"));
    m_groupByDate->setCheckable(true);
    // Unlike triggered, toggled also fires when code calls setChecked, which is why syncSort
    // blocks this action's signals.
    connect(m_groupByDate, &QAction::toggled, &m_model,
        [this](bool on) { m_model.setGroupByDate(on); });
    m_sort->setMenu(m_sortMenu);
    row->addWidget(m_sort);

    // The slider and its two glyphs share one parent, so fitControls can measure and hide them as
    // a unit.
    m_sizeControl = new QWidget(this);
    m_sizeControl->setObjectName(QStringLiteral("libraryHeader.thumbnailSize"));
    auto *sizeRow = new QHBoxLayout(m_sizeControl);
    sizeRow->setContentsMargins(0, 0, 0, 0);
    sizeRow->setSpacing(6);
    auto *smaller = new SymbolGlyph(
        QStringLiteral("square.grid.3x3"), 10, Theme::textTertiary, m_sizeControl);
    smaller->setMargin(1);
    sizeRow->addWidget(smaller);
    m_slider = new QSlider(Qt::Horizontal, m_sizeControl);
    m_slider->setObjectName(QStringLiteral("libraryHeader.thumbnailSlider"));
    m_slider->setAccessibleName(QStringLiteral("Thumbnail size"));
    m_slider->setRange(80, 320);
    m_slider->setFixedWidth(110);
    m_slider->setAttribute(Qt::WA_MacSmallSize);
    // Sizes are compared as whole numbers, the slider's own unit, so a slider already at the
    // model's size writes nothing back.
    connect(m_slider, &QSlider::valueChanged, &m_model, [this](int v) {
        if (int(m_model.cellSize()) != v)
            m_model.setCellSize(v);
    });
    sizeRow->addWidget(m_slider);
    auto *larger = new SymbolGlyph(
        QStringLiteral("square.grid.2x2"), 12, Theme::textTertiary, m_sizeControl);
    larger->setMargin(1);
    sizeRow->addWidget(larger);
    row->addWidget(m_sizeControl);

    // These signals can share one list because their pointers have the same type; a signal with
    // other parameters needs its own connect. A model field newly shown in the header needs its
    // signal here, or the header goes stale.
    for (auto signal : { &AppModel::selectionChanged, &AppModel::searchTextChanged,
             &AppModel::searchSpecChanged, &AppModel::savedSearchesChanged, &AppModel::rootsChanged,
             &AppModel::filesChanged, &AppModel::filesTotalChanged, &AppModel::selectedIDsChanged,
             &AppModel::isSearchModeChanged, &AppModel::isIndexingChanged,
             &AppModel::viewModeChanged, &AppModel::cellSizeChanged, &AppModel::groupByDateChanged,
             &AppModel::sortOverrideChanged, &AppModel::appearanceTickChanged })
        connect(&m_model, signal, this, &LibraryHeader::sync);
    // The connections report later changes only, so the first state is filled in by hand.
    sync();
}

void LibraryHeader::syncSort()
{
    const ResultSort current = LibraryHeaderRules::currentSort(m_model);
    // Each action carries its sort's number in data(), which is matched against the current one.
    for (QAction *a : m_sortGroup->actions())
        a->setChecked(a->data().toInt() == int(current.value()));
    m_sort->setText(current.title());
    // The icon is drawn in a theme colour, so it has to be made again when the appearance changes.
    m_sort->setIcon(Symbols::icon(
        QStringLiteral("arrow.up.arrow.down"), Theme::color(Theme::textSecondary, this)));
    // Without the blocker, setChecked would emit toggled and send the model's own value back to
    // it.
    const QSignalBlocker block(m_groupByDate);
    m_groupByDate->setChecked(m_model.groupByDate());
}

void LibraryHeader::sync()
{
    // Called for every field the header shows, several times for one keystroke: each
    // control is touched only when what it shows changed, and the row is fitted again
    // only when something it fits by did.
    const SidebarItem &selection = m_model.selection();
    m_tile->setSymbol(LibraryHeaderRules::iconSymbol(m_model));
    m_tile->setColor(themeColor(selection.tint()));
    const QString title = LibraryHeaderRules::title(m_model);
    if (title != m_title->text()) {
        m_title->setText(title);
        m_title->setToolTip(title);
    }
    const QString subtitle = LibraryHeaderRules::subtitle(m_model);
    if (subtitle != m_subtitle->text())
        m_subtitle->setText(subtitle);
    m_done->setVisible(m_model.isSearchMode());
    m_save->setVisible(selection.kind() == SidebarItem::search);
    m_refresh->setEnabled(!m_model.isIndexing());
    // Signals are blocked because setValue clamps to 80 to 320: for a model size of 400 the slider
    // shows 320, and that must not overwrite the 400.
    if (m_slider->value() != int(m_model.cellSize())) {
        const QSignalBlocker block(m_slider);
        m_slider->setValue(int(m_model.cellSize()));
    }
    // The appearance tick is part of the snapshot so that a theme change alone still rebuilds the
    // sort icon.
    const SortShown sort { int(LibraryHeaderRules::currentSort(m_model).value()),
        m_model.groupByDate(), m_model.appearanceTick() };
    if (!(sort == m_sortShown)) {
        m_sortShown = sort;
        syncSort();
    }
    // Has to come last: fitInputs reads the title, the sort label and the hidden flags back from
    // the widgets updated above.
    if (!(fitInputs() == m_fitted))
        fitControls();
}

// isHidden tells whether a control was itself hidden. isVisible would also be false for every
// control while the header is off screen, and the snapshot would change with each showing.
LibraryHeader::FitInputs LibraryHeader::fitInputs() const
{
    return { m_title->text(), m_sort->text(), m_model.viewMode() == ViewMode::grid,
        !m_done->isHidden(), !m_save->isHidden(), !m_refresh->isHidden(), width() };
}

// Gives the width left after fitControls has given up all it can, rather than that of the controls
// as now shown. Otherwise a parent layout would stop the header from narrowing before the labels
// could go. With Done and Save hidden, the fixed parts are 48 + 60 + 14 + 28 + 12 + 8 = 170, plus
// the tile, the refresh button and twice the style's button margin.
QSize LibraryHeader::minimumSizeHint() const
{
    const QSize laidOut = QWidget::minimumSizeHint();
    const QMargins margins = m_row->contentsMargins();
    int width
        = margins.left() + margins.right() + m_tile->sizeHint().width() + m_title->minimumWidth();
    for (QWidget *w : { static_cast<QWidget *>(m_done), static_cast<QWidget *>(m_refresh) }) {
        // The row layout gives a hidden widget neither width nor spacing, so it is left out here
        // too.
        if (!w->isHidden())
            width += m_row->spacing() + w->sizeHint().width();
    }
    // Without a label the button is counted as being as wide as it is high.
    if (!m_save->isHidden())
        width += m_row->spacing() + m_save->sizeHint().height(); // its symbol alone
    // The sort button without its label; the size control hidden.
    width += 2 * m_row->spacing() + m_sort->iconSize().width()
        + 2 * m_sort->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, m_sort) + 8;
    // The estimate may only lower the layout's own minimum width, never raise it; the height is
    // the layout's.
    return QSize(std::min(width, laidOut.width()), laidOut.height());
}

void LibraryHeader::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Only the width decides what the row gives up. A change of height alone (the title
    // taking its second line) must not start the fitting again: the two would feed each
    // other without end.
    if (event->size().width() != event->oldSize().width())
        fitControls();
}

// Starts from the full sort label and size control each time, then gives things up one by one
// until the title fits on one line. Because nothing is carried over from the last fit, a header
// that widens gets its controls back by the same steps.
void LibraryHeader::fitControls()
{
    // Can be stored before the work because none of these inputs is changed below. The button
    // styles and the size control's visibility are results, and are left out of the snapshot for
    // that reason.
    m_fitted = fitInputs();
    const bool grid = m_model.viewMode() == ViewMode::grid;
    m_sort->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_sizeControl->setVisible(grid);
    // The Smart Shelf button is judged by its symbol alone, whatever it showed before
    // (a header kept hidden while another screen showed fits again the same way).
    m_save->setLabelShown(false);
    const int needed = QFontMetrics(m_title->font()).horizontalAdvance(m_title->text()) + 2;
    // Measured again after each step, from size hints, since the actual geometry changes only when
    // the layout next runs. Each shown control costs its width plus one gap: at width 800,
    // controls of 38, 30 and 100 use 48 + 168 + 42 = 258 and leave 542. In a very narrow header
    // the result can be negative.
    const auto titleRoom = [this] {
        const QMargins margins = m_row->contentsMargins();
        int used = margins.left() + margins.right();
        for (QWidget *w : { static_cast<QWidget *>(m_tile), static_cast<QWidget *>(m_done),
                 static_cast<QWidget *>(m_save), static_cast<QWidget *>(m_refresh),
                 static_cast<QWidget *>(m_sort), m_sizeControl }) {
            if (!w->isHidden())
                used += w->sizeHint().width() + m_row->spacing();
        }
        return width() - used;
    };
    if (titleRoom() < needed)
        m_sort->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The size control exists only in grid mode, so in the table there is nothing to gain from
    // this step.
    if (titleRoom() < needed && grid)
        m_sizeControl->setVisible(false);
    // Then "Save as Smart Shelf" keeps its symbol only (its tooltip says what it does).
    m_save->setLabelShown(true);
    // The label is tried in the room left by the earlier steps. If the title needs 302, 320 is
    // free and the label costs 90, only 230 remains, so the label goes and the title stays on one
    // line.
    if (titleRoom() < needed)
        m_save->setLabelShown(false);
    // Still too long (a long search): the title takes a second line, which ends in "…"
    // when even two lines are not enough.
    const bool wrap = titleRoom() < needed;
    const QFontMetrics metrics = m_title->fontMetrics();
    const int twoLines = 2 * metrics.lineSpacing() + 4; // with the label's own allowance
    // These properties are touched only on a switch between one and two lines, which spares the
    // label needless layout work on other fits.
    if (m_title->wordWrap() != wrap) {
        m_title->setWordWrap(wrap);
        m_title->setAlignment(Qt::AlignLeft | (wrap ? Qt::AlignTop : Qt::AlignVCenter));
        m_title->setMaximumHeight(wrap ? twoLines : QWIDGETSIZE_MAX);
    }
    // The header grows for the second line: the row lays out by minimum heights.
    const int lines = wrap ? m_title->heightForWidth(std::max(1, titleRoom())) : 0;
    // On one line `lines` is 0, which releases the minimum so the header can shrink back. When
    // wrapped, a line spacing of 27 caps the height at 58, even if the whole title would need 85.
    m_title->setMinimumHeight(std::min(lines, twoLines));
}

} // namespace folby
