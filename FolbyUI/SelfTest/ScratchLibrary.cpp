#include "FolbyUI/SelfTest/ScratchLibrary.h"

#include "FolbyCore/DataDirectory.h"
#include "FolbyCore/Error.h"
#include "FolbyCore/Logging.h"
#include "FolbyEngine/Engine.h"
#include "FolbyEngine/Library.h"
#include "FolbyPlatform/FolderTrash.h"
#include "FolbyUI/SelfTest/SelfTestFixture.h"
#include "FolbyUI/SelfTest/Suspend.h"

#include <exception>

namespace folby::ScratchLibrary {

std::unique_ptr<Engine> open(QString *error)
{
    try {
        auto trash
            = std::make_shared<FolderTrash>(DataDirectory::root() + QStringLiteral("/FakeTrash"));
        return std::make_unique<Engine>(DataDirectory::database(), std::move(trash));
    } catch (const Error &e) {
        *error = e.message();
    } catch (const std::exception &e) {
        *error = QString::fromLocal8Bit(e.what());
    }
    return nullptr;
}

void addRoots(Engine &engine, const QString &home)
{
    const QFuture<QList<IndexRoot>> stored = engine.library().roots();
    if (Suspend::await(stored, 30) && stored.resultCount() > 0 && !stored.result().isEmpty())
        return;
    // Storing a root is one small write; the limit only guards against a store that
    // never answers, and the crawl then covers whatever roots were stored.
    if (!Suspend::await(
            engine.addRoots(SelfTestFixture::roots(home), QStringLiteral("folder")), 30))
        qCWarning(lcUi) << "scratch library: the fixture's roots were not stored in time";
}

} // namespace folby::ScratchLibrary
