/*
 * Shows the sidebar's destinations as rows, where row n stands for entry n of m_items. A row the
 * user picks becomes the model's selection, and a selection changed elsewhere moves the current
 * row. Both paths pass through currentRowChanged, so m_syncing marks the changes the list makes
 * itself. New roots, saved searches or a new palette rebuild the list from nothing.
 */
#include "FolbyUI/Shell/SidebarList.h"

#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Theme/Symbols.h"
#include "FolbyUI/Theme/Theme.h"

#include <QEvent>
#include <QPainter>

namespace folby {

// The order here is the order on screen; rebuild puts saved searches and locations after these.
QList<SidebarItem> SidebarList::fixedDestinations()
{
    QList<SidebarItem> items { SidebarItem::home, SidebarItem::recents, SidebarItem::screenshots,
        SidebarItem::largeFiles, SidebarItem::neverOpened };
    for (const FileCategory c : FileCategory::shelves())
        items << SidebarItem::forCategory(c);
    items << SidebarItem::downloadedFrom << SidebarItem::sensitive << SidebarItem::autoName
          << SidebarItem::cleanup << SidebarItem::duplicates << SidebarItem::history;
    return items;
}

SidebarList::SidebarList(AppModel &model, QWidget *parent)
    : QListWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("sidebar"));
    setAccessibleName(QStringLiteral("Sidebar"));
    setFrameShape(QFrame::NoFrame);
    setIconSize(QSize(18, 18));
    setFont(Theme::bodyFont());
    setSpacing(1);
    viewport()->setAutoFillBackground(false);
    connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
        // Row -1, sent when there is no current row, is ignored and leaves the model's selection
        // alone.
        if (!m_syncing && row >= 0 && row < m_items.size())
            m_model.setSelection(m_items.at(row));
    });
    connect(&model, &AppModel::selectionChanged, this, &SidebarList::followSelection);
    connect(&model, &AppModel::rootsChanged, this, &SidebarList::rebuild);
    connect(&model, &AppModel::savedSearchesChanged, this, &SidebarList::rebuild);
    rebuild();
}

void SidebarList::rebuild()
{
    // Clearing and refilling move the current row, which would otherwise overwrite the model's
    // selection.
    m_syncing = true;
    clear();
    m_items = fixedDestinations();
    for (const SavedSearch &s : m_model.savedSearches())
        m_items << SidebarItem::forSmartShelf(s.id);
    // A root without an id is left out, because a location is made from the id.
    for (const IndexRoot &r : m_model.roots())
        if (r.id)
            m_items << SidebarItem::forLocation(*r.id);
    const bool dark = Theme::appearanceOf(this) == Appearance::dark;
    // Items for shelves and locations are made from an id alone, so their names are looked up
    // here; an id that is not found falls back to the item's own title.
    QHash<qint64, QString> shelfNames, rootNames;
    for (const SavedSearch &s : m_model.savedSearches())
        shelfNames.insert(s.id, s.name);
    for (const IndexRoot &r : m_model.roots())
        if (r.id)
            rootNames.insert(*r.id, r.name());
    // Each item must add exactly one row, in order, or a click would select the wrong destination.
    for (const SidebarItem &item : std::as_const(m_items)) {
        QString title = item.title();
        if (item.kind() == SidebarItem::smartShelf)
            title = shelfNames.value(item.id(), title);
        else if (item.kind() == SidebarItem::location)
            title = rootNames.value(item.id(), title);
        auto *row = new QListWidgetItem(Symbols::icon(item.symbol(), item.tint().resolved(dark)), title);
        row->setData(Qt::AccessibleTextRole, title);
        row->setSizeHint(QSize(0, 28));
        addItem(row);
    }
    // Dropped before the call below, which raises and drops the same flag itself; it is a plain
    // bool and does not nest.
    m_syncing = false;
    followSelection();
}

void SidebarList::followSelection()
{
    m_syncing = true;
    // The selection may have no row, for instance after its saved search is gone; indexOf then
    // gives -1 and no row stays highlighted.
    const int row = m_items.indexOf(m_model.selection());
    if (row >= 0)
        setCurrentRow(row);
    else
        clearSelection();
    m_syncing = false;
}

void SidebarList::changeEvent(QEvent *event)
{
    QListWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        rebuild(); // icons are tinted for the appearance
}

void SidebarList::paintEvent(QPaintEvent *event)
{
    {
        // The inner block ends this painter before the base class opens its own on the viewport,
        // as two may not be active on it at once. The viewport's own fill is turned off in the
        // constructor, so the background comes from here.
        QPainter p(viewport());
        p.fillRect(viewport()->rect(), Theme::color(Theme::sidebarBackground, this));
    }
    QListWidget::paintEvent(event);
}

} // namespace folby
