#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>

namespace folby {

// Finds files whose text holds every one of a query's words, ignoring case and
// accents, by reading the files themselves: plain text and code, PDF, RTF and the
// OpenDocument, Office and EPUB formats. Content is read without touching access
// times. Each file is bounded in size, the whole search by a time budget, and a
// search can be cancelled from another thread. Never throws; stateless, so any
// thread may search, and concurrent searches are independent.
class ContentSearch
{
public:
    // One file that may be read, as the index knows it.
    struct Candidate
    {
        QString path;
        QString ext; // lower-case, without the dot
        qint64 size = 0;
    };

    struct Options
    {
        int budgetMs = 2000; // the whole search
        qint64 largestFile = 64 * 1024 * 1024; // larger files are skipped unopened
        qint64 textBytes = 8 * 1024 * 1024; // read from a plain-text file
        qint64 entryBytes = 16 * 1024 * 1024; // inflated from one archive member
        int threads = 4;
        const std::atomic_bool *cancelled = nullptr;
    };

    // The words of the needles, in order, duplicates kept: each needle's tokens (the
    // search compiler's rule), keeping those of three or more characters.
    static QStringList words(const QStringList &needles);

    // The paths, at most `limit` of them and in candidate order, of the candidates
    // below one of the scopes whose text holds every word. Empty without words,
    // without scopes, for a limit below one, when cancelled before anything was found,
    // or when nothing matches.
    static QStringList search(const QStringList &needles, const QStringList &scopes, int limit,
        const QList<Candidate> &candidates);
    static QStringList search(const QStringList &needles, const QStringList &scopes, int limit,
        const QList<Candidate> &candidates, const Options &options);

    // The lower-case extensions whose files can be read.
    static const QSet<QString> &readableExtensions();
    // The searchable text of a file (empty when it cannot be read).
    static QString text(const Candidate &file, const Options &options);
    // The text in compatibility-decomposed, case-folded form without combining marks.
    static QString folded(const QString &text);
};

} // namespace folby
