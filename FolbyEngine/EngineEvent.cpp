#include "FolbyEngine/EngineEvent.h"

namespace folby {

EngineEvent EngineEvent::indexing(int found, const QString &root)
{
    EngineEvent e;
    e.m_kind = Kind::Indexing;
    e.m_a = found;
    e.m_root = root;
    return e;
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

EngineEvent EngineEvent::libraryChanged()
{
    return EngineEvent();
}

QString EngineEvent::toString() const
{
    switch (m_kind) {
    case Kind::Indexing:
        return QStringLiteral("indexing(found: %1, root: %2)").arg(m_a).arg(m_root);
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
