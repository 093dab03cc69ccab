/*
 * Applies three glibc malloc limits independently, a refused one only being logged, and trims free
 * heap memory on request.
 */
#include "FolbyPlatform/HeapSettings.h"

#include "FolbyCore/Logging.h"

#include <malloc.h>

namespace folby {

void HeapSettings::apply()
{
    if (::mallopt(M_ARENA_MAX, arenas) != 1)
        qCWarning(lcPlatform, "the heap's arena limit could not be set");
    if (::mallopt(M_MMAP_THRESHOLD, mappedBlockBytes) != 1)
        qCWarning(lcPlatform, "the heap's mapped-block threshold could not be set");
    if (::mallopt(M_TRIM_THRESHOLD, trimThresholdBytes) != 1)
        qCWarning(lcPlatform, "the heap's trim threshold could not be set");
}

// The 0 asks for no spare room to be kept at the heap's top.
void HeapSettings::giveBackFree() { ::malloc_trim(0); }

} // namespace folby
