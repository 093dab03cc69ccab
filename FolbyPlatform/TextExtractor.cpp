/*
 * Turns a file into plain text, choosing the reader by its extension. The public overloads all end
 * in textWithin(), which tries PDF first and then the plain-text formats, and gives an empty
 * string when neither applies. A ReadBudget is passed down to the PDF branch and can cut it short;
 * the text branch is bounded by byte counts instead.
 */
#include "FolbyPlatform/TextExtractor.h"

#include "FolbyCore/FileItem.h"
#include "FolbyPlatform/ContentFile.h"
#include "FolbyPlatform/PdfDocument.h"
#include "FolbyPlatform/RtfReader.h"

#include <QFile>
#include <QTextBoundaryFinder>

namespace folby {

const QSet<QString> &TextExtractor::textExtensions()
{
    // Built once, on first use. Lookups are case-sensitive and the entries have no dot, so "TXT"
    // or ".txt" would not match.
    static const QSet<QString> extensions = [] {
        QSet<QString> set;
        for (const char *ext : { "txt", "md", "csv", "tsv", "json", "env", "ini", "conf", "cfg",
                 "yaml", "yml", "toml", "log", "pem", "key", "asc", "rtf", "xml", "html", "sh",
                 "zsh", "properties", "plist" })
            set.insert(QString::fromLatin1(ext));
        return set;
    }();
    return extensions;
}

QString TextExtractor::leftGraphemes(const QString &text, int count)
{
    if (text.size() <= count)
        return text; // a grapheme holds at least one UTF-16 unit
    // Cutting by UTF-16 units could split a character. With count 2, "e" + combining accent + "ab"
    // has boundaries at 2, 3 and 4, so the first three units are kept.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    while (finder.toNextBoundary() != -1) {
        if (++seen == count)
            return text.left(finder.position());
    }
    return text;
}

namespace {

std::optional<QString> pdfText(const QString &path, ReadBudget &budget)
{
    const auto pdf = PdfDocument::open(path, &budget);
    if (!pdf || pdf->isLocked())
        return std::nullopt;
    QString text;
    const int pages = qMin(pdf->pageCount(), TextExtractor::pdfPages);
    for (int i = 0; i < pages; ++i) {
        // Running out drops the pages already gathered: the result is empty, not partial.
        if (budget.expired())
            return QString();
        text += pdf->pageText(i);
        text += u'\n';
    }
    return TextExtractor::leftGraphemes(text, TextExtractor::pdfCharacters);
}

} // namespace

QString TextExtractor::text(const FileItem &file)
{
    return text(file.path, file.ext, file.size, file.isCloudOnly);
}

QString TextExtractor::text(const QString &path, const QString &ext, qint64 size, bool isCloudOnly)
{
    ReadBudget limits = budget();
    return textWithin(path, ext, size, isCloudOnly, limits);
}

QString TextExtractor::text(const FileItem &file, ReadBudget &budget)
{
    return textWithin(file.path, file.ext, file.size, file.isCloudOnly, budget);
}

QString TextExtractor::textWithin(
    const QString &path, const QString &ext, qint64 size, bool isCloudOnly, ReadBudget &budget)
{
    if (isCloudOnly)
        return {};
    if (ext == QLatin1String("pdf") && size <= largestPdf) {
        // Only nullopt (not opened, or locked) goes on; an empty string is returned as the answer.
        if (auto text = pdfText(path, budget))
            return *text;
        if (budget.passedOver())
            return {};
    }
    if (textExtensions().contains(ext) && size <= largestTextFile) {
        ContentFile file(path);
        if (!file.isOpen())
            return {};
        const QByteArray bytes = file.readHead(textFileBytes);
        // RTF that can't be parsed falls through and is returned as raw text, markup included.
        if (ext == QLatin1String("rtf")) {
            if (auto plain = RtfReader::plainText(bytes))
                return *plain;
        }
        // Invalid and cut-off sequences become U+FFFD.
        return QString::fromUtf8(bytes);
    }
    return {};
}

} // namespace folby
