/*
 * Reads process ids, link targets and thread names straight from /proc. Each method stands alone
 * and keeps no state, and what can't be opened or read is left out of the answer.
 */
#include "FolbyPlatform/ProcFs.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cstdlib>
#include <dirent.h>
#include <unistd.h>

namespace folby {

std::vector<long> ProcFs::processIds()
{
    std::vector<long> ids;
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return ids;
    while (dirent *entry = ::readdir(proc)) {
        char *end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        // Only names that are wholly a positive number pass: "123" does, "self" gives 0 and "12x"
        // stops at the x.
        if (pid > 0 && end && *end == 0)
            ids.push_back(pid);
    }
    ::closedir(proc);
    return ids;
}

QString ProcFs::linkedPath(const QByteArray &link)
{
    char buffer[4096 + 16];
    // readlink adds no terminator, so n carries the length to the QByteArray.
    const ssize_t n = ::readlink(link.constData(), buffer, sizeof buffer - 1);
    if (n <= 0 || buffer[0] != '/')
        return {};
    const QByteArray target(buffer, n);
    if (target.endsWith(" (deleted)"))
        return {};
    return QFile::decodeName(target);
}

QMap<QString, int> ProcFs::threadNames()
{
    QMap<QString, int> names;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly))
            ++names[QString::fromUtf8(comm.readAll().trimmed())];
    }
    return names;
}

} // namespace folby
