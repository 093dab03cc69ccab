#include "FolbyUI/Library/Sample.h"

#include "FolbyUI/FileGrid/FileGrid.h"
#include "FolbyUI/Shell/MainWindow.h"
#include "FolbyUI/Theme/Theme.h"
