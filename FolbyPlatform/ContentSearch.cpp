#include "FolbyPlatform/ContentSearch.h"

#include "FolbyCore/FileKind.h"
#include "FolbyCore/Logging.h"
#include "FolbyCore/SearchTokens.h"
#include "FolbyPlatform/ContentFile.h"
#include "FolbyPlatform/PdfDocument.h"
#include "FolbyPlatform/RtfReader.h"
#include "FolbyPlatform/TextExtractor.h"
#include "FolbyPlatform/ThreadPools.h"

#include <QDeadlineTimer>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <optional>
#include <unistd.h>

namespace folby {

using namespace Qt::StringLiterals;

namespace {

enum class Format { none, plain, rtf, pdf, packaged };

const QSet<QString> &packagedExtensions()
{
    static const QSet<QString> set
        = { u"docx"_s, u"xlsx"_s, u"pptx"_s, u"odt"_s, u"ods"_s, u"odp"_s, u"epub"_s };
    return set;
}

const QSet<QString> &plainExtensions()
{
    static const QSet<QString> set = [] {
        QSet<QString> all = FileKind(FileKind::code).extensions();
        all.unite(FileKind(FileKind::text).extensions());
        all.unite(TextExtractor::textExtensions());
        all.insert(u"csv"_s);
        all.insert(u"tsv"_s);
        all.remove(u"rtf"_s);
        all.remove(u"rtfd"_s); // a folder
        return all;
    }();
    return set;
}

Format formatOf(const QString &ext)
{
    if (ext == u"pdf")
        return Format::pdf;
    if (ext == u"rtf")
        return Format::rtf;
    if (packagedExtensions().contains(ext))
        return Format::packaged;
    if (plainExtensions().contains(ext))
        return Format::plain;
    return Format::none;
}

// The members of a packaged document that hold its text.
bool holdsText(const QString &ext, QStringView member)
{
    if (ext == u"docx")
        return member == u"word/document.xml" || member.startsWith(u"word/footnotes")
            || member.startsWith(u"word/header") || member.startsWith(u"word/footer");
    if (ext == u"xlsx")
        return member == u"xl/sharedStrings.xml" || member.startsWith(u"xl/worksheets/sheet");
    if (ext == u"pptx")
        return member.startsWith(u"ppt/slides/slide") || member.startsWith(u"ppt/notesSlides/");
    if (ext == u"epub")
        return member.endsWith(u".xhtml") || member.endsWith(u".html") || member.endsWith(u".htm");
    return member == u"content.xml"; // OpenDocument
}

// Elements after which the text of one element does not run on into the next.
bool separates(QStringView name)
{
    static const QSet<QString> names = {
        u"p"_s,
        u"h"_s,
        u"h1"_s,
        u"h2"_s,
        u"h3"_s,
        u"h4"_s,
        u"h5"_s,
        u"h6"_s,
        u"si"_s,
        u"c"_s,
        u"v"_s,
        u"tc"_s,
        u"td"_s,
        u"th"_s,
        u"tr"_s,
        u"li"_s,
        u"div"_s,
        u"title"_s,
        u"tab"_s,
        u"br"_s,
        u"cr"_s,
        u"s"_s,
        u"table-cell"_s,
        u"line-break"_s,
        u"list-item"_s,
        u"note"_s,
        u"section"_s,
    };
    return names.contains(name.toString());
}

// The character data of an XML document, with a space wherever an element
// separates words; a malformed document gives what was read before the fault.
void appendXmlText(const QByteArray &xml, QString &out)
{
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::Characters:
            out += reader.text();
            break;
        case QXmlStreamReader::StartElement:
        case QXmlStreamReader::EndElement:
            if (separates(reader.name()))
                out += u' ';
            break;
        default:
            break;
        }
    }
    out += u'\n';
}

bool cancelled(const ContentSearch::Options &options)
{
    return options.cancelled && options.cancelled->load(std::memory_order_relaxed);
}

// Reading stops at whichever comes first: the search's deadline or the file's own.
struct Stop
{
    const ContentSearch::Options &options;
    QDeadlineTimer search;
    QDeadlineTimer file;

    bool now() const { return cancelled(options) || search.hasExpired() || file.hasExpired(); }
};

// Looks for every one of the folded words in a text handed over a piece at a time.
// Each piece is folded on its own (folding works character by character), beginning a
// little before the end of the last so that a word across the seam is still seen, and
// the search stops as soon as every word was seen or the stop comes.
class Matcher
{
public:
    explicit Matcher(const QStringList &wanted)
        : m_wanted(wanted)
        , m_seen(wanted.size(), false)
        , m_left(wanted.size())
    {
        qsizetype longest = 0;
        for (const QString &word : wanted)
            longest = std::max(longest, word.size());
        // Room for a word whose characters fold from longer runs (marks dropped,
        // ligatures).
        m_seam = 4 * longest + 64;
    }
    bool done() const { return m_left == 0; }
    qsizetype seam() const { return m_seam; }
    // Looks in a piece of the text, which holds the seam's characters before it.
    void look(const QString &text)
    {
        const QString haystack = ContentSearch::folded(text);
        for (qsizetype i = 0; i < m_wanted.size(); ++i) {
            if (!m_seen[i] && haystack.contains(m_wanted[i])) {
                m_seen[i] = true;
                --m_left;
            }
        }
    }

private:
    const QStringList &m_wanted;
    QList<bool> m_seen;
    qsizetype m_left;
    qsizetype m_seam = 0;
};

// Characters folded at a time, and bytes of a plain text read at a time.
constexpr qsizetype piece = qsizetype(1) << 20;

// Whether the text, folded, holds every one of the folded words: a text of tens of
// megabytes is neither folded whole into fresh copies nor read to the end for nothing.
bool holdsEvery(const QString &text, const QStringList &wanted, const Stop &stop)
{
    Matcher matcher(wanted);
    for (qsizetype at = 0; at < text.size() && !matcher.done(); at += piece) {
        if (stop.now())
            return false;
        const qsizetype from = std::max<qsizetype>(0, at - matcher.seam());
        matcher.look(QStringView(text).mid(from, at + piece - from).toString());
    }
    return matcher.done();
}

// The same for the first `maxBytes` of a plain text (as decodePlainText decodes it), read
// and decoded a piece at a time: what the search holds for a file is a few pieces, not
// the file's head and its text whole.
bool plainHoldsEvery(
    const ContentFile &content, qint64 maxBytes, const QStringList &wanted, const Stop &stop)
{
    const qint64 known = content.size();
    if (known >= 0)
        maxBytes = std::min(maxBytes, known + 1);
    Matcher matcher(wanted);
    QByteArray bytes(std::min<qint64>(piece, std::max<qint64>(maxBytes, 0)), Qt::Uninitialized);
    std::optional<QStringDecoder> decoder;
    QString carried; // the last characters of the text before, for the seam
    for (qint64 at = 0; at < maxBytes && !matcher.done();) {
        if (stop.now())
            return false;
        const ssize_t n = ::pread(
            content.fd(), bytes.data(), std::size_t(std::min<qint64>(piece, maxBytes - at)), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        QByteArrayView read(bytes.constData(), n);
        if (!decoder) {
            // The byte order mark of the file's start chooses the decoding.
            if (read.startsWith("\xFF\xFE") || read.startsWith("\xFE\xFF")) {
                decoder.emplace(read.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE
                                                            : QStringConverter::Utf16BE);
                read = read.sliced(2);
            } else {
                if (read.startsWith("\xEF\xBB\xBF"))
                    read = read.sliced(3);
                decoder.emplace(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
            }
        }
        at += n;
        const QString text = carried + decoder->decode(read);
        matcher.look(text);
        carried = text.right(matcher.seam());
    }
    return matcher.done();
}

QString packagedText(
    const ContentSearch::Candidate &file, const ContentSearch::Options &options, const Stop &stop)
{
    ContentFile content(file.path);
    if (!content.isOpen())
        return {};
    const int fd = ::dup(content.fd());
    if (fd < 0)
        return {};
    int error = 0;
    zip_t *archive = zip_fdopen(fd, ZIP_RDONLY, &error);
    if (!archive) {
        ::close(fd);
        return {};
    }
    QString text;
    qint64 budget = options.packagedBytes; // inflated bytes for the whole document
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count && budget > 0; ++i) {
        if (stop.now())
            break;
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, zip_uint64_t(i), 0, &stat) != 0
            || !(stat.valid & ZIP_STAT_NAME))
            continue;
        const QString member = QString::fromUtf8(stat.name);
        if (!holdsText(file.ext, member))
            continue;
        // The stated size of a member is not trusted: reads stop at the bound.
        const qint64 bound = std::min(options.entryBytes, budget);
        zip_file_t *entry = zip_fopen_index(archive, zip_uint64_t(i), 0);
        if (!entry)
            continue;
        QByteArray xml;
        char buffer[64 * 1024];
        while (xml.size() < bound) {
            const zip_int64_t n = zip_fread(
                entry, buffer, zip_uint64_t(std::min<qint64>(sizeof buffer, bound - xml.size())));
            if (n <= 0)
                break;
            xml.append(buffer, qsizetype(n));
        }
        zip_fclose(entry);
        budget -= xml.size();
        appendXmlText(xml, text);
    }
    zip_discard(archive); // also closes fd
    return text;
}

// Every page's text layer, page by page, until a bound or the deadline.
QString pdfText(
    const ContentSearch::Candidate &file, const ContentSearch::Options &options, const Stop &stop)
{
    const auto pdf = PdfDocument::open(file.path);
    if (!pdf || pdf->isLocked())
        return {};
    QString text;
    const int pages = std::min(pdf->pageCount(), std::max(options.pdfPages, 0));
    for (int i = 0; i < pages && !stop.now(); ++i) {
        text += pdf->pageText(i);
        text += u'\n';
    }
    return text;
}

QString readText(
    const ContentSearch::Candidate &file, const ContentSearch::Options &options, const Stop &stop)
{
    if (file.size > options.largestFile || stop.now())
        return {};
    switch (formatOf(file.ext)) {
    case Format::plain: {
        ContentFile content(file.path);
        if (!content.isOpen())
            return {};
        return ContentSearch::decodePlainText(content.readHead(options.textBytes));
    }
    case Format::rtf: {
        ContentFile content(file.path);
        if (!content.isOpen())
            return {};
        const QByteArray bytes = content.readHead(options.textBytes);
        if (auto plain = RtfReader::plainText(bytes))
            return *plain;
        return ContentSearch::decodePlainText(bytes);
    }
    case Format::pdf:
        return pdfText(file, options, stop);
    case Format::packaged:
        return packagedText(file, options, stop);
    case Format::none:
        break;
    }
    return {};
}

// Whether the file's text holds every one of the folded words; a plain text is read a
// piece at a time.
bool holds(const ContentSearch::Candidate &file, const ContentSearch::Options &options,
    const QStringList &wanted, const Stop &stop)
{
    if (formatOf(file.ext) == Format::plain) {
        if (file.size > options.largestFile || stop.now())
            return false;
        ContentFile content(file.path);
        return content.isOpen() && plainHoldsEvery(content, options.textBytes, wanted, stop);
    }
    return holdsEvery(readText(file, options, stop), wanted, stop);
}

bool below(const QString &path, const QStringList &scopes)
{
    for (const QString &scope : scopes) {
        if (scope.isEmpty())
            continue;
        if (scope.endsWith(u'/') ? path.startsWith(scope)
                                 : path.size() > scope.size() && path.startsWith(scope)
                    && path.at(scope.size()) == u'/')
            return true;
    }
    return false;
}

} // namespace

QStringList ContentSearch::words(const QStringList &needles)
{
    QStringList result;
    for (const QString &needle : needles) {
        for (const QString &token : SearchTokens::of(needle)) {
            if (SearchTokens::characterCount(token) > 2)
                result << token;
        }
    }
    return result;
}

const QSet<QString> &ContentSearch::readableExtensions()
{
    static const QSet<QString> set = [] {
        QSet<QString> all = plainExtensions();
        all.unite(packagedExtensions());
        all.insert(u"pdf"_s);
        all.insert(u"rtf"_s);
        return all;
    }();
    return set;
}

QString ContentSearch::folded(const QString &text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (qsizetype i = 0; i < decomposed.size(); ++i) {
        char32_t c = decomposed.at(i).unicode();
        qsizetype units = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < decomposed.size()
            && decomposed.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(decomposed.at(i), decomposed.at(i + 1));
            units = 2;
        }
        if (QChar::category(c) != QChar::Mark_NonSpacing)
            out += QStringView(decomposed).mid(i, units);
        i += units - 1;
    }
    return out.toCaseFolded();
}

QString ContentSearch::text(const Candidate &file, const Options &options)
{
    const Stop stop { options, QDeadlineTimer(QDeadlineTimer::Forever),
        QDeadlineTimer(std::max(options.fileMs, 0)) };
    return readText(file, options, stop);
}

QString ContentSearch::decodePlainText(const QByteArray &bytes)
{
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(
            bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        return decoder.decode(QByteArrayView(bytes).sliced(2));
    }
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(QByteArrayView(bytes).sliced(3));
    return QString::fromUtf8(bytes);
}

QStringList ContentSearch::search(const QStringList &needles, const QStringList &scopes, int limit,
    const QList<Candidate> &candidates)
{
    return search(needles, scopes, limit, candidates, Options());
}

QStringList ContentSearch::search(const QStringList &needles, const QStringList &scopes, int limit,
    const QList<Candidate> &candidates, const Options &options)
{
    QStringList wanted;
    for (const QString &word : words(needles)) {
        const QString f = folded(word);
        if (!wanted.contains(f))
            wanted << f;
    }
    if (wanted.isEmpty() || scopes.isEmpty() || limit < 1)
        return {};

    QList<qsizetype> queue;
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        const Candidate &c = candidates.at(i);
        if (c.size <= options.largestFile && formatOf(c.ext) != Format::none
            && below(c.path, scopes))
            queue << i;
    }
    if (queue.isEmpty())
        return {};

    const QDeadlineTimer deadline(std::max(options.budgetMs, 0));
    std::atomic<qsizetype> next { 0 };
    std::atomic<int> found { 0 };
    std::mutex mutex;
    QList<qsizetype> hits;

    auto work = [&] {
        try {
            for (;;) {
                if (cancelled(options) || deadline.hasExpired() || found.load() >= limit)
                    return;
                const qsizetype at = next.fetch_add(1);
                if (at >= queue.size())
                    return;
                const Candidate &file = candidates.at(queue.at(at));
                const Stop stop { options, deadline, QDeadlineTimer(std::max(options.fileMs, 0)) };
                if (holds(file, options, wanted, stop)) {
                    std::lock_guard lock(mutex);
                    hits << queue.at(at);
                    ++found;
                }
            }
        } catch (const std::exception &error) {
            // One unreadable file ends this worker's share, never the search.
            qCWarning(lcSearch, "content search: reading a file failed: %s", error.what());
        } catch (...) {
            qCWarning(lcSearch, "content search: reading a file failed");
        }
    };

    // Helpers read on the user-initiated pool beside the calling thread. Waiting for a
    // helper that has not started yet runs it here (it finds the queue empty), so a
    // busy pool, or a caller that is one of its threads, never waits on itself.
    const int threads = std::clamp(options.threads, 1, 16);
    QList<QFuture<void>> helpers;
    for (int i = 1; i < std::min<qsizetype>(threads, queue.size()); ++i)
        helpers.append(QtConcurrent::run(ThreadPools::userInitiated(), work));
    work();
    for (QFuture<void> &helper : helpers)
        helper.waitForFinished();

    if (cancelled(options))
        return {};
    std::sort(hits.begin(), hits.end());
    QStringList paths;
    for (qsizetype index : std::as_const(hits)) {
        if (paths.size() >= limit)
            break;
        paths << candidates.at(index).path;
    }
    return paths;
}

} // namespace folby
