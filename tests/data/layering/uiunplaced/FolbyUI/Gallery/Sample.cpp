#include "FolbyUI/Gallery/Sample.h"

#include "FolbyUI/Kit/Pill.h"
