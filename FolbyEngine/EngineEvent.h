#pragma once

#include <QHashFunctions>
#include <QMetaType>
#include <QString>

namespace folby {

// One thing the engine reports to the application: crawl progress, the end of an
// indexing run, text-recognition progress, a recorded file action, or a change of
// the index that makes what the user sees stale.
class EngineEvent
{
public:
    enum class Kind {
        Indexing,       // found, root
        IndexFinished,  // total
        Enrichment,     // ocrDone, ocrTotal
        ActionFinished, // batchID
        LibraryChanged, // no payload
    };

    EngineEvent() = default; // libraryChanged

    static EngineEvent indexing(int found, const QString &root);
    static EngineEvent indexFinished(int total);
    static EngineEvent enrichment(int ocrDone, int ocrTotal);
    static EngineEvent actionFinished(qint64 batchID);
    static EngineEvent libraryChanged();

    Kind kind() const { return m_kind; }

    // Payload accessors; a field that the event's kind does not carry reads 0 or empty.
    int found() const { return m_kind == Kind::Indexing ? int(m_a) : 0; }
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
