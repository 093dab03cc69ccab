#pragma once

#include <QString>
#include <QStringList>

namespace folby {

// "Restart Folby": a shell that waits for this process to end, then starts the program
// again. The program path and the process id reach the script as its positional
// parameters ($0 and $1), never spliced into its text.
class RestartCommand
{
public:
    RestartCommand() = delete;

    static QString shell() { return QStringLiteral("/bin/sh"); }
    static QString script();
    // {"-c", script(), programPath, pid}
    static QStringList arguments(const QString &programPath, qint64 pid);
    // Starts the waiting shell detached; false when it could not be started.
    static bool launch(const QString &programPath, qint64 pid);
};

} // namespace folby
