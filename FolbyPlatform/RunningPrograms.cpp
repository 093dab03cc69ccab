/*
 * Follows the exe link of each process id found in /proc; the set merges processes that run the
 * same program.
 */
#include "FolbyPlatform/RunningPrograms.h"

#include "FolbyPlatform/ProcFs.h"

namespace folby {

QSet<QString> RunningPrograms::paths()
{
    QSet<QString> paths;
    for (const long pid : ProcFs::processIds()) {
        const QString path
            = ProcFs::linkedPath("/proc/" + QByteArray::number(qint64(pid)) + "/exe");
        if (!path.isEmpty())
            paths.insert(path);
    }
    return paths;
}

} // namespace folby
