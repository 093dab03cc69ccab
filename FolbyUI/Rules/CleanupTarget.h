#pragma once

#include "FolbyEngine/CleanupKind.h"
#include "FolbyUI/Model/SidebarItem.h"

namespace folby {

// Where a clean-up row or card leads: the duplicates screen, else the kind's review.
SidebarItem cleanupTarget(CleanupKind kind);

} // namespace folby
