#include "FolbyUI/Library/Sample.h"

#include "../Shell/MainWindow.h"
#include "FolbyUI/Theme/Theme.h"
