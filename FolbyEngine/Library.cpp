/*
 * Runs reads of the index in the background and hands back futures. Each public method wraps one
 * or more store or engine calls in a job for start(), which registers a ticket through enter(),
 * passes the job to submit() and has leave() called when it has ended. A separate thread with a
 * timer polls the registered tickets and passes a future's cancellation on to the running
 * statement. The list of tickets and the closing flag are shared by the callers, the pool and that
 * thread under one mutex, and the destructor drains the list before it takes the thread down.
 */
#include "FolbyEngine/Library.h"

#include "FolbyCore/Logging.h"
#include "FolbyEngine/CleanupScanner.h"
#include "FolbyEngine/DuplicateFinder.h"
#include "FolbyEngine/SearchEngine.h"
#include "FolbyPlatform/ThreadPools.h"
#include "FolbyStore/FolbyDatabase.h"
#include "FolbyStore/Sql/DatabaseError.h"

#include <QObject>
#include <QThread>
#include <QTimer>

namespace folby {

// The four collaborators are borrowed, not owned, and jobs use them from pool threads, so they
// must outlive this object.
Library::Library(FolbyDatabase &db, const SearchEngine &search, const CleanupScanner &cleanup,
    const DuplicateFinder &duplicates)
    : m_db(&db)
    , m_search(&search)
    , m_cleanup(&cleanup)
    , m_duplicates(&duplicates)
    , m_cancelThread(std::make_unique<QThread>())
{
    // The canceller looks at the futures of the reads in flight and interrupts those
    // that were cancelled; it never touches the database itself. It looks at their
    // state only: a watcher or a continuation of its own would race with the
    // continuation the caller attaches (Qt allows one) and with the result store.
    m_cancelThread->setObjectName(QStringLiteral("folby.library.cancel"));
    // No parent is given, since Qt cannot move an object with a parent to another thread. The
    // timer is its child and moves with it, so pollCancelled() runs on the cancel thread.
    m_cancelContext = new QObject;
    m_cancelPoll = new QTimer(m_cancelContext);
    m_cancelPoll->setInterval(cancelPollMs);
    QObject::connect(m_cancelPoll, &QTimer::timeout, m_cancelContext, [this] { pollCancelled(); });
    m_cancelContext->moveToThread(m_cancelThread.get());
    m_cancelThread->start();
}

Library::~Library()
{
    {
        std::unique_lock lock(m_mutex);
        m_closing = true;
        for (const std::shared_ptr<Ticket> &ticket : std::as_const(m_inFlight))
            ticket->cancel();
        // The wait lets go of the mutex, which leave() needs to empty the list.
        m_idle.wait(lock, [this] { return m_inFlight.isEmpty(); });
    }
    // A timer must be stopped on its own thread, and the call needs that thread's event loop, so
    // it comes before quit(). The mutex is free by now: a poll blocked on it would never return to
    // the loop, and this call would wait forever.
    QMetaObject::invokeMethod(m_cancelPoll, &QTimer::stop, Qt::BlockingQueuedConnection);
    m_cancelThread->quit();
    m_cancelThread->wait();
    delete m_cancelContext; // with its timer; their thread has ended
}

bool Library::enter(const std::shared_ptr<Ticket> &ticket)
{
    std::lock_guard lock(m_mutex);
    // Once the destructor has set the flag nothing joins the list, so its wait can end; start()
    // then returns a cancelled future.
    if (m_closing)
        return false;
    m_inFlight.append(ticket);
    // The start is queued because callers are on other threads than the timer's. If the list
    // empties and fills again between two polls, the timer merely restarts.
    if (m_inFlight.size() == 1) {
        QMetaObject::invokeMethod(
            m_cancelPoll, [timer = m_cancelPoll] { timer->start(); }, Qt::QueuedConnection);
    }
    return true;
}

void Library::pollCancelled()
{
    std::lock_guard lock(m_mutex);
    // Checked under the mutex that enter() appends under: a read that joins after this stop queues
    // its start behind it, so the timer cannot stay off with a read in flight.
    if (m_inFlight.isEmpty()) {
        m_cancelPoll->stop();
        return;
    }
    for (const std::shared_ptr<Ticket> &ticket : std::as_const(m_inFlight)) {
        // A ticket interrupts once, so meeting the same cancelled future again at later polls does
        // nothing more.
        if (ticket->future.isCanceled())
            ticket->cancel();
    }
}

void Library::leave(const std::shared_ptr<Ticket> &ticket)
{
    std::lock_guard lock(m_mutex);
    m_inFlight.removeOne(ticket);
    if (m_inFlight.isEmpty())
        m_idle.notify_all();
}

void Library::submit(std::function<void()> task)
{
    ThreadPools::userInitiated()->start(std::move(task));
}

// Search ---------------------------------------------------------------------------------

QFuture<SearchPage> Library::search(
    const QuerySpec &spec, const QList<qint64> &contentMatches, qint64 limit)
{
    return start<SearchPage>([this, spec, contentMatches, limit](const std::atomic_bool &) {
        SearchPage page;
        page.files = m_search->page(spec, contentMatches, limit, 0);
        // Fewer files than the limit means the list is complete and can be totalled here: 12 files
        // at a limit of 50 give a count of 12 with no second query.
        if (page.files.size() < limit) {
            page.total.count = page.files.size();
            for (const FileItem &file : std::as_const(page.files))
                page.total.bytes += file.size;
            return page;
        }
        try {
            page.total = m_search->count(spec, contentMatches);
        } catch (const DatabaseError &error) {
            if (error.isInterrupted())
                throw;
            // The list stands; only its total is unknown.
            qCWarning(lcSearch, "Couldn't count the files of a search: %s", error.what());
            // The limit stands in as the count, which the full page has reached, and the bytes are
            // given as 0.
            page.total = FileTotals { limit, 0 };
        }
        return page;
    });
}

QFuture<QList<FileItem>> Library::searchPage(
    const QuerySpec &spec, const QList<qint64> &contentMatches, qint64 offset, qint64 limit)
{
    return start<QList<FileItem>>(
        [this, spec, contentMatches, offset, limit](const std::atomic_bool &) {
            // page() takes the limit before the offset, the reverse of this method's own order.
            return m_search->page(spec, contentMatches, limit, offset);
        });
}

QFuture<FileTotals> Library::searchCount(const QuerySpec &spec, const QList<qint64> &contentMatches)
{
    return start<FileTotals>([this, spec, contentMatches](const std::atomic_bool &) {
        return m_search->count(spec, contentMatches);
    });
}

QFuture<QList<qint64>> Library::contentMatches(
    const QStringList &needles, const QStringList &scopes, int limit)
{
    return start<QList<qint64>>([this, needles, scopes, limit](const std::atomic_bool &cancelled) {
        const QStringList paths = m_search->contentSearch(needles, scopes, limit, &cancelled);
        QList<qint64> ids;
        for (const QString &path : paths) {
            // A cancellation between two lookups ends the loop with the ids found so far.
            if (cancelled.load())
                break;
            try {
                if (const auto file = m_db->file(path); file && file->id)
                    ids.append(*file->id);
            } catch (const DatabaseError &error) {
                // An interruption ends the whole read; another database error costs this one path.
                if (error.isInterrupted())
                    throw;
                qCWarning(lcSearch, "Couldn't look up a content match %s: %s", qUtf8Printable(path),
                    error.what());
            }
        }
        return ids;
    });
}

// Files ---------------------------------------------------------------------------------

QFuture<std::optional<FileItem>> Library::file(qint64 id)
{
    return start<std::optional<FileItem>>(
        [this, id](const std::atomic_bool &) { return m_db->file(id); });
}

QFuture<std::optional<FileItem>> Library::file(const QString &path)
{
    // The path is captured by value: the job may run after this call has returned, when the
    // caller's string is gone.
    return start<std::optional<FileItem>>(
        [this, path](const std::atomic_bool &) { return m_db->file(path); });
}

QFuture<QList<FileItem>> Library::files(const QList<qint64> &ids)
{
    return start<QList<FileItem>>(
        [this, ids](const std::atomic_bool &) { return m_db->files(ids); });
}

QFuture<std::optional<QString>> Library::ocrText(qint64 id)
{
    return start<std::optional<QString>>(
        [this, id](const std::atomic_bool &) { return m_db->ocrText(id); });
}

QFuture<QStringList> Library::folders(const QString &name)
{
    return start<QStringList>(
        [this, name](const std::atomic_bool &) { return m_db->folders(name); });
}

// Clean-up, duplicates, review ------------------------------------------------------------

QFuture<QList<CleanupCard>> Library::cleanupCards()
{
    return start<QList<CleanupCard>>(
        [this](const std::atomic_bool &) { return m_cleanup->cards(); });
}

QFuture<QList<FileItem>> Library::cleanupFiles(CleanupKind kind)
{
    return start<QList<FileItem>>(
        [this, kind](const std::atomic_bool &) { return m_cleanup->files(kind); });
}

QFuture<QList<DuplicateGroup>> Library::exactGroups()
{
    return start<QList<DuplicateGroup>>(
        [this](const std::atomic_bool &) { return m_duplicates->exactGroups(); });
}

QFuture<QList<DuplicateGroup>> Library::lookAlikeGroups(double threshold, qint64 limit)
{
    return start<QList<DuplicateGroup>>([this, threshold, limit](const std::atomic_bool &) {
        return m_duplicates->lookAlikeGroups(threshold, limit);
    });
}

QFuture<QList<FileItem>> Library::sensitiveFiles(const QSet<SensitiveKind> &kinds)
{
    return start<QList<FileItem>>(
        [this, kinds](const std::atomic_bool &) { return m_db->sensitiveFiles(kinds); });
}

QFuture<QList<FileItem>> Library::nameSuggestions()
{
    return start<QList<FileItem>>(
        [this](const std::atomic_bool &) { return m_db->nameSuggestions(); });
}

// History ---------------------------------------------------------------------------------

QFuture<QList<ActionBatch>> Library::batches(qint64 limit)
{
    return start<QList<ActionBatch>>(
        [this, limit](const std::atomic_bool &) { return m_db->batches(limit); });
}

QFuture<QList<ActionItem>> Library::items(qint64 batchID)
{
    return start<QList<ActionItem>>(
        [this, batchID](const std::atomic_bool &) { return m_db->items(batchID); });
}

QFuture<FileTotals> Library::trashedBytes(const QDateTime &since)
{
    return start<FileTotals>(
        [this, since](const std::atomic_bool &) { return m_db->trashedBytes(since); });
}

// Saved searches, roots, statistics -------------------------------------------------------

QFuture<QList<SavedSearch>> Library::savedSearches()
{
    return start<QList<SavedSearch>>(
        [this](const std::atomic_bool &) { return m_db->savedSearches(); });
}

QFuture<QList<IndexRoot>> Library::roots()
{
    return start<QList<IndexRoot>>([this](const std::atomic_bool &) { return m_db->roots(); });
}

QFuture<LibraryStats> Library::statistics()
{
    // The reads run one after another in one job, and an error in one of them fails the whole
    // future, so a caller never gets partly filled figures.
    return start<LibraryStats>([this](const std::atomic_bool &) {
        LibraryStats stats;
        stats.categories = m_db->categoryStats();
        stats.sources = m_db->sourceStats();
        stats.totalCount = m_db->totalCount();
        stats.sensitiveCount = m_db->sensitiveCount();
        stats.nameSuggestionCount = m_db->nameSuggestionCount();
        stats.enrichment = m_db->enrichmentProgress();
        stats.trashedBytesNotRestored = m_db->trashedBytesNotRestored();
        return stats;
    });
}

QFuture<QList<SizeSnapshot>> Library::snapshots(const QString &sinceDay)
{
    return start<QList<SizeSnapshot>>(
        [this, sinceDay](const std::atomic_bool &) { return m_db->snapshots(sinceDay); });
}

} // namespace folby
