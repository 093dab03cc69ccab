#pragma once

#include "FolbyPlatform/FileFacts.h"

namespace folby {

// The file facts as an interface, so that code reading them can be handed a fake.
// `system()` is the real file system; every method may be called from any thread.
class Fs
{
public:
    virtual ~Fs() = default;

    virtual std::optional<FileFacts::Stat> stat(const QString &path) const = 0;
    virtual FileFacts::Attributes attributes(
        const QString &path, const FileFacts::Stat &stat) const = 0;
    virtual qint64 directorySize(const QString &path) const = 0;
    virtual std::optional<qint64> privateSize(const QString &path) const = 0;
    virtual QString volumeID(const QString &path) const = 0;

    static const Fs &system();
};

} // namespace folby
