#include "tests/support/Sample.h"

#include "FolbyEngine/Engine.h"
#include "FolbyUI/Model/AppModel.h"
#include <QWidget>
