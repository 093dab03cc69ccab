#include "FolbyStore/Sample.h"

#include <FolbyPlatform/FileFacts.h>
