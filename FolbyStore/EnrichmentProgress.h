#pragma once

#include <QtGlobal>

namespace folby {

// How far background enrichment has got: images through text recognition out of the
// local images, and files still waiting for the facts pass.
struct EnrichmentProgress
{
    qint64 ocrDone = 0;
    qint64 ocrTotal = 0;
    qint64 factsPending = 0;

    friend bool operator==(const EnrichmentProgress &, const EnrichmentProgress &) = default;
};

} // namespace folby
