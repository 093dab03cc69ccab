#include "FolbyEngine/Engine.h"
#include "tests/support/TempTree.h"
#include "tests/support/ui/Keyboard.h"
