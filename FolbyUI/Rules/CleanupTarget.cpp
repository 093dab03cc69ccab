/*
 * Picks the sidebar item for a clean-up kind, testing for duplicates first.
 */
#include "FolbyUI/Rules/CleanupTarget.h"

namespace folby {

SidebarItem cleanupTarget(CleanupKind kind)
{
    if (kind == CleanupKind::duplicates)
        return SidebarItem(SidebarItem::duplicates);
    return SidebarItem::forCleanupKind(kind);
}

} // namespace folby
