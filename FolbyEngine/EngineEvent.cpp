/*
 * Builds engine events, one factory per kind of report, and renders them as text. Every kind
 * shares two integer slots and one string, so a factory and the accessor that reads its value must
 * agree on the slot. An indexing event, for instance, keeps the found count in m_a and the skipped
 * count in m_b. Slots a factory leaves alone keep their defaults, so comparing or hashing all
 * fields works for every kind.
 */
#include "FolbyEngine/EngineEvent.h"

#include "FolbyStore/Sql/DatabaseError.h"

#include <sqlite3.h>

namespace folby {

EngineEvent EngineEvent::indexing(int found, const QString &root, int skipped)
{
    EngineEvent e;
    e.m_kind = Kind::Indexing;
    e.m_a = found;
    e.m_b = skipped;
    e.m_root = root;
    return e;
}

EngineEvent EngineEvent::crawlFailed(const QString &root, Problem problem)
{
    EngineEvent e;
    e.m_kind = Kind::CrawlFailed;
    // Stored as a number: problem() casts it back and toString() uses it as an index.
    e.m_a = qint64(problem);
    e.m_root = root;
    return e;
}

// Only a DatabaseError carries an SQLite code to sort by; for any other exception the cast gives
// null and the problem stays Other.
EngineEvent EngineEvent::crawlFailed(const QString &root, const std::exception &error)
{
    Problem problem = Problem::Other;
    if (const auto *db = dynamic_cast<const DatabaseError *>(&error)) {
        if (db->code() == SQLITE_FULL)
            problem = Problem::DiskFull;
        else if (db->code() == SQLITE_READONLY)
            problem = Problem::ReadOnly;
    }
    return crawlFailed(root, problem);
}

EngineEvent EngineEvent::indexFinished(int total)
{
    EngineEvent e;
    e.m_kind = Kind::IndexFinished;
    e.m_a = total;
    return e;
}

EngineEvent EngineEvent::enrichment(int ocrDone, int ocrTotal)
{
    EngineEvent e;
    e.m_kind = Kind::Enrichment;
    e.m_a = ocrDone;
    e.m_b = ocrTotal;
    return e;
}

EngineEvent EngineEvent::actionFinished(qint64 batchID)
{
    EngineEvent e;
    e.m_kind = Kind::ActionFinished;
    e.m_a = batchID;
    return e;
}

EngineEvent EngineEvent::libraryChanged() { return EngineEvent(); }

QString EngineEvent::toString() const
{
    switch (m_kind) {
    case Kind::Indexing:
        return QStringLiteral("indexing(found: %1, root: %2, skipped: %3)")
            .arg(m_a)
            .arg(m_root)
            .arg(m_b);
    case Kind::CrawlFailed: {
        // Listed in the order of Problem, so a new value needs its name here and a higher upper
        // bound in the clamp below.
        static const char *const names[] = { "none", "diskFull", "readOnly", "other" };
        return QStringLiteral("crawlFailed(root: %1, problem: %2)")
            .arg(m_root, QLatin1String(names[qBound(qint64(0), m_a, qint64(3))]));
    }
    case Kind::IndexFinished:
        return QStringLiteral("indexFinished(total: %1)").arg(m_a);
    case Kind::Enrichment:
        return QStringLiteral("enrichment(ocrDone: %1, ocrTotal: %2)").arg(m_a).arg(m_b);
    case Kind::ActionFinished:
        return QStringLiteral("actionFinished(batchID: %1)").arg(m_a);
    case Kind::LibraryChanged:
        break;
    }
    return QStringLiteral("libraryChanged");
}

} // namespace folby
