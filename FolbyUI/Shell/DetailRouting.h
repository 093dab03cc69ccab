#pragma once

#include "FolbyUI/Model/SidebarItem.h"

#include <QString>

namespace folby {

// The one screen type the detail area shows for a destination.
enum class DetailScreen {
    home,
    sources,
    cleanup,
    cleanupReview,
    duplicates,
    history,
    sensitive,
    autoName,
    searchHome,
    library,
};

// The rules of the main window that depend only on the destination (and, for search,
// on the text): which screen fills the detail area, which destinations list files (the
// inspector column may show only for them), and when the toolbar offers the view-mode
// switch and the inspector toggle.
class DetailRouting
{
public:
    DetailRouting() = delete;

    // Search shows the search home while the text, trimmed of spaces and tabs (not line
    // breaks), is empty, and the library otherwise.
    static DetailScreen screenFor(const SidebarItem &selection, const QString &searchText);
    // By the case alone, never the payload or the search text.
    static bool isFileListDestination(const SidebarItem &selection);
    // A file-list destination, except search with a text that is empty as stored
    // (untrimmed: one space already shows the trailing items).
    static bool showsToolbarTrailing(const SidebarItem &selection, const QString &searchText);
};

} // namespace folby
