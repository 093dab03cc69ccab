#include "FolbyUI/Shell/AppDelegate.h"

#include "FolbyUI/Shell/Updater.h"
#include "FolbyUI/Theme/AppearanceSetting.h"

namespace folby {

void AppDelegate::didFinishLaunching()
{
    AppearanceSetting::stored().apply();
    Updater::shared();
}

} // namespace folby
