/*
 * Applies the stored appearance at launch, then calls for the shared updater.
 */
#include "FolbyUI/Shell/AppDelegate.h"

#include "FolbyUI/Desktop/Updater.h"
#include "FolbyUI/Theme/AppearanceSetting.h"

namespace folby {

void AppDelegate::didFinishLaunching()
{
    AppearanceSetting::stored().apply();
    Updater::shared();
}

} // namespace folby
