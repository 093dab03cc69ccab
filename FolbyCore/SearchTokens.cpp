#include "FolbyCore/SearchTokens.h"

#include <QTextBoundaryFinder>

namespace folby::SearchTokens {

namespace {

bool isWordCharacter(char32_t c)
{
    return c == U'-' || c == U'_' || QChar::isLetter(c) || QChar::isNumber(c);
}

char32_t firstCodePoint(QStringView cluster)
{
    if (cluster.size() >= 2 && cluster[0].isHighSurrogate() && cluster[1].isLowSurrogate())
        return QChar::surrogateToUcs4(cluster[0], cluster[1]);
    return cluster.isEmpty() ? 0 : cluster[0].unicode();
}

} // namespace

QStringList of(const QString &text)
{
    const QString lower = text.toLower();
    QStringList result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, lower);
    qsizetype start = 0;
    qsizetype runStart = -1;
    auto endRun = [&](qsizetype end) {
        if (runStart >= 0 && end > runStart)
            result << lower.mid(runStart, end - runStart);
        runStart = -1;
    };
    // A character is a grapheme cluster, classified by its first code point, so a
    // letter keeps its combining accents.
    for (qsizetype next = finder.toNextBoundary(); next != -1; next = finder.toNextBoundary()) {
        if (next <= start)
            continue;
        if (isWordCharacter(firstCodePoint(QStringView(lower).mid(start, next - start)))) {
            if (runStart < 0)
                runStart = start;
        } else {
            endRun(start);
        }
        start = next;
    }
    endRun(start);
    return result;
}

qsizetype characterCount(const QString &text)
{
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    for (qsizetype next = finder.toNextBoundary(); next != -1; next = finder.toNextBoundary()) {
        if (next > 0)
            ++count;
    }
    return count;
}

} // namespace folby::SearchTokens
