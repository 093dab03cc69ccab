/*
 * Builds the strip's widgets once and afterwards only shows, hides and checks them. A click on one
 * of its three buttons writes to the model and changes nothing else directly. The model's change
 * signals all lead to sync, which reads the state afresh, so a change made by a menu command or a
 * shortcut shows here in the same way as a click.
 */
#include "FolbyUI/Shell/MainToolbar.h"

#include "FolbyUI/Kit/SymbolButton.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Search/SearchField.h"
#include "FolbyUI/Shell/DetailRouting.h"
#include "FolbyUI/Sidebar/SidebarToggleButton.h"
#include "FolbyUI/Theme/Theme.h"

#include <QButtonGroup>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

namespace folby {

MainToolbar::MainToolbar(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("toolbar"));
    setFixedHeight(52);
    auto *row = new QHBoxLayout(this);
    // The pixel kept free at the bottom is the one in which paintEvent draws the hairline.
    row->setContentsMargins(12, 1, 12, 1);
    row->setSpacing(6);

    // The field stays in one place whatever shows beside it: the leading and trailing
    // boxes are as wide as each other and keep their room while their content hides.
    auto *leading = new QWidget;
    leading->setObjectName(QStringLiteral("toolbarLeading"));
    auto *leadingRow = new QHBoxLayout(leading);
    leadingRow->setContentsMargins(0, 0, 0, 0);
    m_sidebarToggle = new SidebarToggleButton(model, true);
    leadingRow->addWidget(m_sidebarToggle);
    leadingRow->addStretch(1);
    row->addWidget(leading);
    row->addStretch(1);

    m_search = new SearchField(model);
    row->addWidget(m_search);
    row->addStretch(1);

    m_trailing = new QWidget;
    m_trailing->setObjectName(QStringLiteral("toolbarTrailing"));
    auto *trailing = new QHBoxLayout(m_trailing);
    trailing->setContentsMargins(0, 0, 0, 0);
    trailing->setSpacing(2);
    auto *modes = new QWidget;
    modes->setObjectName(QStringLiteral("viewMode"));
    modes->setAccessibleName(QStringLiteral("View mode"));
    auto *modeRow = new QHBoxLayout(modes);
    modeRow->setContentsMargins(0, 0, 0, 0);
    modeRow->setSpacing(0);
    m_grid = new SymbolButton(QStringLiteral("square.grid.2x2"), QStringLiteral("Grid"));
    m_grid->setObjectName(QStringLiteral("viewModeGrid"));
    m_grid->setToolTip(QStringLiteral("Grid (Ctrl+1)"));
    m_list = new SymbolButton(QStringLiteral("list.bullet"), QStringLiteral("List"));
    m_list->setObjectName(QStringLiteral("viewModeList"));
    m_list->setToolTip(QStringLiteral("List (Ctrl+2)"));
    // A button group is exclusive by default: checking one button unchecks the other, and a click
    // on the checked one leaves it checked.
    auto *group = new QButtonGroup(this);
    for (SymbolButton *b : { m_grid, m_list }) {
        b->setCheckable(true);
        group->addButton(b);
        modeRow->addWidget(b);
    }
    trailing->addWidget(modes);
    trailing->addSpacing(6);
    m_inspector
        = new SymbolButton(QStringLiteral("sidebar.right"), QStringLiteral("Toggle Inspector"));
    m_inspector->setObjectName(QStringLiteral("inspectorToggle"));
    m_inspector->setToolTip(QStringLiteral("Inspector (Ctrl+I)"));
    trailing->addWidget(m_inspector);
    row->addWidget(m_trailing);
    // Both boxes take the larger hint: hints of 120 and 32 would make each 120 wide. The trailing
    // row must be filled before this is read, or its hint would be too small.
    const int side = std::max(m_trailing->sizeHint().width(), m_sidebarToggle->sizeHint().width());
    leading->setFixedWidth(side);
    m_trailing->setFixedWidth(side);
    // Hiding the whole trailing box would otherwise free its width and shift the search field to
    // the right. The leading box needs no such policy, since only the toggle inside it hides.
    QSizePolicy keep = m_trailing->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_trailing->setSizePolicy(keep);

    connect(m_grid, &QToolButton::clicked, this, [this] { m_model.setViewMode(ViewMode::grid); });
    connect(m_list, &QToolButton::clicked, this, [this] { m_model.setViewMode(ViewMode::list); });
    // The new value comes from the model, not from the button's own checked state.
    connect(m_inspector, &QToolButton::clicked, this,
        [this] { m_model.setShowInspector(!m_model.showInspector()); });

    connect(&model, &AppModel::searchTextChanged, this, &MainToolbar::sync);
    // The braced list needs one common pointer type, so only signals with the same parameters can
    // be joined here.
    for (auto signal : { &AppModel::selectionChanged, &AppModel::columnVisibilityChanged,
             &AppModel::viewModeChanged, &AppModel::showInspectorChanged })
        connect(&model, signal, this, &MainToolbar::sync);
    // The model sends no signal for the state it already holds, so the first reading is made by
    // hand.
    sync();
}

QLineEdit *MainToolbar::searchField() const { return m_search->lineEdit(); }

void MainToolbar::sync()
{
    m_sidebarToggle->setVisible(m_model.columnVisibility() == ColumnVisibility::detailOnly);
    // Depends on the search text as well as the selection, which is why both signals are connected
    // to sync.
    m_trailing->setVisible(
        DetailRouting::showsToolbarTrailing(m_model.selection(), m_model.searchText()));
    // Only clicked is connected, and setChecked does not emit it, so nothing is written back to
    // the model. From grid to list, the group ignores the first call because grid is still its
    // checked button; checking list then unchecks grid.
    m_grid->setChecked(m_model.viewMode() == ViewMode::grid);
    m_list->setChecked(m_model.viewMode() == ViewMode::list);
    m_inspector->setChecked(m_model.showInspector());
}

void MainToolbar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Theme::color(Theme::background, this));
    // Drawn after the background, which would cover it: at a height of 52 this is pixel row 51.
    p.fillRect(QRect(0, height() - 1, width(), 1), Theme::color(Theme::hairline, this));
}

} // namespace folby
