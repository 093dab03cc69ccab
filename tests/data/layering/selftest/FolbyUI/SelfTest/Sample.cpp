/*
 * Pauses once through `Suspend`, then returns true on its only path.
 */
#include "FolbyUI/SelfTest/Suspend.h"

bool Sample::run()
{
    Suspend::pause(800);
    return true;
}
