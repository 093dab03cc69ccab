#pragma once
#include "FolbyCore/FileItem.h"
// Nothing here includes "FolbyEngine/Engine.h".
