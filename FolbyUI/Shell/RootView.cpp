/*
 * Lays out the toolbar, the three columns and the toast, and keeps them in step with the model.
 * Control runs both ways: syncColumns applies the model's wishes to the splitter, and a drag that
 * collapses a side column is written back to the model. The m_syncing flag keeps the first from
 * being taken for the second. The palette likewise opens and closes by a flag in the model, which
 * is reset when the dialog finishes.
 */
#include "FolbyUI/Shell/RootView.h"

#include "FolbyUI/Inspector/InspectorView.h"
#include "FolbyUI/Kit/EmptyStateView.h"
#include "FolbyUI/Kit/KitButton.h"
#include "FolbyUI/Kit/ThemedLabel.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Palette/CommandPalette.h"
#include "FolbyUI/Preview/QuickLook.h"
#include "FolbyUI/Shell/DetailRouting.h"
#include "FolbyUI/Shell/DetailView.h"
#include "FolbyUI/Shell/MainToolbar.h"
#include "FolbyUI/Shell/ToastView.h"
#include "FolbyUI/Sidebar/SidebarView.h"
#include "FolbyUI/Theme/Theme.h"

#include <QDialog>
#include <QPainter>
#include <QSplitter>
#include <QVBoxLayout>

namespace folby {

RootView::RootView(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("root"));
    QuickLook::shared().attach(model);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_toolbar = new MainToolbar(model);
    column->addWidget(m_toolbar);

    m_splitter = new QSplitter(Qt::Horizontal);
    m_splitter->setObjectName(QStringLiteral("split"));
    // Lets a side column be dragged past its minimum width down to 0; the detail area is exempted
    // below.
    m_splitter->setChildrenCollapsible(true);
    m_splitter->setHandleWidth(1);
    m_sidebar = new SidebarView(model);
    m_sidebar->setMinimumWidth(sidebarMinimum);
    m_sidebar->setMaximumWidth(sidebarMaximum);
    m_detail = new DetailView(model);
    m_inspector = new InspectorView(model);
    m_inspector->setMinimumWidth(inspectorMinimum);
    m_inspector->setMaximumWidth(inspectorMaximum);
    m_splitter->addWidget(m_sidebar);
    m_splitter->addWidget(m_detail);
    m_splitter->addWidget(m_inspector);
    // Only the detail area has a stretch factor, so it takes up the change when the window is
    // resized.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setStretchFactor(2, 0);
    m_splitter->setCollapsible(1, false);
    // The 1000 is only a request: the splitter adapts the three values to its real width.
    m_splitter->setSizes({ sidebarIdeal, 1000, inspectorIdeal });
    column->addWidget(m_splitter, 1);

    // The toast floats over the whole window, sidebar included.
    m_toast = new ToastView(model, this);

    // A column the user collapses by dragging tells the model.
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] {
        // Sizes set by syncColumns are not the user's doing and must not reach the model.
        if (m_syncing)
            return;
        // A column that is hidden already can also have size 0, so the model is asked too and is
        // written to only when it still holds the column as shown.
        const QList<int> sizes = m_splitter->sizes();
        if (sizes.value(0) == 0 && m_model.columnVisibility() == ColumnVisibility::all)
            m_model.setColumnVisibility(ColumnVisibility::detailOnly);
        if (sizes.value(2) == 0 && inspectorShown())
            m_model.setShowInspector(false);
    });
    for (auto signal : { &AppModel::columnVisibilityChanged, &AppModel::showInspectorChanged,
             &AppModel::selectionChanged })
        connect(&model, signal, this, &RootView::syncColumns);
    connect(&model, &AppModel::showCommandPaletteChanged, this, &RootView::syncPalette);
    syncColumns();
}

QWidget *RootView::sidebar() const { return m_sidebar; }

bool RootView::inspectorShown() const
{
    // The model's wish outlives a visit to a destination without files: the column comes back with
    // the next file list.
    return m_model.showInspector() && DetailRouting::isFileListDestination(m_model.selection());
}

void RootView::syncColumns()
{
    m_syncing = true;
    const bool sidebar = m_model.columnVisibility() == ColumnVisibility::all;
    const bool inspector = inspectorShown();
    QList<int> sizes = m_splitter->sizes();
    // Read before the visibility changes below. Before the window is first shown isVisible() is
    // false, so the constructor's run counts both columns as newly shown.
    const bool sidebarWasShown = m_sidebar->isVisible() && sizes.value(0) > 0;
    const bool inspectorWasShown = m_inspector->isVisible() && sizes.value(2) > 0;
    m_sidebar->setVisible(sidebar);
    m_inspector->setVisible(inspector);
    // Widths are dealt out only when a column appears; otherwise those the user dragged stay as
    // they are.
    if ((sidebar && !sidebarWasShown) || (inspector && !inspectorWasShown)) {
        sizes = m_splitter->sizes();
        const int total = sizes.value(0) + sizes.value(1) + sizes.value(2);
        // A column keeps a width it has and gets its ideal one if it has none. Sizes of 0, 1010
        // and 290 with the sidebar coming in make a total of 1300, dealt out as 246, 764 and 290.
        // The minimum of 1 holds when there is no layout yet: a total of 0 would give the detail
        // area -536.
        const int left = sidebar ? (sizes.value(0) > 0 ? sizes.value(0) : sidebarIdeal) : 0;
        const int right = inspector ? (sizes.value(2) > 0 ? sizes.value(2) : inspectorIdeal) : 0;
        m_splitter->setSizes({ left, qMax(1, total - left - right), right });
    }
    m_syncing = false;
}

void RootView::syncPalette()
{
    if (m_model.showCommandPalette()) {
        // The palette is already up, so a repeated signal opens no second one.
        if (m_palette)
            return;
        auto *sheet = new CommandPalette(m_model, this);
        sheet->setWindowModality(Qt::WindowModal);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        // However the palette ends, the model's flag drops, so that the next request counts as a
        // change.
        connect(sheet, &QDialog::finished, this, [this] { m_model.setShowCommandPalette(false); });
        m_palette = sheet;
        sheet->open();
    } else if (m_palette) {
        m_palette->close();
    }
}

void RootView::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Theme::color(Theme::background, this));
}

} // namespace folby
