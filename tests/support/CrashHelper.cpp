/*
 * Carries one file action over to a second copy of the test program and turns a chosen checkpoint
 * into that copy's sudden end. start() writes the run's fields as arguments and fromCommandLine()
 * reads them back by position, so the two must keep the same order. In the helper stopAt() arms
 * the exit; in the test crashes() tells from the exit status whether it happened.
 */
#include "tests/support/CrashHelper.h"

#include "FolbyPlatform/FolderTrash.h"
#include "FolbyPlatform/SystemTrash.h"

#include <QCoreApplication>
#include <QProcess>

#include <unistd.h>

namespace folby::test {

CrashRun CrashRun::fromCommandLine(const QStringList &commandLine)
{
    // The program, the flag, then the run's fields in order.
    CrashRun run;
    run.database = commandLine.value(2);
    run.root = commandLine.value(3);
    run.trash = commandLine.value(4);
    run.action = commandLine.value(5);
    run.checkpoint = FileActions::Checkpoint(commandLine.value(6).toInt());
    // A missing number reads as 0, which the count in stopAt() never equals, so such a run is not
    // stopped.
    run.stopAfter = commandLine.value(7).toInt();
    run.arguments = commandLine.mid(8);
    return run;
}

std::shared_ptr<TrashBackend> CrashRun::trashBackend() const
{
    if (trash == QLatin1String("system"))
        return std::make_shared<SystemTrash>();
    return std::make_shared<FolderTrash>(trash);
}

void CrashRun::stopAt(FileActions &actions) const
{
    // The count lives in the lambda: with stopAfter 2 the first arrival makes it 1 and passes, the
    // second makes it 2 and exits. _exit runs no destructors or exit handlers, so nothing is
    // tidied up on the way out.
    actions.setCheckpointForTesting([stopAt = checkpoint, stopAfter = stopAfter, reached = 0](
                                        FileActions::Checkpoint point) mutable {
        if (point == stopAt && ++reached == stopAfter)
            ::_exit(crashedStatus);
    });
}

void CrashRun::start(QProcess &helper) const
{
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper.start(QCoreApplication::applicationFilePath(),
        QStringList { flag, database, root, trash, action, QString::number(int(checkpoint)),
            QString::number(stopAfter) }
            + arguments);
}

bool CrashRun::crashes(int timeoutMs) const
{
    QProcess helper;
    start(helper);
    // A timeout, a signal or an action that ran through to another status all give false.
    return helper.waitForFinished(timeoutMs) && helper.exitStatus() == QProcess::NormalExit
        && helper.exitCode() == crashedStatus;
}

} // namespace folby::test
