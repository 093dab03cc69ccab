#pragma once

#include <QHashFunctions>
#include <QMetaType>
#include <QString>

#include <exception>

namespace folby {

// One thing the engine reports to the application: crawl progress, the end of an
// indexing run, a crawl that failed, text-recognition progress, a recorded file
// action, or a change of the index that makes what the user sees stale.
class EngineEvent
{
public:
    enum class Kind {
        Indexing, // found, root, skipped
        IndexFinished, // total
        Enrichment, // ocrDone, ocrTotal
        ActionFinished, // batchID
        LibraryChanged, // no payload
        CrawlFailed, // root, problem
    };

    // Why a crawl stopped, so the interface can say what the user can do about it.
    enum class Problem {
        None,
        DiskFull, // the index could not be written: no space left
        ReadOnly, // the index could not be written: it is read-only
        Other, // another failure of the index
    };

    EngineEvent() = default; // libraryChanged

    // `skipped`: entries the crawls of this run passed over so far (unreadable
    // folders and entries, paths over the system's limit, names that are not UTF-8).
    static EngineEvent indexing(int found, const QString &root, int skipped = 0);
    // The crawl of `root` (its display name) stopped at `error`; what it wrote stays.
    static EngineEvent crawlFailed(const QString &root, const std::exception &error);
    static EngineEvent crawlFailed(const QString &root, Problem problem);
    static EngineEvent indexFinished(int total);
    static EngineEvent enrichment(int ocrDone, int ocrTotal);
    static EngineEvent actionFinished(qint64 batchID);
    static EngineEvent libraryChanged();

    Kind kind() const { return m_kind; }

    // Payload accessors; a field that the event's kind does not carry reads 0 or empty.
    int found() const { return m_kind == Kind::Indexing ? int(m_a) : 0; }
    int skipped() const { return m_kind == Kind::Indexing ? int(m_b) : 0; }
    Problem problem() const { return m_kind == Kind::CrawlFailed ? Problem(m_a) : Problem::None; }
    const QString &root() const { return m_root; }
    int total() const { return m_kind == Kind::IndexFinished ? int(m_a) : 0; }
    int ocrDone() const { return m_kind == Kind::Enrichment ? int(m_a) : 0; }
    int ocrTotal() const { return m_kind == Kind::Enrichment ? int(m_b) : 0; }
    qint64 batchID() const { return m_kind == Kind::ActionFinished ? m_a : 0; }

    // A short readable form, for test failures and debugging.
    QString toString() const;

    friend bool operator==(const EngineEvent &a, const EngineEvent &b)
    {
        return a.m_kind == b.m_kind && a.m_a == b.m_a && a.m_b == b.m_b && a.m_root == b.m_root;
    }
    friend bool operator!=(const EngineEvent &a, const EngineEvent &b) { return !(a == b); }
    friend size_t qHash(const EngineEvent &e, size_t seed = 0)
    {
        return qHashMulti(seed, int(e.m_kind), e.m_a, e.m_b, e.m_root);
    }

private:
    Kind m_kind = Kind::LibraryChanged;
    qint64 m_a = 0;
    qint64 m_b = 0;
    QString m_root;
};

} // namespace folby

Q_DECLARE_METATYPE(folby::EngineEvent)
