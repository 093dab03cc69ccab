#include "FolbyUI/Kit/Pill.h"
