#pragma once

#include "FolbyEngine/EventHub.h"
#include "FolbyEngine/FileActions/FileActions.h"
#include "FolbyStore/FolbyDatabase.h"
#include "tests/support/CrashHelper.h"
#include "tests/support/Environment.h"
#include "tests/support/TempDatabase.h"
#include "tests/support/TempTree.h"

#include <QStringList>

#include <memory>

namespace folby::test {

QList<EngineEvent> drain(EventHub &events);

// The events a finished batch sends.
QList<EngineEvent> finishedEvents(qint64 batch);

// A scratch library: a folder of files that is the one root, an index holding them,
// a trash and the service.
struct ActionLibrary
{
    TempTree tree;
    test::TempDatabase db = test::temporaryDatabase();
    EventHub events;
    std::shared_ptr<TrashBackend> trash;
    std::unique_ptr<FileActions> actions;
    qint64 rootID = 0;
    QStringList extraRoots; // more folders in scope (a second volume)

    explicit ActionLibrary(bool systemTrash = false);

    // A new service over the same library (its thread takes the caller's identity).
    void start();
    // The crash helper's run of `action` on this library and its trash, stopped the first
    // time it reaches `checkpoint`.
    CrashRun crashRun(
        const QString &action, int checkpoint, const QStringList &arguments = {}) const;

    QString root() const { return tree.path(QStringLiteral("root")); }
    QString path(const QString &relative) const { return root() + QLatin1Char('/') + relative; }

    // Creates the file inside the root and indexes it.
    FileItem file(const QString &relative, const QByteArray &content = "content");

    FileItem indexed(const QString &full);

    // Makes the journal fail: SQL run on the writer ("CREATE TRIGGER …").
    void inject(const QString &sql);
};

bool chattr(const QString &flag, const QString &path);

ActionItem onlyItem(FolbyDatabase &db, qint64 batch);

} // namespace folby::test
