#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <functional>
#include <memory>

namespace folby {
class LibraryLock;
}

namespace folby::bench {

// The benchmark's standard output.
QTextStream &out();
// The value after `name` on the command line, or `fallback`.
QString option(const QStringList &args, const QString &name, const QString &fallback = {});

// Wall-clock milliseconds of one call.
double timeMs(const std::function<void()> &work);
// Runs a command with an argument vector (no shell), discarding its output; returns
// its wall-clock milliseconds, or a negative number when it could not run or exited
// with a status above `maxExitCode` (plocate exits 1 when nothing matches).
double commandMs(const QStringList &argv, const QString &workingDir = {}, int maxExitCode = 0);
bool haveCommand(const QString &name);
double median(QList<double> values);
double percentile(QList<double> values, double p);
// Drops the page cache (root only); false when not permitted.
bool dropCaches();
// Peak resident set of this process in MiB.
double peakRssMiB();
// Runs the event loop until it has handled something or `ms` have passed, the thread
// asleep meanwhile, as in the application's own loop. (processEvents given a time
// ignores WaitForMoreEvents and returns at once when nothing is pending: a wait built on
// it keeps the GUI thread always runnable, and under load the scheduler then sets it
// aside for hundreds of milliseconds at a time, which a stall figure takes for the
// application's own.)
void waitForEvents(int ms);

// Takes the lock of the library in `dataDir` (made when missing) before the bench
// opens it, as the application does; held while the result lives. Throws
// folby::Error with the reason when another process works on that library or the
// lock can't be taken: the run then stops with that message.
std::shared_ptr<LibraryLock> lockLibrary(const QString &dataDir);

// A Markdown table of figures: ours, the tool's, and the ratio.
class Table
{
public:
    void add(const QString &what, const QString &ours, const QString &tool, const QString &toolName,
        const QString &ratio = {});
    QString markdown() const;

private:
    QList<QStringList> m_rows;
};

QString fmtMs(double ms);
QString ratio(double ours, double tool);

} // namespace folby::bench
