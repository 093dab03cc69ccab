/*
 * Works through the files the database lists as pending in four passes: facts, text recognition,
 * the sensitive scan and name suggestions. A poke starts the loop on a pool thread or asks the
 * running one for another cycle, and every pass goes through batchLoop(), which checks for a stop,
 * a pause and the governor before each batch. File reads go through m_reads, so that closing can
 * give them up; a file whose read was given up stays pending. A governor's refusal or a failed
 * write ends the work early and arms a timed retry on m_queue. m_mutex guards the state shared
 * with other threads, and m_wake announces its changes.
 */
#include "FolbyEngine/Enricher.h"

#include "FolbyCore/AutoNameMode.h"
#include "FolbyCore/DataDirectory.h"
#include "FolbyCore/EnrichState.h"
#include "FolbyCore/FileCategory.h"
#include "FolbyCore/Logging.h"
#include "FolbyCore/SensitiveDetector.h"
#include "FolbyCore/Settings.h"
#include "FolbyEngine/AutoNamer.h"
#include "FolbyEngine/EngineEvent.h"
#include "FolbyEngine/EventHub.h"
#include "FolbyPlatform/FileFacts.h"
#include "FolbyPlatform/MediaProbe.h"
#include "FolbyPlatform/Ocr.h"
#include "FolbyPlatform/ResourceGovernor.h"
#include "FolbyPlatform/TextExtractor.h"
#include "FolbyPlatform/UtilityPriority.h"
#include "FolbyStore/FolbyDatabase.h"

#include <QFileInfo>

#include <utility>

namespace folby {

Enricher::Enricher(FolbyDatabase &db, EventHub &events)
    : m_db(db)
    , m_events(events)
    , m_governor([](bool userPaused) { return ResourceGovernor::mayRunBackgroundWork(userPaused); })
    , m_model(LanguageModel::system())
    , m_modelLimit(AutoNamer::timeLimit)
    , m_recognizer([](const QString &path) {
        // Each file gets a fresh budget. Running past it is only logged; what the recogniser
        // returned is still passed on.
        ReadBudget budget = Ocr::budget();
        std::optional<QString> text = Ocr::recognize(path, budget);
        if (budget.passedOver())
            qCWarning(lcEnricher).noquote() << "text recognition passed over" << path << "at"
                                            << ReadBudget::describe(budget.exceeded());
        return text;
    })
{ }

Enricher::~Enricher() { stop(); }

// Announces the end without waiting for it. The flag is set before the reads are abandoned and the
// SQL is interrupted, so work that breaks off because of them finds stopping() true and can tell a
// stop from a real failure.
void Enricher::close()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_wake.notify_all();
    }
    m_reads.abandon();
    m_quit.interrupt();
}

// Closes, then waits until neither the loop nor a queued retry uses this object any more. Either
// wait is left out when the caller is the very thread being waited for, since it would never end.
void Enricher::stop()
{
    close();
    {
        std::unique_lock lock(m_mutex);
        // The loop ends at its next step; unless this is the loop itself, wait.
        if (m_loopThread != std::this_thread::get_id())
            m_wake.wait(lock, [this] { return !m_running; });
    }
    // The empty task is a marker: once it has run, a waitToRetry() posted earlier is through as
    // well.
    if (!m_queue.isCurrent())
        m_queue.run([] {}).waitForFinished();
}

// The caller must hold m_mutex. At most one loop runs at a time, however many pokes arrive.
void Enricher::startLoopLocked()
{
    // Counted even when no loop is started, because waitToRetry() recognises a newer poke by the
    // changed number.
    ++m_pokes;
    m_wake.notify_all(); // a pending retry stands down: this poke replaces it
    if (m_stopping)
        return;
    // The running loop may already be past the pass that the new work needs, so it is asked for
    // one more full cycle.
    if (m_running) {
        m_again = true;
        return;
    }
    // Set before the pool thread begins, so that a poke or a stop() arriving in between already
    // counts the loop as running.
    m_running = true;
    UtilityPriority::pool()->start([this] { run(); });
}

void Enricher::poke()
{
    std::lock_guard lock(m_mutex);
    startLoopLocked();
}

// Pausing wakes nobody: the batch in hand is finished, and a retry that comes due meanwhile starts
// a loop whose passes return at their first check.
void Enricher::setPaused(bool paused)
{
    std::lock_guard lock(m_mutex);
    m_paused = paused;
    if (!paused)
        startLoopLocked();
}

// Takes the lock because namesPass() copies the renamer under it, so it can be exchanged while the
// loop runs.
void Enricher::setAutoRenamer(AutoRenamer renamer)
{
    std::lock_guard lock(m_mutex);
    m_autoRenamer = std::move(renamer);
}

bool Enricher::isPaused() const
{
    std::lock_guard lock(m_mutex);
    return m_paused;
}

bool Enricher::isRunning() const
{
    std::lock_guard lock(m_mutex);
    return m_running;
}

bool Enricher::isRetryPending() const
{
    std::lock_guard lock(m_mutex);
    return m_retryPending;
}

bool Enricher::stopping() const
{
    std::lock_guard lock(m_mutex);
    return m_stopping;
}

bool Enricher::backingOff() const
{
    std::lock_guard lock(m_mutex);
    return m_backOff;
}

// Makes the cycle end before the next file. The file is still pending after a failed write, so
// without the back-off batchLoop() would fetch it again at once, over and over.
void Enricher::writeFailed(const char *what, const FileItem &file, const std::exception &error)
{
    qCWarning(lcEnricher).noquote()
        << "could not store" << what << "of" << file.path << "-" << QString::fromUtf8(error.what())
        << "- enrichment backs off until the next retry";
    std::lock_guard lock(m_mutex);
    m_backOff = true;
}

// This setter and those below store without m_mutex, and the loop reads the values without it, so
// they belong before the first poke().
void Enricher::setGovernor(Governor governor) { m_governor = std::move(governor); }

void Enricher::setSettings(Settings *settings) { m_settings = settings; }

void Enricher::setHome(const QString &home) { m_home = home; }

void Enricher::setRetryInterval(std::chrono::milliseconds interval) { m_retryInterval = interval; }

void Enricher::setRecognizer(std::function<std::optional<QString>(const QString &)> recognizer)
{
    m_recognizer = std::move(recognizer);
}

// The loop ----------------------------------------------------------------------------

void Enricher::run()
{
    UtilityPriority::applyToCurrentThread();
    {
        std::lock_guard lock(m_mutex);
        m_loopThread = std::this_thread::get_id();
    }
    // Covers the whole loop, so that m_quit can break off a query this thread is waiting for.
    const SqlInterruption::Scope quittable(m_quit);
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            // Cleared before the passes, not after them: a poke that arrives during the cycle sets
            // m_again anew and is not lost.
            m_again = false;
            m_refused = false;
            m_backOff = false;
        }
        // Recognition comes before the two passes that call textOf(), which can then use the
        // stored text instead of reading the file.
        for (const Pass pass :
            { Pass::Facts, Pass::TextRecognition, Pass::Sensitive, Pass::Names }) {
            if (stopping() || backingOff())
                break;
            // An exception ends only its own pass. It does not set m_backOff, so the next pass
            // still gets its turn.
            try {
                runPass(pass);
            } catch (const std::exception &e) {
                // Background work reports nothing to the user; the files stay pending.
                qCWarning(lcEnricher) << "enrichment pass" << int(pass) << "failed:" << e.what();
            } catch (...) {
                qCWarning(lcEnricher) << "enrichment pass" << int(pass) << "failed";
            }
        }
        // The lock is held from this decision until m_running is cleared. A poke therefore either
        // sets m_again in time to be seen here or finds no loop running and starts one.
        std::lock_guard lock(m_mutex);
        // After a failed write another cycle would only fail again at once.
        if (m_again && !m_backOff && !m_paused && !m_stopping)
            continue;
        m_running = false;
        m_loopThread = {};
        m_wake.notify_all(); // a stop() may be waiting for the loop to end
        // Nothing else would wake the loop once the machine may work again.
        if ((m_refused || m_backOff) && !m_paused && !m_stopping) {
            // Posted under the lock, so a stop() that comes later finds the task already queued
            // and waits for it. The poke count is copied now, as the state the retry belongs to.
            m_retryPending = true;
            m_queue.post([this, pokes = m_pokes] { waitToRetry(pokes); });
        }
        return;
    }
}

// Starts the loop after m_retryInterval unless a stop or a poke comes first. Comparing counts also
// catches a poke made before this task got to run: armed at 7 and now at 8, the condition holds at
// once and the retry stands down.
void Enricher::waitToRetry(quint64 pokesWhenArmed)
{
    std::unique_lock lock(m_mutex);
    const bool interrupted = m_wake.wait_for(
        lock, m_retryInterval, [&] { return m_stopping || m_pokes != pokesWhenArmed; });
    m_retryPending = false;
    if (!interrupted)
        startLoopLocked();
}

void Enricher::runPass(Pass pass)
{
    switch (pass) {
    case Pass::Facts:
        factsPass();
        break;
    case Pass::TextRecognition:
        ocrPass();
        break;
    case Pass::Sensitive:
        sensitivePass();
        break;
    case Pass::Names:
        namesPass();
        break;
    }
}

// Hands the pending files to perFile, batch by batch, until fetch returns none. Since fetch asks
// for pending files each time, perFile must store a result that takes the file off that list, even
// when nothing was found, or else report a failed write.
void Enricher::batchLoop(const std::function<QList<FileItem>()> &fetch,
    const std::function<void(const FileItem &)> &perFile, const std::function<void()> &afterBatch)
{
    if (isPaused())
        return;
    for (;;) {
        // Copied out so that the governor, a function supplied from outside, runs without m_mutex
        // held.
        bool paused;
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping || m_backOff)
                return;
            paused = m_paused;
        }
        // Only a refusal without a pause is noted for a timed retry. After a pause it is
        // setPaused(false) that starts the loop again.
        if (!m_governor(paused)) {
            if (!paused) {
                std::lock_guard lock(m_mutex);
                m_refused = true;
            }
            return;
        }
        QList<FileItem> batch;
        try {
            batch = fetch();
        } catch (const std::exception &e) {
            // A stop interrupts the query on purpose, so the error is then expected and not worth
            // a warning.
            if (stopping())
                qCDebug(lcEnricher)
                    << "reading the files waiting for enrichment stopped:" << e.what();
            else
                qCWarning(lcEnricher)
                    << "could not read the files waiting for enrichment:" << e.what();
            return;
        }
        if (batch.isEmpty())
            return;
        for (const FileItem &file : std::as_const(batch)) {
            if (!file.id)
                continue;
            // Checked for each file, so a stop, a hold or a failed write takes effect within a
            // batch; a pause waits for the next one.
            if (!waitOutHold() || backingOff())
                return;
            perFile(file);
        }
        afterBatch();
    }
}

// A hold can only be lengthened: with 10 seconds left, a call for 2 changes nothing. No wake is
// needed, as waitOutHold() looks at the time again when its wait ends.
void Enricher::holdFor(std::chrono::milliseconds duration)
{
    std::lock_guard lock(m_mutex);
    m_holdUntil = std::max(m_holdUntil, std::chrono::steady_clock::now() + duration);
}

// Returns true once no hold is in force and false when stopping. Pokes signal m_wake too, so every
// wake is followed by a fresh check.
bool Enricher::waitOutHold()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_stopping)
            return false;
        // A copy, because wait_until() takes the time by reference and releases the mutex, during
        // which holdFor() may change the member.
        const auto until = m_holdUntil;
        if (std::chrono::steady_clock::now() >= until)
            return true;
        // A later hold moves the time on; stop() wakes the wait.
        m_wake.wait_until(lock, until);
    }
}

// The passes ----------------------------------------------------------------------------

void Enricher::factsPass()
{
    batchLoop([this] { return m_db.pendingFacts(factsBatch); },
        [this](const FileItem &file) {
            // The file is captured by value and facts() uses no member, so an abandoned read
            // depends on nothing that belongs to this pass.
            const std::optional<Facts> read = m_reads.run([file] { return facts(file); });
            if (!read)
                return; // stopping: the file stays pending
            const Facts &found = *read;
            const bool passedOver = found.passedOver != ReadBudget::Limit::None;
            if (passedOver)
                qCWarning(lcEnricher).noquote() << "facts passed over" << file.path << "at"
                                                << ReadBudget::describe(found.passedOver);
            try {
                // Facts cut short by a budget are saved as skipped with whatever was found, so the
                // same slow file is not fetched again in the next batch.
                m_db.saveFacts(*file.id, found.width, found.height, found.duration, found.pages,
                    found.camera, found.privateSize,
                    passedOver ? EnrichState::skipped : EnrichState::done);
            } catch (const std::exception &e) {
                writeFailed("the facts", file, e);
                return;
            }
            if (found.packageSize) {
                try {
                    m_db.updateSize(*file.id, *found.packageSize);
                } catch (const std::exception &e) {
                    writeFailed("the size", file, e);
                }
            }
        },
        [this] { m_events.send(EngineEvent::libraryChanged()); });
}

void Enricher::ocrPass()
{
    int processed = 0;
    batchLoop([this] { return m_db.pendingOCR(ocrBatch); },
        [this, &processed](const FileItem &file) {
            // Recognised text may hold secrets: it goes to the database only.
            const auto read = m_reads.run(
                [recognize = m_recognizer, path = file.path] { return recognize(path); });
            if (!read)
                return; // stopping: the file stays pending
            const std::optional<QString> &text = *read;
            // A missing text is saved too; otherwise a picture without any writing would stay
            // pending.
            try {
                m_db.saveOCR(*file.id, text);
            } catch (const std::exception &e) {
                writeFailed("the recognised text", file, e);
            }
            ++processed;
        },
        [this] {
            try {
                const EnrichmentProgress progress = m_db.enrichmentProgress();
                m_events.send(
                    EngineEvent::enrichment(int(progress.ocrDone), int(progress.ocrTotal)));
            } catch (const std::exception &e) {
                if (!stopping()) // a stop interrupts the count
                    qCWarning(lcEnricher) << "could not count the enrichment progress:" << e.what();
            }
        });
    // Progress goes out after each batch, but the notice that makes views reload is sent once for
    // the pass.
    if (processed > 0)
        m_events.send(EngineEvent::libraryChanged());
}

// Returns the text with the limit that cut its reading short, or nothing when stopping. Stored
// recognised text is preferred, as it needs no file read; if it is missing or cannot be loaded,
// the text is extracted from the file.
std::optional<std::pair<QString, ReadBudget::Limit>> Enricher::textOf(const FileItem &file)
{
    if (file.ocrState == EnrichState::done && file.id) {
        try {
            if (auto stored = m_db.ocrText(*file.id))
                return std::pair(*stored, ReadBudget::Limit::None);
        } catch (const std::exception &e) {
            if (stopping())
                return std::nullopt;
            qCWarning(lcEnricher).noquote() << "could not read the recognised text of" << file.path
                                            << "-" << QString::fromUtf8(e.what());
        }
    }
    auto found = m_reads.run([file] {
        ReadBudget budget = TextExtractor::budget();
        QString text = TextExtractor::text(file, budget);
        return std::pair(std::move(text), budget.exceeded());
    });
    if (found && found->second != ReadBudget::Limit::None)
        qCWarning(lcEnricher).noquote() << "text extraction passed over" << file.path << "at"
                                        << ReadBudget::describe(found->second);
    return found;
}

void Enricher::sensitivePass()
{
    int flagged = 0;
    batchLoop([this] { return m_db.pendingSensitive(sensitiveBatch); },
        [this, &flagged](const FileItem &file) {
            // A text that could not be read within its budget leaves the name alone to
            // scan, and the scan is marked skipped.
            const auto text = textOf(file);
            if (!text)
                return; // stopping: the file stays pending
            const QSet<SensitiveKind> kinds = SensitiveDetector::scan(text->first, file.name);
            try {
                m_db.saveSensitive(*file.id, kinds,
                    text->second != ReadBudget::Limit::None ? EnrichState::skipped
                                                            : EnrichState::done);
            } catch (const std::exception &e) {
                writeFailed("the sensitive scan", file, e);
            }
            if (!kinds.isEmpty())
                ++flagged;
        },
        [] {});
    // A scan that flags nothing sends no notice.
    if (flagged > 0)
        m_events.send(EngineEvent::libraryChanged());
}

void Enricher::namesPass()
{
    Settings &settings = m_settings ? *m_settings : Settings::instance();
    // Read once, so a change of mode takes effect with the next names pass, not in the middle of
    // this one.
    const AutoNameMode mode = AutoNameMode::current(settings);
    if (mode == AutoNameMode::Off)
        return;
    const QString downloads
        = m_home.value_or(DataDirectory::home()) + QStringLiteral("/Downloads/");
    bool suggested = false;
    batchLoop([this, &downloads] { return m_db.pendingNames(namesBatch, downloads); },
        [this, &suggested, &settings, mode](const FileItem &file) {
            const auto text = textOf(file);
            if (!text)
                return; // stopping: the file stays pending
            const std::optional<QString> name
                = AutoNamer::suggestion(file, text->first, m_model, m_modelLimit);
            // The absence of a suggestion is saved as well, so the file is not put to the model
            // again in the next batch.
            try {
                m_db.saveNameSuggestion(*file.id, name);
            } catch (const std::exception &e) {
                writeFailed("the name suggestion", file, e);
                return;
            }
            if (!name)
                return;
            suggested = true;
            if (mode != AutoNameMode::Auto)
                return;
            // Without a recorded start no file is renamed, and the suggestion is merely kept.
            const auto since = autoNameSince(settings);
            if (!since)
                return;
            // A file with no known time of arrival is not renamed, nor is one that arrived at the
            // start itself. With a start of 10:00:00.000, a file added at that instant keeps its
            // name and one added a millisecond later is renamed.
            const QDateTime added = file.effectiveAddedAt().value_or(QDateTime());
            if (!added.isValid() || added <= *since)
                return;
            // Called on a copy outside the lock, so the renamer may itself call methods such as
            // holdFor() or poke(), which take m_mutex.
            AutoRenamer renamer;
            {
                std::lock_guard lock(m_mutex);
                renamer = m_autoRenamer;
            }
            if (renamer)
                renamer(file, *name, autoNameSource);
        },
        [] {});
    if (suggested)
        m_events.send(EngineEvent::libraryChanged());
}

// Facts of one file -----------------------------------------------------------------------

Enricher::Facts Enricher::facts(const FileItem &file)
{
    Facts facts;
    // Returns before any probe touches the path, so all facts stay empty.
    if (file.isCloudOnly)
        return facts;
    // To be called after the probe, as the budget only then knows whether a limit was reached.
    auto within = [&facts](const ReadBudget &budget) { facts.passedOver = budget.exceeded(); };
    switch (file.category.value()) {
    case FileCategory::images: {
        ReadBudget budget = MediaProbe::imageBudget();
        const MediaProbe::ImageProperties props = MediaProbe::image(file.path, budget);
        within(budget);
        // With orientation 6, a picture stored as 4000 by 3000 is recorded as 3000 by 4000.
        facts.width = props.width;
        facts.height = props.height;
        // Orientations 5 to 8 turn the picture by a quarter.
        if (props.orientation && *props.orientation >= 5)
            std::swap(facts.width, facts.height);
        if (props.cameraMake) {
            QString make = *props.cameraMake;
            // Trims spaces and tabs from both ends. In a text of three blanks begin runs up to
            // end, both at 3, and the camera becomes an empty string.
            qsizetype begin = 0;
            qsizetype end = make.size();
            auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
            while (begin < end && blank(make.at(begin)))
                ++begin;
            while (end > begin && blank(make.at(end - 1)))
                --end;
            facts.camera = make.mid(begin, end - begin);
        }
        break;
    }
    case FileCategory::videos:
    case FileCategory::music: {
        const bool video = file.category == FileCategory::videos;
        ReadBudget budget = MediaProbe::audioVideoBudget();
        const MediaProbe::AudioVideoProperties props
            = MediaProbe::audioVideo(file.path, video, budget);
        within(budget);
        facts.duration = props.duration;
        // Music takes only the duration, so its width and height stay unset.
        if (video) {
            facts.width = props.width;
            facts.height = props.height;
        }
        break;
    }
    case FileCategory::documents:
        if (file.ext == QLatin1String("pdf")) {
            ReadBudget budget = MediaProbe::pdfBudget();
            // When no page count comes back, pages stays unset, and the budget still tells whether
            // a limit was the cause.
            if (const auto pages = MediaProbe::pdfPageCount(file.path, budget))
                facts.pages = *pages;
            within(budget);
        }
        break;
    case FileCategory::apps:
        // A bundle is measured as a whole. A single-file application (an AppImage) is an
        // ordinary file: measuring it as a folder would record its size as 0.
        if (QFileInfo(file.path).isDir() && !QFileInfo(file.path).isSymLink())
            facts.packageSize = FileFacts::directorySize(file.path);
        break;
    case FileCategory::archives:
    case FileCategory::other:
        break;
    }
    // Asked for everything but a measured bundle, so a single-file application gets it too.
    if (!facts.packageSize)
        facts.privateSize = FileFacts::privateSize(file.path);
    return facts;
}

// The automatic naming start ------------------------------------------------------------

QString Enricher::autoNameSinceKey() { return QStringLiteral("autoNameSince"); }

// Gives nothing when the setting is absent or does not parse, which namesPass() takes as a reason
// not to rename.
std::optional<QDateTime> Enricher::autoNameSince(const Settings &settings)
{
    const auto text = settings.optionalString(autoNameSinceKey());
    if (!text)
        return std::nullopt;
    QDateTime moment = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!moment.isValid())
        return std::nullopt;
    return moment.toUTC();
}

// Stored in UTC with milliseconds, so the moment survives a change of time zone: 12:00 at two
// hours ahead of UTC is written as 10:00:00.000Z.
void Enricher::setAutoNameSince(Settings &settings, const QDateTime &moment)
{
    settings.setValue(autoNameSinceKey(), moment.toUTC().toString(Qt::ISODateWithMs));
}

} // namespace folby
