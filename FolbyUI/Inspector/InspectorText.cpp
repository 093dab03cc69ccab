/*
 * Works out word count, length and detected chips for a file's text, and remembers recent results.
 * analysis() first looks in the memo, then computes short texts on the spot and sends longer ones
 * to a thread pool. The memo has no lock, so it is touched only from the GUI thread, and the pool
 * task runs nothing but analyse().
 */
#include "FolbyUI/Inspector/InspectorText.h"

#include "FolbyPlatform/ThreadPools.h"
#include "FolbyUI/Kit/FutureResult.h"

#include <QCache>
#include <QPromise>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QtConcurrent>

#include <memory>

namespace folby {

namespace {

struct MemoEntry
{
    size_t textHash = 0;
    qsizetype textSize = 0;
    InspectorText::Analysis analysis;
};

// The last analyses, by file id. GUI thread only.
QCache<qint64, MemoEntry> &memo()
{
    // Entries have the default cost of 1, so 64 are kept and the least recently used goes first.
    static QCache<qint64, MemoEntry> cache(64);
    return cache;
}

} // namespace

qint64 InspectorText::wordCount(const QString &text)
{
    qint64 words = 0;
    bool inWord = false;
    for (const QChar c : text) {
        const bool space = c.isSpace();
        if (!space && !inWord)
            ++words;
        // A word is counted at its first character, so runs of spaces add nothing: " a  b " gives
        // 2.
        inWord = !space;
    }
    return words;
}

QString InspectorText::wordCountPhrase(qint64 words, const QLocale &locale)
{
    return locale.toString(words) + QStringLiteral(" words");
}

bool InspectorText::isLong(const QString &text)
{
    static const QRegularExpression breaks(QStringLiteral("\r\n|[\n\v\f\r\u0085\u2028\u2029]"));
    // Blank lines are skipped: "a\n\nb" counts as 2 lines.
    if (text.split(breaks, Qt::SkipEmptyParts).size() > shortLines)
        return true;
    if (text.size() <= shortCharacters)
        return false; // never more characters than code units
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int characters = 0;
    while (finder.toNextBoundary() != -1) {
        // Counts characters as a reader sees them, so a letter with a combining accent is one, and
        // stops as soon as the limit is passed.
        if (++characters > shortCharacters)
            return true;
    }
    return false;
}

InspectorText::Analysis InspectorText::analyse(const QString &text)
{
    return Analysis { wordCount(text), isLong(text), DetectedChips::detect(text) };
}

std::optional<InspectorText::Analysis> InspectorText::remembered(qint64 fileID, const QString &text)
{
    const MemoEntry *entry = memo().object(fileID);
    // The id alone is not enough, since a file's text can change. The cheap size check comes
    // before hashing the whole text.
    if (!entry || entry->textSize != text.size() || entry->textHash != qHash(text))
        return std::nullopt;
    return entry->analysis;
}

QFuture<InspectorText::Analysis> InspectorText::analysis(qint64 fileID, const QString &text)
{
    if (const std::optional<Analysis> known = remembered(fileID, text))
        return QtFuture::makeReadyFuture(*known);
    if (text.size() <= inlineLength) {
        const Analysis result = analyse(text);
        // The cache owns the new entry and deletes any earlier one for this id.
        memo().insert(fileID, new MemoEntry { qHash(text), text.size(), result });
        return QtFuture::makeReadyFuture(result);
    }
    // The result is remembered on the GUI thread, where the memo lives, before the
    // caller hears of it.
    auto promise = std::make_shared<QPromise<Analysis>>();
    promise->start();
    whenFinished(QCoreApplication::instance(),
        QtConcurrent::run(ThreadPools::userInitiated(), [text] { return analyse(text); }),
        [promise, fileID, text](const QFuture<Analysis> &done) {
            // A cancelled or failed run adds no result, yet the promise still finishes, so callers
            // must check for a result before reading it.
            if (!done.isCanceled() && done.resultCount() > 0) {
                memo().insert(fileID, new MemoEntry { qHash(text), text.size(), done.result() });
                promise->addResult(done.result());
            }
            promise->finish();
        });
    return promise->future();
}

void InspectorText::forget() { memo().clear(); }

} // namespace folby
