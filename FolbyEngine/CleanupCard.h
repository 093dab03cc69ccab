#pragma once

#include "FolbyEngine/CleanupKind.h"

#include <QList>
#include <QString>

namespace folby {

// One clean-up suggestion: how many files qualify for a kind, the bytes they would
// free, and the ids of at most four of them, largest first.
struct CleanupCard
{
    CleanupKind kind;
    int count = 0;
    qint64 bytes = 0;
    QList<qint64> sampleIDs;

    QString id() const { return kind.rawValue(); }

    friend bool operator==(const CleanupCard &, const CleanupCard &) = default;
};

inline size_t qHash(const CleanupCard &card, size_t seed = 0) noexcept
{
    return qHashMulti(seed, card.kind, card.count, card.bytes, card.sampleIDs);
}

} // namespace folby
