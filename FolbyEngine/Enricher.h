#pragma once

#include "FolbyCore/FileItem.h"
#include "FolbyCore/SerialQueue.h"
#include "FolbyPlatform/AbandonableReads.h"
#include "FolbyPlatform/LanguageModel.h"
#include "FolbyPlatform/ReadBudget.h"
#include "FolbyStore/Sql/SqlInterruption.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace folby {

class EventHub;
class FolbyDatabase;
class Settings;

// The engine's background worker. After indexing has put files into the database it
// completes each file's record in four passes, always in this order: facts (pixel
// size, durations, page counts, sizes), text recognition in images, the sensitive-data
// scan, and name suggestions (with automatic renames in the automatic naming mode).
// Each pass takes its pending files in batches and writes results file by file.
//
// At most one loop runs at a time, on a thread of the utility pool.
// poke() wakes it; a poke during a cycle makes the loop run exactly one more cycle.
// Before every batch the user's pause and the resource governor are consulted; a batch
// once begun is finished. While the governor refuses work (power saver, heat, low
// battery) the enricher pokes itself again every `retryInterval`, so work resumes on
// its own once the machine is plugged in or has cooled down. A result that cannot be
// written (a full disk, a database turned read-only) backs the enricher off the same
// way: the cycle ends at once and the file is tried again at the retry, not in a loop.
//
// Every reader works within a size cap and a time limit per file (ReadBudget). A file
// over them is passed over: the facts pass marks its facts skipped, the sensitive scan
// reads only its name and marks the scan skipped, text recognition stores no text
// (skipped). Neither comes back until the file changes.
//
// poke(), setPaused() and setAutoRenamer() may be called from any thread and never
// wait for a running pass. The database and the event hub must outlive the enricher.
//
// Stopping never waits on the disk. A file's content is read on a thread of its own
// (AbandonableReads): a stop leaves a read under way to finish alone and the file's
// result unwritten, so it is still pending at the next start and read again then. A
// read of the index that is under way (the next files waiting) is interrupted. A
// result being written is finished: no write is cut short.
class Enricher
{
public:
    // Renames a file through the file-action service and returns once it is done
    // (its outcome is not looked at).
    using AutoRenamer
        = std::function<void(const FileItem &file, const QString &newName, const QString &source)>;
    // May background work run now, given the user's pause?
    using Governor = std::function<bool(bool userPaused)>;

    // What the facts pass reads from one file's content; all absent by default.
    struct Facts
    {
        std::optional<qint64> width;
        std::optional<qint64> height;
        std::optional<double> duration;
        std::optional<qint64> pages;
        std::optional<QString> camera;
        std::optional<qint64> privateSize;
        std::optional<qint64> packageSize;
        // The reader's limit that made it give the file up; None when it was read.
        ReadBudget::Limit passedOver = ReadBudget::Limit::None;
        friend bool operator==(const Facts &, const Facts &) = default;
    };

    enum class Pass { Facts, TextRecognition, Sensitive, Names };

    static constexpr int factsBatch = 200;
    static constexpr int ocrBatch = 16;
    static constexpr int sensitiveBatch = 100;
    static constexpr int namesBatch = 40;
    static constexpr std::chrono::milliseconds defaultRetryInterval { std::chrono::minutes(3) };
    static inline const QString autoNameSource = QStringLiteral("auto-name");

    // Does no work; the first poke() starts the first loop.
    Enricher(FolbyDatabase &db, EventHub &events);
    virtual ~Enricher();

    Enricher(const Enricher &) = delete;
    Enricher &operator=(const Enricher &) = delete;

    // Starts a loop when idle; during a loop, asks for one more cycle.
    void poke();
    // The user's pause. Resuming (false) also does what poke() does; pausing lets the
    // running batch finish and the loop wind down at its next check.
    void setPaused(bool paused);
    // The file-action service's rename; until set, the names pass renames nothing.
    void setAutoRenamer(AutoRenamer renamer);
    // Gives way to the interface for `duration` from now (extending an earlier hold):
    // the loop waits before its next file, so a keystroke's reads find neither a stream
    // of commits renewing their snapshot nor the processor busy with files. Any thread.
    void holdFor(std::chrono::milliseconds duration);

    bool isPaused() const;
    bool isRunning() const;
    // A refused or backed-off cycle has armed a later retry that has not fired yet.
    bool isRetryPending() const;

    // Starts stopping for good without waiting: no new loop starts, a read of a file
    // or of the index under way is left, and the running loop ends at its next step.
    void close();
    // close(), then returns once the enricher's thread is idle; it waits for nothing
    // the disk holds up, only for a result being written. The destructor calls it;
    // subclasses call it first in theirs.
    void stop();

    // The facts of one file, read from its content; never fails. A cloud-only file
    // gets none. Callable from any thread.
    static Facts facts(const FileItem &file);

    // The "autoNameSince" setting: the moment the automatic naming mode was switched
    // on, stored as ISO 8601 text in UTC. Automatic renames apply only to files added
    // strictly after it.
    static QString autoNameSinceKey();
    static std::optional<QDateTime> autoNameSince(const Settings &settings);
    static void setAutoNameSince(Settings &settings, const QDateTime &moment);

    // Seams for tests and diagnostics; set them before the first poke().
    void setGovernor(Governor governor);
    void setSettings(Settings *settings);
    void setHome(const QString &home);
    void setRetryInterval(std::chrono::milliseconds interval);
    // Reads the text of an image; Ocr::recognize by default. It runs on a read thread
    // and may outlive the enricher (see AbandonableReads): it owns what it uses.
    void setRecognizer(std::function<std::optional<QString>(const QString &path)> recognizer);

protected:
    // Runs one pass of a cycle; tests replace it to watch the loop.
    virtual void runPass(Pass pass);

    // The loop every pass follows: until paused, refused by the governor, stopped,
    // backed off after a failed write, or out of files, fetch a batch (a failed fetch
    // ends it), handle each file that has an id, then run afterBatch.
    void batchLoop(const std::function<QList<FileItem>()> &fetch,
        const std::function<void(const FileItem &)> &perFile,
        const std::function<void()> &afterBatch);

private:
    void run();
    void factsPass();
    void ocrPass();
    void sensitivePass();
    void namesPass();
    void startLoopLocked();
    void waitToRetry(quint64 pokesWhenArmed);
    // The file's text (stored recognised text, else extracted within a budget of
    // TextExtractor's, whose limit met comes with it); nothing once stopping.
    std::optional<std::pair<QString, ReadBudget::Limit>> textOf(const FileItem &file);
    bool stopping() const;
    // Waits while the interface holds the loop (holdFor); false once stopping.
    bool waitOutHold();
    // A result of the pass could not be written: logs it once and backs off.
    void writeFailed(const char *what, const FileItem &file, const std::exception &error);
    bool backingOff() const;

    FolbyDatabase &m_db;
    EventHub &m_events;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_running = false;
    bool m_again = false;
    bool m_paused = false;
    bool m_stopping = false;
    bool m_refused = false; // the governor turned work away in this cycle
    bool m_backOff = false; // a result could not be written in this cycle
    bool m_retryPending = false;
    quint64 m_pokes = 0; // counts pokes, so a pending retry notices one
    std::chrono::steady_clock::time_point m_holdUntil; // see holdFor()
    std::thread::id m_loopThread; // the pool thread running the loop, while it runs
    AutoRenamer m_autoRenamer;

    Governor m_governor;
    Settings *m_settings = nullptr;
    std::optional<QString> m_home;
    std::shared_ptr<LanguageModel> m_model;
    std::chrono::milliseconds m_modelLimit;
    std::chrono::milliseconds m_retryInterval = defaultRetryInterval;
    std::function<std::optional<QString>(const QString &)> m_recognizer;

    AbandonableReads m_reads; // the files' content
    SqlInterruption m_quit; // the loop's reads of the index

    // Where a refused cycle waits to retry. Declared last: drained first.
    SerialQueue m_queue { QStringLiteral("folby.enricher") };
};

} // namespace folby
