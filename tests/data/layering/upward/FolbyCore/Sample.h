#pragma once

#include "FolbyCore/FileItem.h"
#include "FolbyEngine/Engine.h"
