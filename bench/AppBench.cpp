#include "AppBench.h"

#include "Measure.h"

#include "FolbyUI/App/FolbyApp.h"
#include "FolbyUI/Library/SelectionBar.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Shell/MainWindow.h"
#include "FolbyUI/Theme/Theme.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QBackingStore>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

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

double steadyMs()
{
    return std::chrono::duration<double, std::milli>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The GUI thread's answer to a ping from another thread, as a window manager's ping
// would see it: a thread posts a stamped event to an object of the GUI thread, waits
// for it to be handled, and posts the next one 5 ms later. A stall is the time one
// ping waited. The same thread samples the anonymous resident memory every 50 ms.
class PingWatch
{
public:
    PingWatch()
        : m_receiver(this)
    {
        m_thread = std::thread([this] { run(); });
    }
    ~PingWatch()
    {
        m_running = false;
        m_thread.join();
    }
    void reset()
    {
        std::lock_guard lock(m_mutex);
        m_stalls.clear();
        m_stallsAt.clear();
        m_peakAnonMiB = 0;
        m_peakTotalMiB = 0;
        m_longest = 0;
    }
    double longestMs() const
    {
        std::lock_guard lock(m_mutex);
        // A ping still unanswered counts as far as it has waited.
        const double sent = m_sentAt.load();
        return std::max(m_longest, m_answered ? 0.0 : steadyMs() - sent);
    }
    int over(double ms) const
    {
        std::lock_guard lock(m_mutex);
        return int(
            std::count_if(m_stalls.cbegin(), m_stalls.cend(), [ms](double s) { return s > ms; }));
    }
    double peakAnonMiB() const
    {
        std::lock_guard lock(m_mutex);
        return m_peakAnonMiB;
    }
    // With FOLBY_BENCH_STALLS=1, each stall over 50 ms since the last reset on stderr:
    // when its ping was sent (CLOCK_MONOTONIC, seconds, as `perf record -k
    // CLOCK_MONOTONIC` stamps its events) and how long it waited.
    void tellStalls(const char *what) const
    {
        if (!qEnvironmentVariableIsSet("FOLBY_BENCH_STALLS"))
            return;
        std::lock_guard lock(m_mutex);
        for (const auto &[at, waited] : m_stallsAt)
            std::fprintf(stderr, "app: stall in %s at %.3f: %.1f ms\n", what, at / 1000, waited);
    }
    // Anonymous and file-backed together.
    double peakTotalMiB() const
    {
        std::lock_guard lock(m_mutex);
        return m_peakTotalMiB;
    }

private:
    class Receiver : public QObject
    {
    public:
        explicit Receiver(PingWatch *watch)
            : m_watch(watch)
        { }
        bool event(QEvent *event) override
        {
            if (event->type() != QEvent::User)
                return QObject::event(event);
            m_watch->answered(steadyMs());
            return true;
        }

    private:
        PingWatch *m_watch;
    };

    void answered(double at)
    {
        std::lock_guard lock(m_mutex);
        const double waited = at - m_sentAt.load();
        m_longest = std::max(m_longest, waited);
        if (waited > 16)
            m_stalls.append(waited);
        if (waited > 50)
            m_stallsAt.append({ at - waited, waited });
        m_answered = true;
    }

    void run()
    {
        double nextSample = 0;
        while (m_running) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (m_answered.exchange(false) || !m_sentOnce) {
                m_sentOnce = true;
                // The event is made before the ping is stamped: a window manager's ping
                // reaches the GUI thread without this process's heap, whose lock a
                // background thread may hold, preempted, for tens of milliseconds.
                auto *ping = new QEvent(QEvent::User);
                m_sentAt = steadyMs();
                QCoreApplication::postEvent(&m_receiver, ping);
            }
            const double now = steadyMs();
            if (now >= nextSample) {
                nextSample = now + 50;
                const Memory memory = residentMemory();
                std::lock_guard lock(m_mutex);
                m_peakAnonMiB = std::max(m_peakAnonMiB, memory.anonMiB);
                m_peakTotalMiB = std::max(m_peakTotalMiB, memory.anonMiB + memory.fileMiB);
            }
        }
    }

    Receiver m_receiver;
    std::thread m_thread;
    std::atomic_bool m_running = true;
    std::atomic_bool m_answered = false;
    bool m_sentOnce = false;
    std::atomic<double> m_sentAt = 0;
    mutable std::mutex m_mutex;
    QList<double> m_stalls;
    QList<std::pair<double, double>> m_stallsAt; // sent at, waited (ms)
    double m_longest = 0;
    double m_peakAnonMiB = 0;
    double m_peakTotalMiB = 0;
};

// A digest of the pixels of a widget's area as its window last painted them, read from
// the window's backing store: a key's result is on screen once the digest of the area
// differs from the one taken before the key.
std::optional<size_t> pixelDigest(QWidget *area)
{
    if (!area || !area->isVisible())
        return std::nullopt;
    QWidget *window = area->window();
    QBackingStore *store = window->backingStore();
    if (!store || !store->paintDevice())
        return std::nullopt;
    QPaintDevice *device = store->paintDevice();
    QImage image;
    if (device->devType() == QInternal::Image)
        image = *static_cast<QImage *>(device);
    else if (device->devType() == QInternal::Pixmap)
        image = static_cast<QPixmap *>(device)->toImage();
    if (image.isNull())
        return std::nullopt;
    const qreal ratio = image.devicePixelRatio();
    const QRect logical(area->mapTo(window, QPoint(0, 0)), area->size());
    const QRect rect
        = QRect((logical.topLeft() * ratio), (logical.size() * ratio)).intersected(image.rect());
    size_t digest = 0;
    const int bytes = rect.width() * image.depth() / 8;
    const int offset = rect.left() * image.depth() / 8;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        digest = qHashBits(image.constScanLine(y) + offset, size_t(bytes), digest);
    return digest;
}

bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        waitForEvents(5);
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
    // Moves the selected documents to the Trash and back (the tree indexed must be a copy).
    const bool trash = args.contains(u"--trash"_s);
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
    PingWatch pings;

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
    // Until the window is painted there is no window to answer: those stalls are the
    // start-up's own time, given apart from the 3 s after.
    const double beforeWindowStall = stalls.longestMs();
    stalls.reset();
    pings.reset();
    // What start-up leaves running (the overview, counts, scans) goes on for a while.
    pause(3000);
    const double startupStall = stalls.longestMs();
    const double startupPing = pings.longestMs();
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
    // The whole list is in (for a long list, after the typing pause).
    double listAt = -1;
    QObject::connect(&model, &AppModel::filesLoaded, &model, [&] {
        if (listAt < 0)
            listAt = double(clock.nsecsElapsed()) / 1e6;
    });
    // Keys are posted, as a window system delivers them: a key waits behind whatever
    // the GUI thread is doing when it is sent, and is stamped then.
    auto post = [&](QWidget *target, int code, const QString &text,
                    Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, code, modifiers, text));
        QCoreApplication::postEvent(
            target, new QKeyEvent(QEvent::KeyRelease, code, modifiers, text));
    };
    auto key
        = [&](int code, const QString &text, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
              post(field, code, text, modifiers);
          };
    auto nowMs = [&] { return double(clock.nsecsElapsed()) / 1e6; };
    // The area showing a list's files (the grid, the table or the empty state), none while
    // the library shows its loading spinner or another screen is shown.
    auto resultsArea = [&]() -> QWidget * {
        for (auto *pages :
            app->mainWindow()->findChildren<QStackedWidget *>(u"library.content"_s)) {
            if (pages->isVisible() && pages->currentWidget()
                && pages->currentWidget()->objectName() != u"library.loading"_s)
                return pages;
        }
        return nullptr;
    };
    // Waits for the first change of an area's pixels after `at`: the milliseconds from
    // `at`, or none when `giveUp` said so or `waitMs` passed first.
    auto waitForPixels
        = [&](const std::function<QWidget *()> &area, std::optional<size_t> before, double at,
              int waitMs, const std::function<bool()> &giveUp) -> std::optional<double> {
        double checked = -1;
        while (nowMs() - at < waitMs) {
            waitForEvents(2);
            if (paints.lastWindowPaintMs > checked) {
                checked = paints.lastWindowPaintMs;
                const auto digest = pixelDigest(area());
                if (digest && digest != before)
                    return nowMs() - at;
            }
            if (giveUp && giveUp())
                return std::nullopt;
        }
        return std::nullopt;
    };
    QList<double> latencies;
    // Each key's first files on screen: when its pixels changed, or, when its first page
    // held the files already shown (its pixels then change only once the whole list is in,
    // or not at all), when that page was applied.
    QList<double> firstShown;
    int sameFirstFiles = 0;
    int unchanged = 0, unpainted = 0;
    // Each keystroke's search text and what became of it, for the listing per key.
    QStringList perKey;
    // Sends one keystroke and waits up to `waitMs` for its results on screen: the first
    // change of the results' pixels. A key whose list came and changed nothing on screen
    // within half a second is counted as unchanged.
    auto measure = [&](const std::function<void()> &send, int waitMs) {
        filesAt = -1;
        listAt = -1;
        const QuerySpec queryBefore = model.searchSpec();
        const auto before = pixelDigest(resultsArea());
        const double at = nowMs();
        send();
        const auto painted = waitForPixels(resultsArea, before, at, waitMs, [&] {
            return model.searchText().trimmed().isEmpty() ? nowMs() - at > gapMs
                                                          : filesAt >= 0 && nowMs() - filesAt > 500;
        });
        if (model.searchText().trimmed().isEmpty())
            return false;
        if (painted)
            latencies << *painted;
        else if (filesAt < 0 || nowMs() - filesAt > 500)
            ++unchanged;
        else
            ++unpainted;
        // A key that leaves the query as it was (a space) asks for nothing: what changes
        // on screen after it is the list of the key before.
        const bool sameQuery = filesAt < 0 && model.searchSpec() == queryBefore;
        const bool pageFirst = filesAt >= 0 && (listAt < 0 || filesAt < listAt);
        if (pageFirst && (!painted || (listAt >= 0 && listAt - at <= *painted))) {
            firstShown << filesAt - at;
            ++sameFirstFiles;
        } else if (painted && !sameQuery) {
            firstShown << *painted;
        }
        perKey << u"| “"_s + field->text() + u"” | "_s
                + (painted            ? fmtMs(*painted)
                        : filesAt < 0 ? u"list unchanged"_s
                                      : u"nothing changed on screen"_s)
                + (sameQuery ? u" (query as before)"_s : QString()) + u" | "_s
                + (filesAt < 0 ? u"-"_s : fmtMs(filesAt - at)) + u" | "_s
                + (listAt < 0 ? u"-"_s : fmtMs(listAt - at)) + u" |"_s;
        const double spent = nowMs() - at;
        if (spent < gapMs)
            pause(int(gapMs - spent));
        return bool(painted);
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
    pings.reset();
    runScript(3000);
    const QList<double> waited = latencies;
    const QList<double> waitedShown = firstShown;
    const int waitedSame = sameFirstFiles;
    const QStringList waitedPerKey = perKey;
    perKey.clear();
    const int waitedUnchanged = unchanged, waitedUnpainted = unpainted;
    const double typingStall = stalls.longestMs();
    const double typingPing = pings.longestMs();
    const int typingPingsOver = pings.over(50);
    pings.tellStalls("typing, waiting");
    // The same script typed at a steady pace: a key every gapMs whatever is on screen.
    latencies.clear();
    unchanged = unpainted = 0;
    stalls.reset();
    pings.reset();
    runScript(gapMs);
    const QList<double> paced = latencies;
    const int pacedLate
        = int(std::count_if(paced.cbegin(), paced.cend(), [&](double ms) { return ms > gapMs; }))
        + unpainted;
    const int pacedKeys = int(paced.size()) + unpainted + unchanged;
    const double pacedStall = stalls.longestMs();
    const double pacedPing = pings.longestMs();
    const int pacedPingsOver = pings.over(50);
    pings.tellStalls("typing, paced");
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

    // A long list, all of it selected: the documents (up to 100,000 listed).
    model.setSelection(SidebarItem::forCategory(FileCategory::documents));
    waitUntil(
        [&] {
            return !model.isLoadingFiles()
                && model.files().size() >= std::min<qint64>(model.filesTotal().count, 100'000)
                && model.files().size() > 0;
        },
        60000);
    pause(1500);
    auto *grid = app->mainWindow()->findChild<QAbstractScrollArea *>(u"fileGrid"_s);
    auto *bar = app->mainWindow()->findChild<SelectionBar *>();
    const qsizetype documents = model.files().size();
    double countAt = -1, barAt = -1, selectStall = -1, selectPeak = 0;
    int selectStallsOver = 0;
    Memory beforeSelect, afterSelect;
    QList<double> pageSteps, downSteps;
    double pageStall = -1;
    if (grid && grid->isVisible() && bar) {
        grid->setFocus();
        pause(300);
        beforeSelect = residentMemory();
        pings.reset();
        const double at = nowMs();
        post(grid, Qt::Key_A, u"a"_s, Qt::ControlModifier);
        waitUntil(
            [&] {
                if (countAt < 0 && bar->isVisible() && !bar->countText().isEmpty())
                    countAt = nowMs() - at;
                if (barAt < 0 && bar->isVisible() && !bar->buttonNames().isEmpty())
                    barAt = nowMs() - at;
                return nowMs() - at > 20000;
            },
            21000);
        selectStall = pings.longestMs();
        selectStallsOver = pings.over(50);
        pings.tellStalls("select all");
        selectPeak = pings.peakAnonMiB();
        afterSelect = residentMemory();
        model.setSelectedIDs({});
        pause(1000);

        // Moving the selection a page, then a row, at a time: key → the grid's pixels changed.
        auto step = [&](int code, QList<double> &into) {
            QWidget *viewport = grid->viewport();
            const auto before = pixelDigest(viewport);
            const double at = nowMs();
            post(grid, code, {});
            if (const auto ms
                = waitForPixels([viewport] { return viewport; }, before, at, 1000, {}))
                into << *ms;
            const double spent = nowMs() - at;
            if (spent < 60)
                pause(int(60 - spent));
        };
        pings.reset();
        for (int i = 0; i < 40; ++i)
            step(Qt::Key_PageDown, pageSteps);
        for (int i = 0; i < 40; ++i)
            step(Qt::Key_Down, downSteps);
        pageStall = pings.longestMs();
        model.setSelectedIDs({});
    }

    // All the documents selected again, moved to the Trash (Ctrl+Backspace in the grid),
    // then the move undone: the longest stall and the memory while the rows leave the
    // list and while they come back.
    struct Phase
    {
        double ms = -1, stall = -1, peakAnon = 0, peakTotal = 0;
        int over = 0;
        bool done = false;
    };
    Phase trashed, restored;
    qint64 trashedCount = 0;
    if (trash && grid && grid->isVisible() && bar) {
        const qint64 totalBefore = model.filesTotal().count;
        grid->setFocus();
        post(grid, Qt::Key_A, u"a"_s, Qt::ControlModifier);
        waitUntil([&] { return bar->isVisible() && !bar->buttonNames().isEmpty(); }, 20000);
        pause(1000);
        trashedCount = model.selectedCount();
        // The batch the move's toast offers to undo: the undo below is that of its button,
        // even when the toast has gone by the time the list shows the move.
        std::optional<qint64> trashBatch;
        const QMetaObject::Connection toasts
            = QObject::connect(&model, &AppModel::toastChanged, &model, [&] {
                  if (!trashBatch && model.toast() && model.toast()->batchID)
                      trashBatch = model.toast()->batchID;
              });
        auto phase = [&](Phase &into, const std::function<void()> &start,
                         const std::function<bool()> &finished) {
            pings.reset();
            const double at = nowMs();
            start();
            into.done = waitUntil(finished, 900000);
            into.ms = nowMs() - at;
            pause(2000);
            into.stall = pings.longestMs();
            into.over = pings.over(50);
            pings.tellStalls(&into == &trashed ? "Move to Trash" : "undo");
            into.peakAnon = pings.peakAnonMiB();
            into.peakTotal = pings.peakTotalMiB();
            // Told at once as well: a long phase may outlast the run's time.
            out() << "app: phase " << (into.done ? "done" : "not done") << " in " << fmtMs(into.ms)
                  << "; longest stall " << fmtMs(into.stall) << "; " << into.over
                  << " stalls over 50 ms; peak anonymous " << fmtMiB(into.peakAnon)
                  << ", with file-backed " << fmtMiB(into.peakTotal) << "\n";
            out().flush();
        };
        phase(
            trashed, [&] { post(grid, Qt::Key_Backspace, {}, Qt::ControlModifier); },
            [&] {
                return !model.isLoadingFiles()
                    && model.filesTotal().count <= totalBefore - trashedCount;
            });
        // The list may show the move before the move itself has ended and its toast named
        // the batch: the undo waits for that, or there would be nothing to undo yet.
        if (!waitUntil([&] { return trashBatch.has_value(); }, 900000))
            out() << "app: the move's toast never named its batch\n";
        QObject::disconnect(toasts);
        phase(
            restored,
            [&] {
                if (trashBatch)
                    model.undo(*trashBatch);
                else
                    model.undoLatest();
            },
            [&] { return !model.isLoadingFiles() && model.filesTotal().count >= totalBefore; });
        model.setSelectedIDs({});
    }

    stalls.reset();
    pings.reset();
    pause(idleSeconds * 1000);
    const double idlePing = pings.longestMs();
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
    table.add(u"longest GUI stall until the window is painted (2 ms timer)"_s,
        fmtMs(beforeWindowStall), QString(), QString());
    table.add(u"longest GUI stall in the 3 s after the window is painted (2 ms timer / ping)"_s,
        fmtMs(startupStall) + u" / "_s + fmtMs(startupPing), u"≤ 50 ms"_s, QString());
    table.add(
        u"keystroke → results painted, p50 / p95 (%1 keys; %2 unchanged, %3 not painted in 3 s)"_s
            .arg(waited.size())
            .arg(waitedUnchanged)
            .arg(waitedUnpainted),
        p(waited, 0.5) + u" / "_s + p(waited, 0.95), u"p95 ≤ 50 ms"_s, QString());
    table.add(u"keystroke → results painted, max"_s,
        waited.isEmpty() ? u"-"_s : fmtMs(*std::max_element(waited.cbegin(), waited.cend())),
        u"≤ 50 ms"_s, QString());
    table.add(
        u"keystroke → its first files on screen, p50 / p95 / max (%1 keys that changed the query; %2 whose first page held the files shown)"_s
            .arg(waitedShown.size())
            .arg(waitedSame),
        p(waitedShown, 0.5) + u" / "_s + p(waitedShown, 0.95) + u" / "_s + p(waitedShown, 1.0),
        u"p95 ≤ 50 ms"_s, QString());
    table.add(
        u"typed at a key every %1 ms: keys painted late (after the next key), p50 / p95"_s.arg(
            gapMs),
        u"%1 of %2; "_s.arg(pacedLate).arg(pacedKeys) + p(paced, 0.5) + u" / "_s + p(paced, 0.95),
        u"none"_s, QString());
    table.add(u"longest GUI stall while typing, 2 ms timer (waiting / paced)"_s,
        fmtMs(typingStall) + u" / "_s + fmtMs(pacedStall), u"≤ 50 ms"_s, QString());
    table.add(u"longest GUI stall while typing, ping (waiting / paced); pings over 50 ms"_s,
        fmtMs(typingPing) + u" / "_s + fmtMs(pacedPing)
            + u"; %1 / %2"_s.arg(typingPingsOver).arg(pacedPingsOver),
        u"≤ 50 ms"_s, QString());
    table.add(
        u"scroll step of 120 px, p50 / p95 (%1 steps over %2 listed files)"_s.arg(steps.size())
            .arg(listed),
        p(steps, 0.5) + u" / "_s + p(steps, 0.95), u"p95 ≤ 16 ms"_s, QString());
    table.add(u"longest GUI stall while scrolling"_s, fmtMs(scrollStall), u"≤ 50 ms"_s, QString());
    table.add(u"select all of %1 documents: count shown / bar's buttons shown"_s.arg(documents),
        (countAt < 0 ? u"never"_s : fmtMs(countAt)) + u" / "_s
            + (barAt < 0 ? u"never"_s : fmtMs(barAt)),
        QString(), QString());
    table.add(u"select all: longest GUI stall (ping) in the 20 s after; stalls over 50 ms"_s,
        fmtMs(selectStall) + u"; %1"_s.arg(selectStallsOver), u"≤ 50 ms"_s, QString());
    table.add(u"select all: anonymous memory before / peak / 20 s after"_s,
        fmtMiB(beforeSelect.anonMiB) + u" / "_s + fmtMiB(selectPeak) + u" / "_s
            + fmtMiB(afterSelect.anonMiB) + u" (+ "_s + fmtMiB(afterSelect.fileMiB)
            + u" file-backed)"_s,
        u"≤ 350 MB"_s, QString());
    table.add(
        u"PageDown / ↓ in the documents: key → grid painted, p50 / p95 / max (%1 / %2 steps)"_s
            .arg(pageSteps.size())
            .arg(downSteps.size()),
        p(pageSteps, 0.5) + u" / "_s + p(pageSteps, 0.95) + u" / "_s + p(pageSteps, 1.0) + u"; "_s
            + p(downSteps, 0.5) + u" / "_s + p(downSteps, 0.95) + u" / "_s + p(downSteps, 1.0),
        u"p95 ≤ 16 ms"_s, QString());
    table.add(u"longest GUI stall (ping) while paging / while idling"_s,
        fmtMs(pageStall) + u" / "_s + fmtMs(idlePing), u"≤ 50 ms"_s, QString());
    if (trash) {
        const struct
        {
            const char *what;
            const Phase &phase;
        } phases[] = { { "Move to Trash", trashed }, { "its undo", restored } };
        for (const auto &p : phases) {
            table.add(u"%1 of %2 selected documents: until the list shows it; longest GUI stall "
                      u"(ping); stalls over 50 ms"_s.arg(QLatin1StringView(p.what))
                          .arg(trashedCount),
                (p.phase.done ? fmtMs(p.phase.ms) : u"not done in 15 min"_s) + u"; "_s
                    + fmtMs(p.phase.stall) + u"; %1"_s.arg(p.phase.over),
                u"≤ 50 ms"_s, QString());
            table.add(u"%1: peak resident memory, anonymous / anonymous + file-backed"_s.arg(
                          QLatin1StringView(p.what)),
                fmtMiB(p.phase.peakAnon) + u" / "_s + fmtMiB(p.phase.peakTotal),
                u"≤ 350 MB together"_s, QString());
        }
    }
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
    out() << "| measure | Folby | budget |\n|---|---|---|\n" << rows.join(u'\n') << "\n";
    out() << "\nEach keystroke, waiting for its results (search text after the key):\n\n"
          << "| search text | keystroke → results painted | first page applied | whole list in "
             "|\n|---|---|---|---|\n"
          << waitedPerKey.join(u'\n') << "\n";
    out().flush();
    return 0;
}

} // namespace folby::bench
