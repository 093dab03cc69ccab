#pragma once

#include "FolbyCore/IndexRoot.h"
#include "FolbyEngine/TreeWalker.h"

#include <QSet>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

namespace folby {

class FolbyDatabase;

// One crawl of one root: brings the root's rows in the index in line with its folder
// tree. Unchanged files (same size, modification second and last-opened second as
// stored) are left alone, new and changed ones are written 500 per transaction (20,000
// in a first crawl's bulk load), and the rows of files not met are deleted at the end
// unless the run was cancelled.
//
// The tree is walked on a few threads (TreeWalker); the records they build are
// written by the thread that calls run(), which is also the only thread that calls
// the progress and cancellation callbacks. A run that ends early (a cancellation, a
// stop, a failure) returns without waiting for the walk's threads, which may be inside
// a read a busy disk holds up: they own what they touch, hand nothing over and call no
// hook once the run has ended.
class Crawler
{
public:
    struct Result
    {
        qint64 seen = 0; // records met (files and recorded packages), written or not
        qint64 written = 0; // records handed to the upsert
        qint64 deleted = 0; // rows of files not met; 0 when the run was cancelled
        TreeWalker::Skipped skipped; // what the walk passed over, by kind

        friend bool operator==(const Result &, const Result &) = default;
    };

    // Called with the current `seen` after every write and at every multiple of 2000
    // while unchanged files go by.
    using Progress = std::function<void(qint64 seen)>;
    // Asked between records; true ends the walk early: the records gathered so far
    // are written and nothing is deleted.
    using IsCancelled = std::function<bool()>;

    static constexpr qsizetype batchSize = 500;
    static constexpr qint64 progressEvery = 2000;

    // `home` is the home folder handed to the crawl filter (the process's real home).
    Crawler(FolbyDatabase &db, IndexRoot root, QString home);

    // Asked when the crawl ends early: true when the process is quitting. A bulk load
    // in progress is then left to the next open of the database (which finishes it)
    // with the records gathered since its last write, so quitting never waits for the
    // indexes to be rebuilt.
    void setQuitting(std::function<bool()> quitting) { m_quitting = std::move(quitting); }
    // The roots inside this one: their folders are left to their own crawls.
    void setInnerRoots(QSet<QString> folders) { m_innerRoots = std::move(folders); }
    // Walk threads (default TreeWalker::defaultThreads()).
    void setThreads(int threads) { m_threads = threads; }
    // A first crawl (no rows stored for the root) that writes at least this many
    // records goes into the store's bulk load (see BulkCrawl); negative: never.
    void setBulkAfter(qint64 records) { m_bulkAfter = records; }
    // Called once, on the thread that runs the crawl, when a bulk load's rows can be
    // searched by name and date again; the remaining indexes are built after it.
    void setOnSearchable(std::function<void()> callback) { m_onSearchable = std::move(callback); }
    // Called on the walk threads: `opened` for each folder the walk enters, before it is
    // listed; `notEntered` for each folder below that it records whole or passes over.
    // Never called once run() has returned; a run that ends early waits for a call
    // under way, so a hook must not wait on the disk for long.
    void setFolderHooks(std::function<void(const QString &)> opened,
        std::function<void(const QString &)> notEntered)
    {
        m_folderOpened = std::move(opened);
        m_folderNotEntered = std::move(notEntered);
    }

    // Ends the running walk at once, or the next one before it begins, from any thread:
    // the walk threads stop at their next entry and the writer stops waiting for their
    // records, as a cancellation does (what was gathered is written, nothing deleted).
    // The run also asks its cancellation test; this is for a stop that cannot wait for
    // the walk to hand over its next records.
    void stop() const;

    // Throws the database's errors: fingerprints that cannot be read (before the walk),
    // a failing write (at once, without any deletion) or a failing deletion. What the
    // walk passed over is logged at the end, by kind.
    Result run(const Progress &progress = {}, const IsCancelled &isCancelled = {}) const;

    // Entries passed over so far by the running walk (every kind); may be read from
    // the progress callback, for reports while the crawl goes on.
    qint64 skippedSoFar() const { return m_skippedSoFar->load(std::memory_order_relaxed); }

    const IndexRoot &root() const { return m_root; }

private:
    FolbyDatabase &m_db;
    IndexRoot m_root;
    QString m_home;
    int m_threads;
    QSet<QString> m_innerRoots;
    qint64 m_bulkAfter = -1;
    std::function<void()> m_onSearchable;
    std::function<bool()> m_quitting;
    std::function<void(const QString &)> m_folderOpened;
    std::function<void(const QString &)> m_folderNotEntered;
    std::shared_ptr<std::atomic<qint64>> m_skippedSoFar = std::make_shared<std::atomic<qint64>>(0);
    struct Walk;
    struct Stop;
    std::shared_ptr<Stop> m_stop;
};

} // namespace folby
