#include "AppBench.h"

#include "Measure.h"

#include "FolbyUI/App/FolbyApp.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Shell/MainWindow.h"
#include "FolbyUI/Theme/Theme.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>

namespace folby::bench {

using namespace Qt::StringLiterals;

namespace {

struct Memory
{
    double anonMiB = 0;
    double fileMiB = 0;
    double shmemMiB = 0;
};

// The process's resident memory by kind, from /proc/self/status.
Memory residentMemory()
{
    Memory memory;
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return memory;
    for (const QByteArray &line : status.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 2)
            continue;
        const double mib = fields[1].toDouble() / 1024.0;
        if (fields[0] == "RssAnon:")
            memory.anonMiB = mib;
        else if (fields[0] == "RssFile:")
            memory.fileMiB = mib;
        else if (fields[0] == "RssShmem:")
            memory.shmemMiB = mib;
    }
    return memory;
}

// Milliseconds since the process started (its start time in /proc/self/stat against
// the system's uptime).
double processAgeMs()
{
    QFile stat(u"/proc/self/stat"_s);
    QFile uptime(u"/proc/uptime"_s);
    if (!stat.open(QIODevice::ReadOnly) || !uptime.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // The fields after the command name, which is in parentheses; the start time is
    // the 22nd field of the line, the 20th after the name.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 20)
        return -1;
    const double ticks = double(::sysconf(_SC_CLK_TCK));
    const double started = fields[19].toDouble() / ticks;
    const double now = uptime.readAll().split(' ').value(0).toDouble();
    return (now - started) * 1000.0;
}

// The longest time the GUI thread went without serving a 2 ms timer.
class StallWatch
{
public:
    StallWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(2);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_clock.start();
        m_last = m_clock.nsecsElapsed();
        m_timer.start();
    }
    void reset()
    {
        m_longest = 0;
        m_last = m_clock.nsecsElapsed();
    }
    double longestMs() const { return m_longest; }

private:
    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        m_longest = std::max(m_longest, double(now - m_last) / 1e6 - 2.0);
        m_last = now;
    }
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    double m_longest = 0;
};

// Notes when the main window and the result views were last painted.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(const QElapsedTimer &clock)
        : m_clock(clock)
    { }
    double lastWindowPaintMs = -1; // any widget of a main window
    double firstWindowPaintMs = -1;

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && object->isWidgetType()) {
            const auto *widget = static_cast<QWidget *>(object);
            if (widget->window()->objectName() == u"main"_s) {
                lastWindowPaintMs = double(m_clock.nsecsElapsed()) / 1e6;
                if (firstWindowPaintMs < 0)
                    firstWindowPaintMs = lastWindowPaintMs;
            }
        }
        return false;
    }

private:
    const QElapsedTimer &m_clock;
};

bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

void pause(int ms)
{
    waitUntil([] { return false; }, ms);
}

// One step of the script: text typed a key at a time, pasted at once, or erased.
struct Step
{
    enum Kind { type, paste, erase, clear } kind;
    QString text;
    int count = 0;
};

QList<Step> script()
{
    return {
        { Step::type, u"report"_s },
        { Step::clear, {} },
        { Step::paste, u"日本"_s },
        { Step::clear, {} },
        { Step::type, u"screenshot"_s },
        { Step::clear, {} },
        { Step::type, u"pdfs from last month"_s },
        { Step::clear, {} },
        { Step::type, u"large videos"_s },
        { Step::clear, {} },
        { Step::paste, u"invoice"_s },
        { Step::erase, {}, 3 },
        { Step::clear, {} },
    };
}

QString fmtMiB(double mib) { return QString::number(mib, 'f', 0) + u" MiB"_s; }

} // namespace

int runAppBench(const QStringList &args)
{
    const QString data = option(args, u"--data"_s);
    if (data.isEmpty() || !QFileInfo::exists(data + u"/Folby.sqlite"_s)) {
        out() << "app: --data DIR must name a data directory holding Folby.sqlite "
                 "(one made by `search` or `index`)\n";
        out().flush();
        return 2;
    }
    const int gapMs = option(args, u"--gap"_s, u"120"_s).toInt();
    const int scrollSteps = option(args, u"--steps"_s, u"200"_s).toInt();
    const int idleSeconds = option(args, u"--idle"_s, u"10"_s).toInt();
    // A library another Folby works on stops the run with the reason, before a window.
    const auto lock = lockLibrary(data);
    qputenv("FOLBY_DATA_DIR", QFileInfo(data).absoluteFilePath().toLocal8Bit());

    QApplication::setApplicationName(u"Folby"_s);
    Theme::install();
    QElapsedTimer clock;
    clock.start();
    const double ageAtEntry = processAgeMs();
    PaintWatch paints(clock);
    qApp->installEventFilter(&paints);
    StallWatch stalls;

    auto app = std::make_unique<FolbyApp>();
    double startMs = 0, showMs = 0;
    bool started = false;
    startMs = timeMs([&] { started = app->start(); });
    if (!started) {
        out() << "app: the library could not be opened\n";
        return 1;
    }
    showMs = timeMs([&] { app->showScenes(); });
    waitUntil([&] { return paints.firstWindowPaintMs >= 0; }, 30000);
    const double firstPaintMs = paints.firstWindowPaintMs + std::max(0.0, ageAtEntry);
    // What start-up leaves running (the overview, counts, scans) goes on for a while.
    pause(3000);
    const double startupStall = stalls.longestMs();
    const Memory atStart = residentMemory();

    AppModel &model = *app->model();
    auto *field = app->mainWindow()->findChild<QLineEdit *>(u"searchField"_s);
    if (!field) {
        out() << "app: no search field in the main window\n";
        return 1;
    }
    field->setFocus();

    // Keystrokes: each waits for its results to be painted (up to 3 s) before the next,
    // at most one key every gapMs. A key whose list did not change is not counted.
    double filesAt = -1;
    // A keystroke's first page is in once the model applies it, whether or not its rows
    // differ from those shown (the views then refresh what they show).
    QObject::connect(&model, &AppModel::firstPageApplied, &model, [&] {
        if (filesAt < 0)
            filesAt = double(clock.nsecsElapsed()) / 1e6;
    });
    auto key
        = [&](int code, const QString &text, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
              QKeyEvent press(QEvent::KeyPress, code, modifiers, text);
              QKeyEvent release(QEvent::KeyRelease, code, modifiers, text);
              QCoreApplication::sendEvent(field, &press);
              QCoreApplication::sendEvent(field, &release);
          };
    QList<double> latencies;
    int unchanged = 0, unpainted = 0;
    // Each keystroke's search text and what became of it, for the listing per key.
    QStringList perKey;
    // Sends one keystroke and waits up to `waitMs` for its results on screen.
    auto measure = [&](const std::function<void()> &send, int waitMs) {
        filesAt = -1;
        const double at = double(clock.nsecsElapsed()) / 1e6;
        send();
        if (model.searchText().trimmed().isEmpty())
            return waitUntil([] { return false; }, gapMs);
        const bool painted = waitUntil(
            [&] { return filesAt >= 0 && paints.lastWindowPaintMs >= filesAt; }, waitMs);
        if (painted)
            latencies << paints.lastWindowPaintMs - at;
        else if (filesAt < 0)
            ++unchanged;
        else
            ++unpainted;
        perKey << u"| “"_s + field->text() + u"” | "_s
                + (painted            ? fmtMs(latencies.last())
                        : filesAt < 0 ? u"list unchanged"_s
                                      : u"not painted"_s)
                + u" |"_s;
        const double spent = double(clock.nsecsElapsed()) / 1e6 - at;
        if (spent < gapMs)
            pause(int(gapMs - spent));
        return painted;
    };
    auto runScript = [&](int waitMs) {
        for (const Step &step : script()) {
            switch (step.kind) {
            case Step::type:
                for (QChar c : step.text)
                    measure(
                        [&] {
                            key(c == u' ' ? int(Qt::Key_Space) : int(c.toUpper().unicode()),
                                QString(c));
                        },
                        waitMs);
                break;
            case Step::paste:
                // A paste (or an input method's commit) inserts its text in one event.
                measure([&] { key(0, step.text); }, waitMs);
                break;
            case Step::erase:
                for (int i = 0; i < step.count; ++i)
                    measure([&] { key(Qt::Key_Backspace, {}); }, waitMs);
                break;
            case Step::clear:
                field->selectAll();
                key(Qt::Key_Backspace, {});
                pause(gapMs * 3);
                break;
            }
        }
    };

    stalls.reset();
    runScript(3000);
    const QList<double> waited = latencies;
    const QStringList waitedPerKey = perKey;
    perKey.clear();
    const int waitedUnchanged = unchanged, waitedUnpainted = unpainted;
    const double typingStall = stalls.longestMs();
    // The same script typed at a steady pace: a key every gapMs whatever is on screen.
    latencies.clear();
    unchanged = unpainted = 0;
    stalls.reset();
    runScript(gapMs);
    const QList<double> paced = latencies;
    const int pacedUnpainted = unpainted;
    const int pacedKeys = int(paced.size()) + unpainted + unchanged;
    const double pacedStall = stalls.longestMs();
    const Memory afterTyping = residentMemory();

    // Scrolling the results of a common name, once the whole list is in.
    field->selectAll();
    key(0, u"report"_s);
    waitUntil([&] { return !model.isLoadingFiles() && model.files().size() > 200; }, 30000);
    pause(500);
    QList<double> steps;
    QAbstractScrollArea *view = nullptr;
    for (const QString &name : { u"fileGrid"_s, u"fileTable"_s }) {
        auto *candidate = app->mainWindow()->findChild<QAbstractScrollArea *>(name);
        if (candidate && candidate->isVisible())
            view = candidate;
    }
    stalls.reset();
    if (view) {
        QScrollBar *bar = view->verticalScrollBar();
        for (int i = 0; i < scrollSteps && bar->value() < bar->maximum(); ++i) {
            steps << timeMs([&] {
                bar->setValue(bar->value() + 120);
                view->viewport()->repaint();
            });
            QCoreApplication::processEvents();
        }
    }
    const double scrollStall = stalls.longestMs();
    const Memory afterScrolling = residentMemory();
    const qsizetype listed = model.files().size();
    stalls.reset();
    pause(idleSeconds * 1000);
    const Memory afterIdle = residentMemory();
    // Quitting while the start-up's scans may still run.
    out() << "app: quitting\n";
    out().flush();
    const double quitMs = timeMs([&] { app.reset(); });

    auto p = [](const QList<double> &values, double q) {
        return values.isEmpty() ? u"-"_s : fmtMs(percentile(values, q));
    };
    // measure | figure | budget
    QStringList rows;
    struct
    {
        QStringList *rows;
        void add(const QString &what, const QString &figure, const QString &budget, const QString &)
        {
            *rows << u"| "_s + what + u" | "_s + figure + u" | "_s + budget + u" |"_s;
        }
    } table { &rows };
    table.add(u"start-up: process start → first painted main window"_s, fmtMs(firstPaintMs),
        u"≤ 1.5 s"_s, QString());
    table.add(u"  of which FolbyApp::start / showScenes"_s,
        fmtMs(startMs) + u" / "_s + fmtMs(showMs), QString(), QString());
    table.add(u"longest GUI stall, start-up and the 3 s after"_s, fmtMs(startupStall), u"≤ 50 ms"_s,
        QString());
    table.add(
        u"keystroke → results painted, p50 / p95 (%1 keys; %2 unchanged, %3 not painted in 3 s)"_s
            .arg(waited.size())
            .arg(waitedUnchanged)
            .arg(waitedUnpainted),
        p(waited, 0.5) + u" / "_s + p(waited, 0.95), u"p95 ≤ 50 ms"_s, QString());
    table.add(u"typed at a key every %1 ms: keys painted before the next, p50 / p95"_s.arg(gapMs),
        u"%1 of %2; "_s.arg(paced.size()).arg(pacedKeys) + p(paced, 0.5) + u" / "_s
            + p(paced, 0.95),
        u"all"_s, QString());
    table.add(u"longest GUI stall while typing (waiting / paced)"_s,
        fmtMs(typingStall) + u" / "_s + fmtMs(pacedStall), u"≤ 50 ms"_s, QString());
    table.add(
        u"scroll step of 120 px, p50 / p95 (%1 steps over %2 listed files)"_s.arg(steps.size())
            .arg(listed),
        p(steps, 0.5) + u" / "_s + p(steps, 0.95), u"p95 ≤ 16 ms"_s, QString());
    table.add(u"longest GUI stall while scrolling"_s, fmtMs(scrollStall), u"≤ 50 ms"_s, QString());
    const struct
    {
        const char *when;
        Memory memory;
    } samples[] = { { "after start-up", atStart }, { "after typing", afterTyping },
        { "after scrolling", afterScrolling }, { "after idling", afterIdle } };
    for (const auto &sample : samples) {
        table.add(u"resident memory %1: anonymous + file-backed (+ shared)"_s.arg(
                      QLatin1StringView(sample.when)),
            fmtMiB(sample.memory.anonMiB) + u" + "_s + fmtMiB(sample.memory.fileMiB) + u" (+ "_s
                + fmtMiB(sample.memory.shmemMiB) + u")"_s,
            u"≤ 350 MB together"_s, QString());
    }
    table.add(u"quit: the application's objects destroyed"_s, fmtMs(quitMs), u"≤ 1 s"_s, QString());
    Q_UNUSED(pacedUnpainted);
    out() << "| measure | Folby | budget |\n|---|---|---|\n" << rows.join(u'\n') << "\n";
    out() << "\nEach keystroke, waiting for its results (search text after the key):\n\n"
          << "| search text | keystroke → results painted |\n|---|---|\n"
          << waitedPerKey.join(u'\n') << "\n";
    out().flush();
    return 0;
}

} // namespace folby::bench
