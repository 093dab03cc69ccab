#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>

namespace folby {

// Finds files whose text holds every one of a query's words, ignoring case and
// accents, by reading the files themselves: plain text and code (UTF-8, or UTF-16 with
// a byte-order mark), PDF, RTF and the OpenDocument, Office and EPUB formats. Content
// is read without touching access times.
//
// Each document is read whole, within the per-file bounds below (generous enough for
// ordinary documents: a 300-page PDF, a 10 MB text file); what lies beyond a bound is
// not searched. The whole search has a time budget that also applies inside a long
// document (a PDF is read page by page and the budget checked between pages), so a
// search returns within its budget plus the reading of one page or member. A search
// can be cancelled from another thread. Never throws; stateless, so any thread may
// search, and concurrent searches are independent.
class ContentSearch
{
public:
    // Files larger than this are skipped unopened.
    static constexpr qint64 largestFileBytes = qint64(512) * 1024 * 1024;
    // Bytes read from a plain-text or RTF file.
    static constexpr qint64 textBytesPerFile = qint64(32) * 1024 * 1024;
    // Bytes inflated from one member of a packaged document, and from all its members.
    static constexpr qint64 memberBytesPerFile = qint64(32) * 1024 * 1024;
    static constexpr qint64 packagedBytesPerFile = qint64(128) * 1024 * 1024;
    // Pages read from a PDF.
    static constexpr int pdfPagesPerFile = 2000;
    // Time spent reading one file, and the whole search.
    static constexpr int millisecondsPerFile = 10'000;
    static constexpr int searchMilliseconds = 10'000;

    // One file that may be read, as the index knows it.
    struct Candidate
    {
        QString path;
        QString ext; // lower-case, without the dot
        qint64 size = 0;
    };

    // The bounds of one search; the defaults are the constants above.
    struct Options
    {
        int budgetMs = searchMilliseconds; // the whole search
        qint64 largestFile = largestFileBytes;
        qint64 textBytes = textBytesPerFile;
        qint64 entryBytes = memberBytesPerFile;
        qint64 packagedBytes = packagedBytesPerFile;
        int pdfPages = pdfPagesPerFile;
        int fileMs = millisecondsPerFile;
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
    // The searchable text of a file within the options' per-file bounds (empty when it
    // cannot be read).
    static QString text(const Candidate &file, const Options &options);
    // Plain-text bytes as text: UTF-16 (either byte order) or UTF-8 after a byte-order
    // mark, UTF-8 otherwise; invalid sequences become U+FFFD.
    static QString decodePlainText(const QByteArray &bytes);
    // The text in compatibility-decomposed, case-folded form without combining marks.
    static QString folded(const QString &text);
};

} // namespace folby
