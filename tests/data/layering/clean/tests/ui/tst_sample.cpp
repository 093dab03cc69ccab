#include "FolbyUI/Shell/MainWindow.h"
#include "tests/support/TempTree.h"
#include "tests/support/ui/Sample.h"

#include <QtTest>
