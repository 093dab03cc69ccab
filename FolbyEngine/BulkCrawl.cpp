#include "FolbyEngine/BulkCrawl.h"

#include "FolbyCore/Logging.h"
#include "FolbyStore/FolbyDatabase.h"

#include <algorithm>

namespace folby {

BulkCrawl::BulkCrawl(
    FolbyDatabase &db, qint64 rootID, qint64 after, qsizetype batchSize, bool rootHasRows)
    : m_db(db)
    , m_rootID(rootID)
    , m_after(after)
    , m_batchSize(batchSize)
    , m_rootHasRows(rootHasRows)
{ }

BulkCrawl::~BulkCrawl()
{
    if (!m_active)
        return;
    try {
        finish();
    } catch (const std::exception &error) {
        qCWarning(lcIndexer) << "Couldn't finish the bulk load; it is finished at the next start:"
                             << error.what();
    }
}

void BulkCrawl::writing(qint64 written)
{
    if (m_active || m_after < 0)
        return;
    if (!m_emptyChecked && m_rootHasRows && written > 0 && written < m_after) {
        // The rest of a crawl whose load was cut short (killed part-way): it writes as
        // many rows again, so its load begins with its first write too rather than
        // after thousands of rows kept up to date one by one. The rows the cut crawl
        // wrote are indexed again with the rest, once.
        m_emptyChecked = true;
        if (m_db.takeCutBulkLoad(m_rootID)) {
            m_after = written;
            m_counted = true;
        }
    }
    if (!m_emptyChecked && !m_rootHasRows && written >= m_batchSize && written < m_after) {
        // A root's first crawl into a library that holds nothing else: the indexes to
        // build at the end are this crawl's alone, so the load begins with its first
        // write rather than after thousands of rows kept up to date one by one.
        m_emptyChecked = true;
        try {
            if (m_db.totalCount() == 0) {
                m_after = written;
                m_counted = true;
            }
        } catch (const std::exception &error) {
            qCWarning(lcIndexer) << "Couldn't count the indexed files; crawling without bulk load:"
                                 << error.what();
            m_after = -1;
            return;
        }
    }
    if (written < m_after)
        return;
    if (!m_counted) {
        // Counted once the crawl has written enough to care: a re-crawl that writes
        // little never reads the count.
        m_counted = true;
        try {
            // Rows of this crawl aside: those whose indexes a load would rebuild too.
            m_after = std::max(m_after, std::max<qint64>(m_db.totalCount() - written, 0) / 2);
        } catch (const std::exception &error) {
            qCWarning(lcIndexer) << "Couldn't count the indexed files; crawling without bulk load:"
                                 << error.what();
            m_after = -1;
        }
        if (m_after < 0 || written < m_after)
            return;
    }
    m_after = -1; // one attempt
    try {
        m_active = m_db.beginBulkLoad(
            m_rootID, m_rootHasRows ? QStringList { QStringLiteral("files_dir") } : QStringList {});
        m_used = m_active;
    } catch (const std::exception &error) {
        qCWarning(lcIndexer) << "Couldn't begin a bulk load; crawling with the indexes:"
                             << error.what();
    }
}

void BulkCrawl::leave()
{
    if (m_active)
        qCInfo(lcIndexer) << "Quitting during a bulk load; the next start rebuilds the indexes";
    m_active = false;
}

void BulkCrawl::finish(const std::function<void()> &searchable)
{
    if (!m_active)
        return;
    m_active = false;
    m_db.finishBulkLoad(searchable);
}

} // namespace folby
