#pragma once

#include "FolbyUI/Model/SidebarItem.h"
#include "FolbyUI/Sidebar/SidebarTrailing.h"

#include <QString>

namespace folby {

// One row of the sidebar as the builder decides it: the destination, the title and
// symbol it shows (the destination's own unless a row gives its own), its figure, and
// whether it offers a context menu (Smart Shelves and Locations).
struct SidebarRowSpec
{
    enum class Menu : quint8 { none, smartShelf, location };

    SidebarItem item;
    QString title;
    QString symbol;
    SidebarTrailing trailing;
    Menu menu = Menu::none;
    QString path; // a location's folder

    friend bool operator==(const SidebarRowSpec &, const SidebarRowSpec &) = default;
};

} // namespace folby
