#include "tests/support/ui/Sample.h"

#include "FolbyUI/Model/AppModel.h"
#include "tests/support/TempTree.h"
#include <QApplication>
#include <QWidget>
