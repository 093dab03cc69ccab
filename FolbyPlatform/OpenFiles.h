#pragma once

#include <QSet>
#include <QString>

namespace folby {

// The files other processes hold open, read from /proc/<pid>/fd.
class OpenFiles
{
public:
    // Absolute paths of the files and folders that processes other than this one
    // hold open through a file descriptor; sockets, pipes and deleted files are
    // left out. A process that ends or refuses to be read during the scan is
    // passed over; at worst the set is empty. Never fails.
    static QSet<QString> paths();
};

} // namespace folby
