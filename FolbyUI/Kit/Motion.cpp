/*
 * Passes each query on to the shared desktop settings and caches nothing.
 */
#include "FolbyUI/Kit/Motion.h"

#include "FolbyUI/Desktop/DesktopSettings.h"

namespace folby {

bool reduceMotion() { return DesktopSettings::instance().reduceMotion(); }

} // namespace folby
