#include "FolbyCore/FileItem.h"
#include "FolbyEngine/Engine.h"
#include "FolbyPlatform/FileFacts.h"
#include "FolbyStore/FolbyDatabase.h"
#include <QTimer>
