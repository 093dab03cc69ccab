#include "FolbyUI/Shell/MainToolbar.h"

#include "FolbyUI/Kit/SymbolButton.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Shell/DetailRouting.h"
#include "FolbyUI/Theme/Theme.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QFocusEvent>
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
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(6);

    m_sidebarToggle = new SymbolButton(QStringLiteral("sidebar.left"), QStringLiteral("Show Sidebar"));
    m_sidebarToggle->setObjectName(QStringLiteral("sidebarToggle"));
    m_sidebarToggle->setToolTip(QStringLiteral("Show Sidebar (Ctrl+Alt+S)"));
    row->addWidget(m_sidebarToggle);
    row->addStretch(1);

    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("searchField"));
    m_search->setAccessibleName(QStringLiteral("Search"));
    m_search->setPlaceholderText(QStringLiteral("Search your files"));
    m_search->setClearButtonEnabled(true);
    m_search->setFixedWidth(searchFieldWidth);
    m_search->setMinimumHeight(30);
    m_search->setFont(Theme::bodyFont());
    m_search->installEventFilter(this);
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
    auto *group = new QButtonGroup(this);
    for (SymbolButton *b : { m_grid, m_list }) {
        b->setCheckable(true);
        group->addButton(b);
        modeRow->addWidget(b);
    }
    trailing->addWidget(modes);
    trailing->addSpacing(6);
    m_inspector = new SymbolButton(QStringLiteral("sidebar.right"), QStringLiteral("Toggle Inspector"));
    m_inspector->setObjectName(QStringLiteral("inspectorToggle"));
    m_inspector->setToolTip(QStringLiteral("Inspector (Ctrl+I)"));
    trailing->addWidget(m_inspector);
    row->addWidget(m_trailing);

    connect(m_sidebarToggle, &QToolButton::clicked, this,
        [this] { m_model.setColumnVisibility(ColumnVisibility::all); });
    connect(m_grid, &QToolButton::clicked, this, [this] { m_model.setViewMode(ViewMode::grid); });
    connect(m_list, &QToolButton::clicked, this, [this] { m_model.setViewMode(ViewMode::list); });
    connect(m_inspector, &QToolButton::clicked, this,
        [this] { m_model.setShowInspector(!m_model.showInspector()); });

    // The search field writes every keystroke into the model, which searches at once.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (text != m_model.searchText()) {
            if (!m_model.isSearchMode())
                m_model.enterSearchMode();
            m_model.setSearchText(text);
        }
    });
    connect(m_search, &QLineEdit::returnPressed, this,
        [this] { m_model.rememberSearch(m_search->text()); });
    connect(&model, &AppModel::searchTextChanged, this, [this] {
        if (m_search->text() != m_model.searchText())
            m_search->setText(m_model.searchText());
        sync();
    });
    connect(&model, &AppModel::searchFocusTokenChanged, this, [this] {
        m_search->setFocus(Qt::ShortcutFocusReason);
        m_search->selectAll();
    });
    for (auto signal : { &AppModel::selectionChanged, &AppModel::columnVisibilityChanged,
             &AppModel::viewModeChanged, &AppModel::showInspectorChanged })
        connect(&model, signal, this, &MainToolbar::sync);
    sync();
}

bool MainToolbar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_search) {
        if (event->type() == QEvent::FocusIn) {
            // The user's focus enters search mode; the window's first focus does not.
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason
                || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason)
                m_model.enterSearchMode();
        }
        if (event->type() == QEvent::KeyPress
            && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            // Escape clears the text first, then leaves search mode.
            if (!m_search->text().isEmpty()) {
                m_search->clear();
            } else {
                m_model.exitSearchMode();
                m_search->clearFocus();
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MainToolbar::sync()
{
    m_sidebarToggle->setVisible(m_model.columnVisibility() == ColumnVisibility::detailOnly);
    m_trailing->setVisible(
        DetailRouting::showsToolbarTrailing(m_model.selection(), m_model.searchText()));
    m_grid->setChecked(m_model.viewMode() == ViewMode::grid);
    m_list->setChecked(m_model.viewMode() == ViewMode::list);
    m_inspector->setChecked(m_model.showInspector());
}

void MainToolbar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Theme::color(Theme::background, this));
    p.fillRect(QRect(0, height() - 1, width(), 1), Theme::color(Theme::hairline, this));
}

} // namespace folby
