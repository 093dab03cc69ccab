#pragma once

#include "FolbyPlatform/ReadBudget.h"

#include <QSet>
#include <QString>

#include <chrono>

namespace folby {

struct FileItem;

// Reads the text a file already carries: the text layer of a PDF's first pages, an RTF
// document's plain text, or the leading bytes of a plain-text file. Stateless, never
// fails (at worst it returns the empty text) and reads content without touching access
// times.
class TextExtractor
{
public:
    static constexpr qint64 largestPdf = 29'999'999;
    static constexpr int pdfPages = 6;
    static constexpr int pdfCharacters = 60'000; // user-perceived characters
    static constexpr qint64 largestTextFile = 1'999'999;
    static constexpr qint64 textFileBytes = 200'000;
    // The time one file may take; a PDF still being read then is given up. (The size
    // caps are the bounds above: larger files yield the empty text.)
    static constexpr std::chrono::milliseconds timeLimit { 20'000 };
    static ReadBudget budget() { return ReadBudget(largestPdf, timeLimit); }

    // The 23 lower-case extensions read as text.
    static const QSet<QString> &textExtensions();

    // ext is the file's lower-case extension, size its byte count as indexed. A
    // cloud-only file yields the empty text without being opened.
    static QString text(
        const QString &path, const QString &ext, qint64 size, bool isCloudOnly = false);

    // The same for an indexed file's record.
    static QString text(const FileItem &file);
    // The same within a budget: a file given up for the time limit yields the empty
    // text, and the budget says so.
    static QString text(const FileItem &file, ReadBudget &budget);

    // Up to the first `count` user-perceived characters of text.
    static QString leftGraphemes(const QString &text, int count);

private:
    static QString textWithin(
        const QString &path, const QString &ext, qint64 size, bool isCloudOnly, ReadBudget &budget);
};

} // namespace folby
