/*
 * Runs the installed ffmpeg on the given arguments and reports plain success or failure.
 */
#include "tests/support/Ffmpeg.h"

#include <QProcess>
#include <QStandardPaths>

namespace folby::test {

bool runFfmpeg(const QStringList &args)
{
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        return false;
    QProcess process;
    process.start(QStringLiteral("ffmpeg"),
        QStringList { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y") } + args);
    // A run longer than 60 seconds, a crash and a non-zero exit code all count as failure.
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

} // namespace folby::test
