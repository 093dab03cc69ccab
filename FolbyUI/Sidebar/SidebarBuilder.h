#pragma once

#include "FolbyUI/Sidebar/SidebarSectionSpec.h"
#include "FolbyUI/Sidebar/SidebarSnapshot.h"

#include <QLocale>

namespace folby {

// What the sidebar lists, in which order, with which figures: Library, Smart, Tidy,
// Smart Shelves (only while there are saved searches) and Locations (always, ending
// with the "Add Location" row). Pure.
class SidebarBuilder
{
public:
    SidebarBuilder() = delete;

    static QList<SidebarSectionSpec> build(
        const SidebarSnapshot &snapshot, const QLocale &locale = QLocale());
};

} // namespace folby
