/*
 * Locates, loads and checks the audio and video module, then hands out its table of readers. The
 * first call to readers() runs path() and load() inside a static's initialiser, so concurrent
 * callers wait for that one attempt, and a failure stays null without a retry.
 */
#include "FolbyPlatform/AvModule.h"

#include "FolbyCore/Logging.h"
#include "FolbyPlatform/Av/AvReaders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

namespace folby {

const AvReaders *AvModule::readers()
{
    // Loaded once and kept to the end of the process: readers may be running anywhere.
    static const AvReaders *const loaded = [] {
        QString error;
        const AvReaders *readers = load(path(), &error);
        if (!readers)
            qCWarning(lcPlatform) << "audio and video can't be read:" << error;
        return readers;
    }();
    return loaded;
}

QString AvModule::path()
{
    // Symbolic links are resolved first: /usr/bin/folby linking to /opt/folby/bin/folby looks in
    // /opt/folby/lib/folby.
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return QDir::cleanPath(QFileInfo(program).absolutePath() + QStringLiteral("/../lib/folby/")
        + QLatin1String(fileName));
}

const AvReaders *AvModule::load(const QString &path, QString *error)
{
    const auto fail = [error](const QString &why) -> const AvReaders * {
        if (error)
            *error = why;
        return nullptr;
    };
    // The module's own symbols stay its own; nothing else in the process binds to them.
    void *handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // Read once into a variable, because dlerror clears its message when called.
        const char *why = ::dlerror();
        return fail(
            QStringLiteral("%1 didn't load: %2")
                .arg(path, why ? QString::fromLocal8Bit(why) : QStringLiteral("unknown error")));
    }
    using Entry = const AvReaders *(*)();
    const auto entry = reinterpret_cast<Entry>(::dlsym(handle, "folby_av_readers"));
    const AvReaders *readers = entry ? entry() : nullptr;
    // The version is compared before any reader is called, as signatures may differ between
    // builds.
    if (!readers || readers->version != AvReaders::currentVersion) {
        ::dlclose(handle);
        return fail(entry ? QStringLiteral("%1 is of another build of Folby").arg(path)
                          : QStringLiteral("%1 isn't Folby's audio and video module").arg(path));
    }
    // The handle is left open on success, since the table's functions live in the module.
    return readers;
}

} // namespace folby
