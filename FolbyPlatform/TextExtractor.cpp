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
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    while (finder.toNextBoundary() != -1) {
        if (++seen == count)
            return text.left(finder.position());
    }
    return text;
}

namespace {

std::optional<QString> pdfText(const QString &path)
{
    const auto pdf = PdfDocument::open(path);
    if (!pdf || pdf->isLocked())
        return std::nullopt;
    QString text;
    const int pages = qMin(pdf->pageCount(), TextExtractor::pdfPages);
    for (int i = 0; i < pages; ++i) {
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
    if (isCloudOnly)
        return {};
    if (ext == QLatin1String("pdf") && size <= largestPdf) {
        if (auto text = pdfText(path))
            return *text;
    }
    if (textExtensions().contains(ext) && size <= largestTextFile) {
        ContentFile file(path);
        if (!file.isOpen())
            return {};
        const QByteArray bytes = file.readHead(textFileBytes);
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
