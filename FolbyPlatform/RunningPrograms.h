#pragma once

#include <QSet>
#include <QString>

namespace folby {

// The programs that are running, read from /proc/<pid>/exe.
class RunningPrograms
{
public:
    // Absolute paths of the executables of the running processes (for an
    // AppImage, the image file itself, which its runtime process executes).
    // Processes that cannot be read are passed over. Never fails.
    static QSet<QString> paths();
};

} // namespace folby
