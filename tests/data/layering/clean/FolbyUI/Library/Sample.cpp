#include "FolbyUI/Library/Sample.h"

#include "FolbyEngine/Engine.h"
#include "FolbyUI/FileGrid/FileGrid.h"
#include "FolbyUI/Kit/Pill.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Rules/LocationSymbol.h"
#include "FolbyUI/ScreenParts/ReviewRow.h"
#include "FolbyUI/Kit/Window.h"
