/*
 * Shared helpers for the benches: reading options, timing calls and commands, summarising the
 * samples and laying them out as a Markdown table. A negative time stands for "no figure":
 * commandMs returns one when a command fails, percentile returns one for an empty list, and fmtMs
 * and ratio turn it into "n/a". A failed measurement therefore still gets its table row. Text
 * written to out() sits in one shared stream buffer until a caller flushes it.
 */
#include "Measure.h"

#include "FolbyStore/LibraryLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

namespace folby::bench {

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

QString option(const QStringList &args, const QString &name, const QString &fallback)
{
    // The first exact match of `name` counts, and the argument after it is taken as it stands. A
    // name that comes last has no value and gives the fallback.
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : fallback;
}

double timeMs(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

// `argv` must hold at least the program. The time includes starting the process, and the wait for
// its end has no limit.
double commandMs(const QStringList &argv, const QString &workingDir, int maxExitCode)
{
    QProcess process;
    process.setProgram(argv.first());
    process.setArguments(argv.mid(1));
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    if (!workingDir.isEmpty())
        process.setWorkingDirectory(workingDir);
    QElapsedTimer timer;
    timer.start();
    process.start();
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    return process.exitCode() <= maxExitCode ? ms : -1;
}

bool haveCommand(const QString &name)
{
    // The sbin folders are searched as well, because an ordinary user's PATH often leaves them
    // out.
    return !QStandardPaths::findExecutable(name).isEmpty()
        || !QStandardPaths::findExecutable(
            name, { QStringLiteral("/usr/sbin"), QStringLiteral("/sbin") })
                .isEmpty();
}

double median(QList<double> values) { return percentile(std::move(values), 0.5); }

double percentile(QList<double> values, double p)
{
    if (values.isEmpty())
        return -1;
    std::sort(values.begin(), values.end());
    // Rounds to the nearest rank without interpolating. With four values and p = 0.5, 0.5 * 3 +
    // 0.5 = 2 picks the third, so an even count yields the upper middle value.
    const qsizetype index = std::clamp<qsizetype>(
        qsizetype(p * double(values.size() - 1) + 0.5), 0, values.size() - 1);
    return values[index];
}

// The sync comes first because the kernel drops only clean pages; unwritten ones would stay
// cached.
bool dropCaches()
{
    ::sync();
    QFile file(QStringLiteral("/proc/sys/vm/drop_caches"));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    return file.write("3\n") == 2;
}

void waitForEvents(int ms)
{
    // WaitForMoreEvents alone could sleep without end, so this timer guarantees one event after
    // `ms`.
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(ms);
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

double peakRssMiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in KiB. It is a high-water mark, so it also covers whatever the
    // process did earlier.
    return double(usage.ru_maxrss) / 1024.0;
}

void Table::add(const QString &what, const QString &ours, const QString &tool,
    const QString &toolName, const QString &ratioText)
{
    m_rows.append({ what, ours, tool, toolName, ratioText });
}

QString Table::markdown() const
{
    QString out = QStringLiteral(
        "| measure | Folby | tool | tool used | Folby / tool |\n|---|---|---|---|---|\n");
    for (const QStringList &row : m_rows)
        out += QStringLiteral("| ") + row.join(QStringLiteral(" | ")) + QStringLiteral(" |\n");
    return out;
}

QString fmtMs(double ms)
{
    // For example, 12500 gives "12.5 s", 250.4 gives "250 ms" and 3.14159 gives "3.14 ms".
    if (ms < 0)
        return QStringLiteral("n/a");
    if (ms >= 10000)
        return QString::number(ms / 1000.0, 'f', 1) + QStringLiteral(" s");
    if (ms >= 100)
        return QString::number(ms, 'f', 0) + QStringLiteral(" ms");
    return QString::number(ms, 'f', 2) + QStringLiteral(" ms");
}

QString ratio(double ours, double tool)
{
    if (ours < 0 || tool <= 0)
        return QStringLiteral("n/a");
    return QString::number(ours / tool, 'f', 2) + QStringLiteral("×");
}

std::shared_ptr<LibraryLock> lockLibrary(const QString &dataDir)
{
    QDir().mkpath(dataDir);
    return LibraryLock::acquire(QDir(dataDir).absoluteFilePath(QStringLiteral("Folby.sqlite")));
}

} // namespace folby::bench
