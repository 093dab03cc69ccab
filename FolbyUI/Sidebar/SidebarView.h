#pragma once

#include "FolbyUI/Sidebar/SidebarSectionSpec.h"

#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace folby {

class AppModel;
class AddLocationRow;
class BrandHeader;
class SidebarFooter;
class SidebarRow;
class SidebarSection;
struct IndexRoot;

// The sidebar column: the brand header, the destinations in five folding sections
// (Library, Smart, Tidy, Smart Shelves while there are any, Locations) in a scroll view
// without scroll bars, and the status footer. Its rows are decided by SidebarBuilder
// from the model and follow every change of the figures they show; Smart Shelves and
// Locations rows have context menus.
class SidebarView : public QWidget
{
    Q_OBJECT
public:
    explicit SidebarView(AppModel &model, QWidget *parent = nullptr);

    static QString locationSymbol(const IndexRoot &root);

    const QList<SidebarSectionSpec> &sections() const { return m_specs; }
    QList<SidebarSection *> sectionWidgets() const { return m_sections; }
    SidebarRow *row(const SidebarItem &item) const;
    AddLocationRow *addLocationRow() const { return m_addLocation; }
    SidebarFooter *footer() const { return m_footer; }

    // The context menu a row offers (none for most rows). The caller owns it.
    QMenu *contextMenuFor(const SidebarRowSpec &spec);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void scheduleRefresh();
    void refresh();
    void rebuild();

    AppModel &m_model;
    BrandHeader *m_brand;
    QScrollArea *m_scroll;
    QWidget *m_list;
    QVBoxLayout *m_listLayout;
    SidebarFooter *m_footer;
    QList<SidebarSectionSpec> m_specs;
    QList<SidebarSection *> m_sections;
    QList<SidebarRow *> m_rows;
    AddLocationRow *m_addLocation = nullptr;
    bool m_refreshPending = false;
};

} // namespace folby
