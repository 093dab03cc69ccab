/*
 * Builds a temporary library for tests of FileActions: a root folder registered in the database, a
 * trash backend and an engine joined to both. Files are written under that root and then indexed,
 * so disk and database agree before an action runs. The free functions drain events and check
 * results.
 */
#include "ActionLibrary.h"

#include "FolbyPlatform/FolderTrash.h"
#include "FolbyPlatform/SystemTrash.h"
#include "tests/support/FileFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>

namespace folby::test {

QList<EngineEvent> drain(EventHub &events) { return events.takeAll(); }

QList<EngineEvent> finishedEvents(qint64 batch)
{
    return { EngineEvent::libraryChanged(), EngineEvent::actionFinished(batch) };
}

ActionLibrary::ActionLibrary(bool systemTrash)
{
    trash = systemTrash
        ? std::shared_ptr<TrashBackend>(new SystemTrash)
        : std::shared_ptr<TrashBackend>(new FolderTrash(tree.path(QStringLiteral(".trash"))));
    const QString root = tree.mkdir(QStringLiteral("root"));
    // A failed addRoot leaves rootID at 0.
    rootID = db->addRoot(root, QStringLiteral("local"), QStringLiteral("folder")).id.value_or(0);
    start();
}

CrashRun ActionLibrary::crashRun(
    const QString &action, int checkpoint, const QStringList &arguments) const
{
    // The backend's runtime type decides whether the run gets the word "system" or the folder
    // trash path.
    const bool system = std::dynamic_pointer_cast<SystemTrash>(trash) != nullptr;
    return { db->path(), root(),
        system ? QStringLiteral("system") : tree.path(QStringLiteral(".trash")), action,
        FileActions::Checkpoint(checkpoint), 1, arguments };
}

void ActionLibrary::start()
{
    // Destroys the old engine first; assignment alone would build the new one while the old still
    // existed.
    actions.reset();
    // The root is copied now, but extraRoots is read at each call, so later additions count
    // without a restart.
    actions = std::make_unique<FileActions>(
        *db, events, trash, [this, root = root()] { return QStringList { root } + extraRoots; });
}

FileItem ActionLibrary::file(const QString &relative, const QByteArray &content)
{
    const QString full = tree.write(QStringLiteral("root/") + relative, content);
    return indexed(full);
}

FileItem ActionLibrary::indexed(const QString &full) { return indexFile(*db, rootID, full); }

void ActionLibrary::inject(const QString &sql)
{
    db->writer().withWriter([&](SqlConnection &c) { c.execute(sql); });
}

bool chattr(const QString &flag, const QString &path)
{
    // False also covers chattr failing to start or crashing, which give negative codes.
    return QProcess::execute(QStringLiteral("chattr"), { flag, path }) == 0;
}

ActionItem onlyItem(FolbyDatabase &db, qint64 batch)
{
    const QList<ActionItem> items = db.items(batch);
    // No items and several items both yield a default ActionItem.
    return items.size() == 1 ? items.first() : ActionItem {};
}

} // namespace folby::test
