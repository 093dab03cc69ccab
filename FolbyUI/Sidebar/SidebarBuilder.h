#pragma once

#include "FolbyUI/Sidebar/SidebarSectionSpec.h"
#include "FolbyUI/Sidebar/SidebarSnapshot.h"

#include <QLocale>

namespace folby {

struct IndexRoot;

// What the sidebar lists, in which order, with which figures: Library, Smart, Tidy,
// Smart Shelves (only while there are saved searches) and Locations (always, ending
// with the "Add Location" row). Pure.
class SidebarBuilder
{
public:
    SidebarBuilder() = delete;

    static QList<SidebarSectionSpec> build(
        const SidebarSnapshot &snapshot, const QLocale &locale = QLocale());

    // The symbol of a location row, by the folder's last path component; a folder on a
    // removable or mounted drive (under /media, /run/media or /mnt) that has no name of
    // its own shows a drive.
    static QString locationSymbol(const IndexRoot &root);
};

} // namespace folby
