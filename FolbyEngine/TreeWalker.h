#pragma once

#include "FolbyPlatform/FileFacts.h"

#include <QSet>
#include <QString>

class QThreadPool;

#include <atomic>
#include <functional>

namespace folby {

// Walks a folder tree the way indexing sees it, on a few threads at once (folders
// are the units of work; the calling thread and helpers the utility pool has free): hidden entries
// and symbolic links are passed over and never followed, folders the crawl filter refuses are
// pruned, packages are never entered (indexable ones are reported as one entry). Folders that
// cannot be opened or listed, entries whose facts cannot be read, paths over the system's limit and
// names that are not valid UTF-8 are passed over, and each kind is counted.
class TreeWalker
{
public:
    // One file (or indexable package) met by the walk.
    struct Entry
    {
        QString path;
        FileFacts::Stat stat; // read with FileFacts::crawlFields
        bool isPackage = false;
    };

    // What the walk passed over, by kind.
    struct Skipped
    {
        qint64 folders = 0; // folders that could not be opened or listed
        qint64 entries = 0; // entries whose facts could not be read
        qint64 longPaths = 0; // entries whose path is over the system's limit (PATH_MAX)
        qint64 names = 0; // entries whose name is not UTF-8

        qint64 total() const { return folders + entries + longPaths + names; }
        // "2 unreadable folders, 1 name that is not UTF-8", for the log.
        QString toString() const;
        friend bool operator==(const Skipped &, const Skipped &) = default;
    };

    struct Counts
    {
        Skipped skipped;
        bool rootOpened = false; // the folder itself could be read
    };

    // Called for each entry on one of the walk's threads, possibly concurrently from
    // several threads; `worker` (0 ≤ worker < threads) identifies the calling thread.
    using Visit = std::function<void(Entry &&entry, int worker)>;

    // Called on the walk's thread around the entries of one folder it could list:
    // `opened` before the first of them, `closed` after the last (also when the listing
    // broke off or the walk was stopped). A folder that cannot be opened gets neither.
    using FolderVisit = std::function<void(const QString &folder, int worker)>;
    struct Folders
    {
        FolderVisit opened;
        FolderVisit closed;
        // A folder below that the walk does not enter: a package, recorded whole or
        // passed over.
        FolderVisit notEntered;
    };

    // `home` and `dataDir` are handed to the crawl filter.
    TreeWalker(QString home, QString dataDir, int threads = defaultThreads());

    // Folders the walk never enters (nor reports), by their full path: the roots that
    // lie inside the one walked are walked on their own.
    void setPruned(QSet<QString> folders) { m_pruned = std::move(folders); }

    int threads() const { return m_threads; }
    static int defaultThreads();

    // The pool walks run on (helpers, and the first thread of a crawl's walk), at most
    // ThreadPools::utilityThreads() threads. Never destroyed: a walk left behind in a
    // read the disk holds up must not hold up the process's end.
    static QThreadPool *pool();

    // Walks everything below `folder` (the folder itself is no entry) and returns once
    // every folder is done or `stop` became true. `skippedSoFar`, when given, counts
    // every skip as it happens, for progress reports during the walk.
    Counts walk(const QString &folder, const Visit &visit, const std::atomic<bool> *stop = nullptr,
        std::atomic<qint64> *skippedSoFar = nullptr, const Folders &folders = {}) const;

    // True when the bytes are well-formed UTF-8 (no overlong forms or surrogates).
    static bool isValidUtf8(const char *text, size_t length);

private:
    QString m_home;
    QString m_dataDir;
    int m_threads;
    QSet<QString> m_pruned;
};

} // namespace folby
