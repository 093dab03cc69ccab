/*
 * Walks the descriptor folder of each other process under /proc and gathers the link targets in a
 * set, so a file held open several times appears once.
 */
#include "FolbyPlatform/OpenFiles.h"

#include "FolbyPlatform/ProcFs.h"

#include <dirent.h>
#include <unistd.h>

namespace folby {

QSet<QString> OpenFiles::paths()
{
    QSet<QString> paths;
    const long self = ::getpid();
    for (const long pid : ProcFs::processIds()) {
        if (pid == self)
            continue;
        const QByteArray fdDir = "/proc/" + QByteArray::number(qint64(pid)) + "/fd";
        DIR *dir = ::opendir(fdDir.constData());
        if (!dir)
            continue;
        while (dirent *entry = ::readdir(dir)) {
            // Skips "." and ".."; descriptor entries are plain numbers.
            if (entry->d_name[0] == '.')
                continue;
            const QString path = ProcFs::linkedPath(fdDir + '/' + entry->d_name);
            if (!path.isEmpty())
                paths.insert(path);
        }
        ::closedir(dir);
    }
    return paths;
}

} // namespace folby
