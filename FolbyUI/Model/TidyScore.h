#pragma once

#include "FolbyEngine/CleanupCard.h"

#include <QList>
#include <QString>

namespace folby {

// The tidy score of the home dashboard (0 to 100) and the sentence that says what to
// do to reach 100, computed from the statistics and the scan results.
class TidyScore
{
public:
    struct Inputs
    {
        qint64 totalBytes = 0;
        qint64 reclaimableBytes = 0;
        qint64 sensitiveCount = 0;
        qint64 renameSuggestionCount = 0;
        QList<CleanupCard> cleanupCards;
        qint64 exactGroupCount = 0;
    };

    TidyScore() = delete;

    static int score(const Inputs &in);
    static QString advice(const Inputs &in);
};

} // namespace folby
