#include "FolbyEngine/Sample.h"

#include "tests/support/TempTree.h"
