#include "FolbyPlatform/VideoFrame.h"

#include "FolbyPlatform/Av/AvReaders.h"
#include "FolbyPlatform/AvModule.h"

namespace folby {

QImage VideoFrame::grab(
    const QString &path, int side, ReadBudget &budget, qint64 pixelCap, bool logFailures)
{
    const AvReaders *readers = AvModule::readers();
    if (!readers)
        return {}; // the module's absence is logged once, where it was looked for
    return readers->grabFrame(path, side, budget, pixelCap, logFailures);
}

} // namespace folby
