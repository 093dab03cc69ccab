#pragma once

#include "FolbyUI/Sidebar/SidebarRowSpec.h"

#include <QList>
#include <QString>

namespace folby {

// One titled group of sidebar rows; Locations ends with the "Add Location" row.
struct SidebarSectionSpec
{
    QString title;
    QList<SidebarRowSpec> rows;
    bool addLocationRow = false;

    // "sidebar.collapsed." followed by the title.
    QString collapseKey() const { return collapseKeyFor(title); }
    static QString collapseKeyFor(const QString &title)
    {
        return QStringLiteral("sidebar.collapsed.") + title;
    }

    friend bool operator==(const SidebarSectionSpec &, const SidebarSectionSpec &) = default;
};

} // namespace folby
