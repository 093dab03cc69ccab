/*
 * Turns library statistics into a score and a sentence of advice. The score starts at 100 and
 * loses points per problem, each loss capped so that no single problem can use up the whole score.
 */
#include "FolbyUI/Model/TidyScore.h"

#include "FolbyCore/ByteFormat.h"

#include <algorithm>
#include <cmath>

namespace folby {

int TidyScore::score(const Inputs &in)
{
    double score = 100;
    // An empty library skips this, which avoids dividing by zero. The cap of 35 is reached once a
    // tenth of the bytes is reclaimable.
    if (in.totalBytes >= 1)
        score -= std::min(double(in.reclaimableBytes) / double(in.totalBytes) * 350.0, 35.0);
    score -= std::min(double(in.sensitiveCount) * 3.0, 20.0);
    score -= std::min(double(in.renameSuggestionCount) * 1.5, 15.0);
    qint64 forgotten = 0;
    for (const CleanupCard &card : in.cleanupCards) {
        if (card.kind == CleanupKind::forgottenDownloads) {
            forgotten = card.count;
            break;
        }
    }
    score -= std::min(double(forgotten) * 0.5, 15.0);
    score -= std::min(double(in.exactGroupCount), 10.0);
    // Example: 20 of 1000 bytes reclaimable costs 7, two sensitive files 6 and three rename
    // suggestions 4.5, so 82.5 rounds to 83. With all five caps reached the score is still 5.
    return int(std::clamp(std::round(score), 0.0, 100.0)); // std::round: halves away from zero
}

QString TidyScore::advice(const Inputs &in)
{
    QStringList parts;
    if (in.reclaimableBytes >= 1)
        parts << QStringLiteral("free ") + ByteFormat::shortString(in.reclaimableBytes);
    if (in.sensitiveCount >= 1) {
        parts << QStringLiteral("review %1 sensitive %2")
                     .arg(in.sensitiveCount)
                     .arg(
                         in.sensitiveCount == 1 ? QStringLiteral("file") : QStringLiteral("files"));
    }
    // Every file with a suggested name counts, screenshots and downloaded PDFs alike:
    // the words say files.
    if (in.renameSuggestionCount >= 1) {
        parts << QStringLiteral("name %1 %2")
                     .arg(in.renameSuggestionCount)
                     .arg(in.renameSuggestionCount == 1 ? QStringLiteral("file")
                                                        : QStringLiteral("files"));
    }
    if (parts.isEmpty())
        return QStringLiteral("Everything's in order. Folby keeps watching.");
    // Commas join all parts but the last, which follows "and": "Review 1 sensitive file and name 2
    // files to reach 100%."
    QString text = parts.last();
    if (parts.size() > 1)
        text = parts.mid(0, parts.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ")
            + parts.last();
    // The first character, which may be a surrogate pair, raised; the rest unchanged.
    const qsizetype firstLength = text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1;
    text = text.left(firstLength).toUpper() + text.mid(firstLength);
    return text + QStringLiteral(" to reach 100%.");
}

} // namespace folby
