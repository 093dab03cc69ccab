#include "FolbyEngine/Sample.h"
#include "FolbyStore/FolbyDatabase.h"
#include <QWidget>
