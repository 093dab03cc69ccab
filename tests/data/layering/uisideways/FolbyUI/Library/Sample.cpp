#include "FolbyUI/Library/Sample.h"

#include "FolbyUI/Rules/LocationSymbol.h"
#include "FolbyUI/Sidebar/SidebarBuilder.h"
#include "FolbyUI/ScreenParts/ReviewRow.h"
