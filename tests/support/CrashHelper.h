#pragma once

#include "FolbyEngine/FileActions/FileActions.h"

#include <QString>
#include <QStringList>

#include <memory>

class QProcess;

namespace folby {
class TrashBackend;
}

namespace folby::test {

// A file action run in a process of its own, the test program started again with
// "--crash-helper", that stops dead (exit status 9) the `stopAfter`-th time the action
// reaches `checkpoint`, as a crash or a power cut would. Every test passes it the same
// way: database, root, trash, action, checkpoint, stop after, then the action's own.
struct CrashRun
{
    static inline const QString flag = QStringLiteral("--crash-helper");
    static constexpr int crashedStatus = 9;

    QString database;
    QString root;
    QString trash; // a folder, or "system" for the system Trash
    QString action;
    FileActions::Checkpoint checkpoint = FileActions::Checkpoint::FileChanged;
    int stopAfter = 1;
    QStringList arguments; // the action's own

    // In the helper: the run its command line (the application's arguments) describes.
    static CrashRun fromCommandLine(const QStringList &commandLine);
    std::shared_ptr<TrashBackend> trashBackend() const;
    // Stops the helper dead where the run says.
    void stopAt(FileActions &actions) const;

    // Starts the helper, its errors on the test's own channel.
    void start(QProcess &helper) const;
    // Runs the helper to its end; true when it stopped at its checkpoint.
    bool crashes(int timeoutMs = 120000) const;
};

} // namespace folby::test
