/*
 * Restarts a program through a detached shell that outlives the caller and polls until the given
 * process is gone.
 */
#include "FolbyUI/Shell/RestartCommand.h"

#include "FolbyCore/Logging.h"

#include <QProcess>

namespace folby {

QString RestartCommand::script()
{
    // kill -0 sends no signal and only tests that the process exists. The quotes keep a path with
    // spaces whole, and exec replaces the shell with the program.
    return QStringLiteral(
        "while kill -0 \"$1\" 2>/dev/null; do sleep 0.2; done; exec \"$0\" >/dev/null 2>&1");
}

QStringList RestartCommand::arguments(const QString &programPath, qint64 pid)
{
    return { QStringLiteral("-c"), script(), programPath, QString::number(pid) };
}

bool RestartCommand::launch(const QString &programPath, qint64 pid)
{
    QProcess process;
    process.setProgram(shell());
    process.setArguments(arguments(programPath, pid));
    process.setStandardInputFile(QProcess::nullDevice());
    // Success means only that the shell runs; the program starts once the process has ended.
    if (!process.startDetached()) {
        qCWarning(lcUi) << "restart: could not start" << shell() << "for" << programPath;
        return false;
    }
    return true;
}

} // namespace folby
