/*
 * Builds the review screen and keeps it in step with its CleanupReviewList. Ticks, the sort menu,
 * Select all and the trash buttons act on the list; the list emits changed, and refresh then picks
 * one of three stacked pages (loading, rows, empty) and copies the list's state into the widgets.
 * rebuildRows reuses the row widgets while the files and their order stay the same. setDestination
 * points the same screen at another kind.
 */
#include "FolbyUI/Cleanup/CleanupReviewView.h"

#include "FolbyCore/ByteFormat.h"
#include "FolbyUI/Cleanup/CleanupReviewList.h"
#include "FolbyUI/Kit/ConfirmDialog.h"
#include "FolbyUI/Kit/Divider.h"
#include "FolbyUI/Kit/EmptyStateView.h"
#include "FolbyUI/Kit/GlyphButton.h"
#include "FolbyUI/Kit/IconTile.h"
#include "FolbyUI/Kit/KitButton.h"
#include "FolbyUI/Kit/ReviewBar.h"
#include "FolbyUI/Kit/SymbolButton.h"
#include "FolbyUI/Kit/ThemedLabel.h"
#include "FolbyUI/Kit/WorkingDots.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/ScreenParts/ReviewRow.h"
#include "FolbyUI/Theme/Theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace folby {

namespace {

// The back button: its chevron centred on a circle of the neutral fill.
class BackButton : public SymbolButton
{
public:
    BackButton()
        : SymbolButton(QStringLiteral("chevron.left"), QStringLiteral("Back to Clean Up"), 13)
    { }

protected:
    // The inner block ends its painter before the base class paints, since a widget takes one
    // active painter at a time. The half-pixel inset keeps the smoothed edge of the circle inside
    // the widget: 27 across in a 28-pixel button.
    void paintEvent(QPaintEvent *event) override
    {
        {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(Theme::color(Theme::fill, this));
            p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        }
        SymbolButton::paintEvent(event);
    }
};

} // namespace

// Of the widgets built here, the tile, title and rule are set from kind, so setDestination has to
// set the same three when the kind changes.
CleanupReviewView::CleanupReviewView(AppModel &model, CleanupKind kind, QWidget *parent)
    : DetailScreenWidget(parent)
    , m_model(model)
    , m_list(new CleanupReviewList(model, kind, this))
{
    setObjectName(QStringLiteral("screen.cleanupReview"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(24, 16, 24, 16);
    header->setSpacing(14);
    auto *back = new BackButton;
    back->setObjectName(QStringLiteral("review.back"));
    back->setToolTip(QStringLiteral("Back to Clean Up"));
    back->setFixedSize(28, 28);
    connect(back, &QAbstractButton::clicked, this,
        [this] { m_model.setSelection(SidebarItem(SidebarItem::cleanup)); });
    header->addWidget(back);
    m_tile = new IconTile(kind.symbol(), Theme::cleanupColor(kind), 34);
    header->addWidget(m_tile);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new ThemedLabel(kind.title(), Theme::text);
    m_title->setObjectName(QStringLiteral("review.title"));
    m_title->setFont(Theme::roundedFont(21, QFont::Bold));
    texts->addWidget(m_title);
    m_rule = new ThemedLabel(kind.rule(), Theme::textSecondary);
    m_rule->setObjectName(QStringLiteral("review.rule"));
    m_rule->setFont(Theme::plainFont(12));
    texts->addWidget(m_rule);
    header->addLayout(texts, 1);
    m_sort = new QComboBox;
    m_sort->setObjectName(QStringLiteral("review.sort"));
    m_sort->setAccessibleName(QStringLiteral("Sort"));
    m_sort->setToolTip(QStringLiteral("Sort"));
    for (const auto &[sort, text] : CleanupReviewList::sortOptions())
        m_sort->addItem(text, int(sort.value()));
    // Connected after the items are added, because adding the first one moves the current index to
    // 0 and would call this. Menu rows follow sortOptions, so the index finds the order: row 1 is
    // Oldest.
    connect(m_sort, &QComboBox::currentIndexChanged, this,
        [this](int i) { m_list->setSort(CleanupReviewList::sortOptions().value(i).first); });
    header->addWidget(m_sort);
    column->addLayout(header);
    column->addWidget(new Divider);

    m_stack = new QStackedLayout;
    m_loadingPage = new QWidget;
    auto *loadingLayout = new QVBoxLayout(m_loadingPage);
    loadingLayout->addStretch(1);
    auto *dots = new WorkingDots;
    dots->setObjectName(QStringLiteral("review.loading"));
    loadingLayout->addWidget(dots, 0, Qt::AlignCenter);
    loadingLayout->addStretch(1);
    m_stack->addWidget(m_loadingPage);

    m_listPage = new QWidget;
    auto *listColumn = new QVBoxLayout(m_listPage);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(0);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("review.list"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    m_rowsWidget = new QWidget;
    m_rows = new QVBoxLayout(m_rowsWidget);
    m_rows->setContentsMargins(18, 8, 18, 8);
    m_rows->setSpacing(0);
    // The stretch stays last and pushes the rows to the top; rebuildRows inserts its rows before
    // it.
    m_rows->addStretch(1);
    scroll->setWidget(m_rowsWidget);
    listColumn->addWidget(scroll, 1);

    auto *footer = new ReviewBar;
    footer->setObjectName(QStringLiteral("review.footer"));
    QHBoxLayout *f = footer->row();
    f->setSpacing(12);
    m_selectAll = new QCheckBox(QStringLiteral("Select all"));
    m_selectAll->setObjectName(QStringLiteral("review.selectAll"));
    m_selectAll->setFont(Theme::plainFont(12));
    // setChecked doesn't emit clicked, so the call in refresh doesn't come back as a change to the
    // ticks.
    connect(
        m_selectAll, &QCheckBox::clicked, this, [this](bool on) { m_list->setAllSelected(on); });
    f->addWidget(m_selectAll);
    f->addStretch(1);
    auto *totals = new QVBoxLayout;
    totals->setSpacing(0);
    m_selectedCount = new ThemedLabel(QString(), Theme::textSecondary);
    m_selectedCount->setObjectName(QStringLiteral("review.selectedCount"));
    m_selectedCount->setFont(Theme::plainFont(11));
    m_selectedCount->setAlignment(Qt::AlignRight);
    totals->addWidget(m_selectedCount);
    m_selectedBytes = new ThemedLabel(QString(), Theme::text);
    m_selectedBytes->setObjectName(QStringLiteral("review.selectedBytes"));
    m_selectedBytes->setFont(Theme::monospacedDigits(Theme::roundedFont(15, QFont::Bold)));
    m_selectedBytes->setAlignment(Qt::AlignRight);
    totals->addWidget(m_selectedBytes);
    f->addLayout(totals);
    m_trashAll = KitButton::primary(QStringLiteral("Trash All…"), Theme::accent, false);
    m_trashAll->setObjectName(QStringLiteral("review.trashAll"));
    connect(m_trashAll, &QAbstractButton::clicked, this, &CleanupReviewView::trashAll);
    f->addWidget(m_trashAll);
    m_trashSelected = new GlyphButton(QStringLiteral("trash"),
        QStringLiteral("Move Selected to Trash"), GlyphButton::Look::primary(Theme::danger, true));
    m_trashSelected->setObjectName(QStringLiteral("review.trashSelected"));
    connect(m_trashSelected, &QAbstractButton::clicked, this, &CleanupReviewView::trashSelected);
    f->addWidget(m_trashSelected);
    listColumn->addWidget(footer);
    m_stack->addWidget(m_listPage);

    // The layout belongs to the holder and is reached through it when refresh adds an empty state.
    m_emptyHolder = new QWidget;
    new QVBoxLayout(m_emptyHolder);
    m_stack->addWidget(m_emptyHolder);
    column->addLayout(m_stack, 1);

    // The shortcut doesn't depend on the button being enabled, so trashSelected checks for ticks
    // itself.
    auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete), this);
    connect(shortcut, &QShortcut::activated, this, &CleanupReviewView::trashSelected);

    // The order matters: connected first, so no change is missed; refreshed next, which shows the
    // loading page; then the load that fills the list.
    connect(m_list, &CleanupReviewList::changed, this, &CleanupReviewView::refresh);
    refresh();
    m_list->load(false);
}

// The header is set here because refresh leaves it alone. A destination that isn't a clean-up kind
// goes to the base class and leaves the list as it is.
void CleanupReviewView::setDestination(const SidebarItem &destination)
{
    DetailScreenWidget::setDestination(destination);
    if (destination.kind() != SidebarItem::cleanupKind)
        return;
    const CleanupKind kind = destination.cleanupKindValue();
    m_tile->setSymbol(kind.symbol());
    m_tile->setColor(Theme::cleanupColor(kind));
    m_title->setText(kind.title());
    m_rule->setText(kind.rule());
    m_list->setKind(kind);
}

// Rows are direct children of m_rowsWidget and come back in the order they were added, which is
// the order shown, because rebuildRows adds them from top to bottom.
QList<ReviewRow *> CleanupReviewView::rows() const
{
    return m_rowsWidget->findChildren<ReviewRow *>(Qt::FindDirectChildrenOnly);
}

// Takes unticked files too, which is why it asks first, while trashSelected acts at once.
void CleanupReviewView::trashAll()
{
    if (m_list->items().isEmpty())
        return;
    const bool yes = ConfirmDialog::ask(this,
        { m_list->confirmTitle(), m_list->confirmMessage(), QStringLiteral("Move to Trash") });
    if (yes)
        m_list->trash(m_list->items());
}

void CleanupReviewView::trashSelected()
{
    if (m_list->checked().isEmpty())
        return;
    m_list->trash(m_list->selectedItems());
}

// The ids of the sorted files decide: the same ids in the same order need just their ticks
// updated. A tick changes no order, so the row that sent it is not deleted while its signal is
// still being handled.
void CleanupReviewView::rebuildRows()
{
    const QList<FileItem> sorted = m_list->sortedItems();
    QList<qint64> order;
    for (const FileItem &f : sorted)
        order.append(f.id.value_or(-1));
    if (order == m_shownOrder && rows().size() == sorted.size()) {
        for (ReviewRow *row : rows()) {
            // Signals are held back so that setting the box here isn't taken for a click and sent
            // to the list again.
            const QSignalBlocker block(row->checkBox());
            row->checkBox()->setChecked(m_list->isChecked(row->item()));
        }
        return;
    }
    m_shownOrder = order;
    for (ReviewRow *row : rows())
        delete row;
    int i = 0;
    for (const FileItem &file : sorted) {
        auto *row = new ReviewRow(m_model, file, m_list->isChecked(file));
        // The file is captured by value, since a reload replaces m_items while the row may live
        // on.
        connect(row, &ReviewRow::toggled, this,
            [this, file](bool on) { m_list->setChecked(file, on); });
        m_rows->insertWidget(i++, row);
    }
}

void CleanupReviewView::refresh()
{
    if (m_list->loading()) {
        m_stack->setCurrentWidget(m_loadingPage);
        return;
    }
    if (m_list->items().isEmpty()) {
        // Built anew each time because its message names the rule of the kind shown. The first
        // time m_empty is null and the delete does nothing.
        delete m_empty;
        auto *empty = new EmptyStateView(QStringLiteral("checkmark.seal"),
            QStringLiteral("All clear"), m_list->emptyMessage(), QStringLiteral("Back to Clean Up"),
            [this] { m_model.setSelection(SidebarItem(SidebarItem::cleanup)); });
        empty->setObjectName(QStringLiteral("review.empty"));
        if (empty->actionButton())
            empty->actionButton()->setObjectName(QStringLiteral("review.backToCleanUp"));
        m_emptyHolder->layout()->addWidget(empty);
        m_empty = empty;
        m_stack->setCurrentWidget(m_emptyHolder);
        // With an empty list this deletes the leftover rows and clears m_shownOrder.
        rebuildRows();
        return;
    }
    // Ticks, trashing, sorting and reloads all arrive here, so the footer is worked out afresh
    // from the list each time and can't drift from the rows.
    rebuildRows();
    m_selectAll->setChecked(m_list->allSelected());
    m_selectedCount->setText(m_list->selectedCountText());
    m_selectedBytes->setText(ByteFormat::shortString(m_list->selectedBytes()));
    m_trashSelected->setEnabled(!m_list->checked().isEmpty());
    m_stack->setCurrentWidget(m_listPage);
}

} // namespace folby
