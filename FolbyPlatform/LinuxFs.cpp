/*
 * Passes each file system question unchanged to the FileFacts function of the same name, with no
 * cache or error handling of its own. Fs::system() hands out one shared instance, built on first
 * use.
 */
#include "FolbyPlatform/LinuxFs.h"

namespace folby {

const Fs &Fs::system()
{
    static const LinuxFs fs;
    return fs;
}

std::optional<FileFacts::Stat> LinuxFs::stat(const QString &path) const
{
    return FileFacts::stat(path);
}

FileFacts::Attributes LinuxFs::attributes(const QString &path, const FileFacts::Stat &stat) const
{
    return FileFacts::attributes(path, stat);
}

qint64 LinuxFs::directorySize(const QString &path) const { return FileFacts::directorySize(path); }

std::optional<qint64> LinuxFs::privateSize(const QString &path) const
{
    return FileFacts::privateSize(path);
}

QString LinuxFs::volumeID(const QString &path) const { return FileFacts::volumeID(path); }

} // namespace folby
