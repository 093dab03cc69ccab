#pragma once

#include <QMap>
#include <QString>

#include <vector>

namespace folby {

// Small readers of /proc shared by OpenFiles, RunningPrograms and the thread counts
// of the tests and benchmarks.
class ProcFs
{
public:
    // The ids of the processes visible in /proc.
    static std::vector<long> processIds();

    // The target of a /proc symbolic link ("/proc/1/exe", "/proc/1/fd/3") when it
    // names a path that still exists; empty for sockets, pipes, anonymous inodes,
    // deleted files and links that cannot be read.
    static QString linkedPath(const QByteArray &link);

    // This process's threads by name (their comm, at most 15 bytes), each with how
    // many have it, from /proc/self/task.
    static QMap<QString, int> threadNames();
};

} // namespace folby
