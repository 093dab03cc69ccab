/*
 * Declares the implementation of the Fs interface that Fs::system() hands out; it holds no data,
 * so each answer is read afresh at the time of the call.
 */
#pragma once

#include "FolbyPlatform/Fs.h"

namespace folby {

// The real file system, read through FileFacts.
class LinuxFs final : public Fs
{
public:
    std::optional<FileFacts::Stat> stat(const QString &path) const override;
    FileFacts::Attributes attributes(
        const QString &path, const FileFacts::Stat &stat) const override;
    qint64 directorySize(const QString &path) const override;
    std::optional<qint64> privateSize(const QString &path) const override;
    QString volumeID(const QString &path) const override;
};

} // namespace folby
