#pragma once

#include "FolbyCore/FileItem.h"
#include "FolbyCore/IndexRoot.h"
#include "FolbyCore/QuerySpec.h"
#include "FolbyCore/SensitiveKind.h"
#include "FolbyEngine/CleanupCard.h"
#include "FolbyEngine/CleanupKind.h"
#include "FolbyEngine/DuplicateGroup.h"
#include "FolbyEngine/LibraryStats.h"
#include "FolbyEngine/SearchPage.h"
#include "FolbyStore/ActionBatch.h"
#include "FolbyStore/ActionItem.h"
#include "FolbyStore/FileTotals.h"
#include "FolbyStore/SavedSearch.h"
#include "FolbyStore/SizeSnapshot.h"
#include "FolbyStore/Sql/SqlInterruption.h"

#include <QFuture>
#include <QList>
#include <QPromise>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QObject;
class QThread;
class QTimer;

namespace folby {

class CleanupScanner;
class DuplicateFinder;
class FolbyDatabase;
class SearchEngine;

// The interface's way to read the index. Every read runs as background work on the
// user-initiated pool and returns at once with a QFuture; continue on the caller's
// thread through a QFutureWatcher (the interface's onResult()), not `future.then(context,
// …)`, which Qt 6.4 may run twice when the read ends as it is attached. A read never runs
// on the thread that waits for it, so waiting on a future never runs SQLite on the GUI
// thread.
//
// A failed read finishes its future with the store's exception (DatabaseError):
// waitForFinished() and result() rethrow it, and Qt counts such a future as cancelled;
// rethrow it from the finished future to hear of it. `future.cancel()` stops a read: one not
// started yet never runs, and a running statement is interrupted on its connection
// (sqlite3_interrupt); a running content search stops at its next check. Destroying the Library
// cancels every read and waits for them to end.
class Library
{
public:
    Library(FolbyDatabase &db, const SearchEngine &search, const CleanupScanner &cleanup,
        const DuplicateFinder &duplicates);
    ~Library();

    Library(const Library &) = delete;
    Library &operator=(const Library &) = delete;

    // Search -------------------------------------------------------------------------

    // The files matching the query (and the content matches, as SearchEngine::compile
    // joins them), at most `limit`, with their total: counted by the index only when
    // the limit was reached.
    QFuture<SearchPage> search(
        const QuerySpec &spec, const QList<qint64> &contentMatches, qint64 limit);
    // One page of the files matching the query, in the search's order.
    QFuture<QList<FileItem>> searchPage(
        const QuerySpec &spec, const QList<qint64> &contentMatches, qint64 offset, qint64 limit);
    // The number and bytes of every file matching the query.
    QFuture<FileTotals> searchCount(
        const QuerySpec &spec, const QList<qint64> &contentMatches = {});
    // The ids of indexed files below the scopes whose text holds every word of the
    // needles (the content search), in its order; paths not indexed are left out.
    QFuture<QList<qint64>> contentMatches(
        const QStringList &needles, const QStringList &scopes, int limit);

    // Files ----------------------------------------------------------------------------

    QFuture<std::optional<FileItem>> file(qint64 id);
    QFuture<std::optional<FileItem>> file(const QString &path);
    // In the order of the ids; missing ids are skipped.
    QFuture<QList<FileItem>> files(const QList<qint64> &ids);
    QFuture<std::optional<QString>> ocrText(qint64 id);
    // At most five folders named `name` holding indexed files, shortest path first.
    QFuture<QStringList> folders(const QString &name);

    // Clean-up, duplicates, review ------------------------------------------------------

    QFuture<QList<CleanupCard>> cleanupCards();
    QFuture<QList<FileItem>> cleanupFiles(CleanupKind kind);
    QFuture<QList<DuplicateGroup>> exactGroups();
    QFuture<QList<DuplicateGroup>> lookAlikeGroups(double threshold, qint64 limit);
    QFuture<QList<FileItem>> sensitiveFiles(const QSet<SensitiveKind> &kinds);
    QFuture<QList<FileItem>> nameSuggestions();

    // History ---------------------------------------------------------------------------

    // Newest first.
    QFuture<QList<ActionBatch>> batches(qint64 limit);
    QFuture<QList<ActionItem>> items(qint64 batchID);
    QFuture<FileTotals> trashedBytes(const QDateTime &since);

    // Saved searches, roots, statistics ------------------------------------------------

    QFuture<QList<SavedSearch>> savedSearches();
    // Oldest first.
    QFuture<QList<IndexRoot>> roots();
    QFuture<LibraryStats> statistics();
    // The snapshots of the day ("yyyy-MM-dd") and after, oldest first.
    QFuture<QList<SizeSnapshot>> snapshots(const QString &sinceDay);

    // Any other read, with the same guarantees: `job` runs on the user-initiated pool
    // with the database. It must only read.
    template <typename T> QFuture<T> read(std::function<T(const FolbyDatabase &)> job)
    {
        return start<T>(
            [this, job = std::move(job)](const std::atomic_bool &) { return job(*m_db); });
    }

private:
    // One read in flight: what cancelling it reaches.
    struct Ticket
    {
        SqlInterruption interruption;
        std::atomic_bool cancelled = false;
        // The read's future, watched for cancellation by its state only: its results
        // are never touched from here.
        QFuture<void> future;
        void cancel()
        {
            if (!cancelled.exchange(true))
                interruption.interrupt();
        }
    };

    template <typename T, typename F> QFuture<T> start(F job)
    {
        auto promise = std::make_shared<QPromise<T>>();
        QFuture<T> future = promise->future();
        auto ticket = std::make_shared<Ticket>();
        ticket->future = QFuture<void>(future);
        if (!enter(ticket)) {
            promise->start();
            promise->future().cancel();
            promise->finish();
            return future;
        }
        promise->start();
        submit([this, promise, ticket, job = std::move(job)]() mutable {
            if (!promise->isCanceled() && !ticket->cancelled.load()) {
                SqlInterruption::Scope scope(ticket->interruption);
                try {
                    promise->addResult(job(ticket->cancelled));
                } catch (...) {
                    promise->setException(std::current_exception());
                }
            }
            promise->finish();
            leave(ticket);
        });
        return future;
    }

    // How often the canceller looks for cancelled futures while reads are in flight:
    // a keystroke cancels the reads of the one before, whose reader and thread the new
    // page may be waiting for.
    static constexpr int cancelPollMs = 4;

    bool enter(const std::shared_ptr<Ticket> &ticket);
    void leave(const std::shared_ptr<Ticket> &ticket);
    void submit(std::function<void()> task);
    // On the canceller thread, while reads are in flight: cancels the ticket of every
    // future cancelled since the last look.
    void pollCancelled();

    FolbyDatabase *m_db;
    const SearchEngine *m_search;
    const CleanupScanner *m_cleanup;
    const DuplicateFinder *m_duplicates;

    std::mutex m_mutex;
    std::condition_variable m_idle;
    QList<std::shared_ptr<Ticket>> m_inFlight; // guarded by m_mutex
    bool m_closing = false; // guarded by m_mutex

    std::unique_ptr<QThread> m_cancelThread;
    QObject *m_cancelContext = nullptr; // lives on m_cancelThread
    QTimer *m_cancelPoll = nullptr; // a child of m_cancelContext
};

} // namespace folby
