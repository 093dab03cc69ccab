#pragma once

// Größe, Änderung, “curly” quotes — and a dash.
#include "FolbyCore/FileItem.h"
#include "FolbyEngine/Engine.h"
