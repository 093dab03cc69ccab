#include "FolbyUI/Library/Sample.h"

#include "FolbyEngine/Engine.h"
#include "FolbyUI/FileGrid/FileGrid.h"
#include "FolbyUI/Kit/Pill.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Sidebar/SidebarBuilder.h"
#include "FolbyUI/Kit/Window.h"
