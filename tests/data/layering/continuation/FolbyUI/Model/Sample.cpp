/*
 * Passes the overview and batch results to `apply`, with `m_model` as context; the lists' result
 * is dropped.
 */
#include "FolbyUI/Model/Sample.h"

void Sample::read()
{
    m_reads.overview().then(&m_model, [this](const Overview &o) { apply(o); });
    m_reads.lists().then(ThreadPools::utility(), [](const Lists &) {});
    onResult(&m_model, m_reads.batches(), [this](const BatchList &b) { apply(b); });
}
