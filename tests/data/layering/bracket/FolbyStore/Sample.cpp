#include "FolbyStore/Sample.h"

#define FIRST(values) \
    values.first()
// The opening bracket of an array: values[
#include "FolbyCore/FileItem.h"

#include "FolbyEngine/Engine.h"
