#include "FolbyCore/TitleGenerator.h"

#include "FolbyCore/PathText.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

using namespace Qt::StringLiterals;

namespace folby {

namespace {

constexpr auto kUnicode = QRegularExpression::UseUnicodePropertiesOption;

QList<QStringView> graphemes(const QString &text)
{
    QList<QStringView> out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype previous = 0;
    while (true) {
        const qsizetype at = finder.toNextBoundary();
        if (at < 0)
            break;
        if (at > previous)
            out << QStringView(text).mid(previous, at - previous);
        previous = at;
    }
    return out;
}

qsizetype characterCount(const QString &text) { return graphemes(text).size(); }

// The first code point of a character decides its properties.
char32_t firstCodePoint(QStringView character)
{
    if (character.size() > 1 && character.at(0).isHighSurrogate()
        && character.at(1).isLowSurrogate())
        return QChar::surrogateToUcs4(character.at(0), character.at(1));
    return character.at(0).unicode();
}

qsizetype letterCount(const QString &text)
{
    qsizetype letters = 0;
    for (QStringView c : graphemes(text))
        letters += QChar::isLetter(firstCodePoint(c)) ? 1 : 0;
    return letters;
}

QStringList words(const QString &text) { return text.split(u' ', Qt::SkipEmptyParts); }

struct Candidate
{
    QString line; // trimmed, as read
    QString cleaned; // cleanLine(line)
};

// Line scores in tenths, so equal scores are exactly equal.
int lineScore(const Candidate &candidate, int index)
{
    static const QRegularExpression digit(u"\\d"_s, kUnicode);
    int score = 100 - 8 * index;
    const qsizetype count = words(candidate.cleaned).size();
    if (count >= 2 && count <= 5)
        score += 40;
    else if (count == 1 || count == 6 || count == 7)
        score += 10;
    else
        score -= 30;
    if (candidate.line.contains(u':') || candidate.line.endsWith(u'.'))
        score -= 40;
    if (digit.match(candidate.line).hasMatch())
        score -= 15;
    const QList<QStringView> characters = graphemes(candidate.cleaned);
    if (!characters.isEmpty() && QChar::isUpper(firstCodePoint(characters.first())))
        score += 10;
    return score;
}

// The cleaned text of the best-scoring candidate from index `from` on; the earlier
// candidate wins a tie.
QString bestLine(const QList<Candidate> &candidates, int from)
{
    int best = -1;
    int bestScore = 0;
    for (int i = from; i < candidates.size(); ++i) {
        const int score = lineScore(candidates.at(i), i);
        if (best < 0 || score > bestScore) {
            best = i;
            bestScore = score;
        }
    }
    return best < 0 ? QString() : candidates.at(best).cleaned;
}

QString upperFirst(const QString &text)
{
    const QList<QStringView> characters = graphemes(text);
    if (characters.isEmpty())
        return text;
    const QStringView first = characters.first();
    return first.toString().toUpper() + text.mid(first.size());
}

} // namespace

const QStringList &TitleGenerator::genericPrefixes()
{
    static const QStringList prefixes = {
        u"screenshot"_s,
        u"screen shot"_s,
        u"cleanshot"_s,
        u"capture d"_s,
        u"bildschirmfoto"_s,
        u"img-"_s,
        u"img_"_s,
        u"image"_s,
        u"scan"_s,
        u"document"_s,
        u"download"_s,
        u"file"_s,
        u"untitled"_s,
        u"whatsapp image"_s,
        u"photo-"_s,
        u"pxl_"_s,
    };
    return prefixes;
}

const QSet<QString> &TitleGenerator::interfaceWords()
{
    static const QSet<QString> set = {
        u"file"_s,
        u"edit"_s,
        u"view"_s,
        u"window"_s,
        u"help"_s,
        u"search"_s,
        u"settings"_s,
        u"home"_s,
        u"back"_s,
        u"close"_s,
        u"cancel"_s,
        u"ok"_s,
        u"done"_s,
        u"share"_s,
        u"save"_s,
        u"open"_s,
        u"new"_s,
        u"more"_s,
        u"menu"_s,
        u"today"_s,
        u"yesterday"_s,
        u"photos"_s,
        u"messages"_s,
        u"terminal"_s,
        u"calendar"_s,
        u"untitled"_s,
        u"inbox"_s,
        u"sent"_s,
        u"drafts"_s,
    };
    return set;
}

bool TitleGenerator::isGeneric(const QString &name)
{
    const QString base = PathText::deletingExtension(name);
    const QString lower = base.toLower();
    for (const QString &prefix : genericPrefixes()) {
        if (lower.startsWith(prefix))
            return true;
    }

    qsizetype letters = 0;
    qsizetype numbers = 0;
    for (QStringView c : graphemes(base)) {
        const char32_t cp = firstCodePoint(c);
        letters += QChar::isLetter(cp) ? 1 : 0;
        numbers += QChar::isNumber(cp) ? 1 : 0;
    }
    if (numbers >= 4 && !base.contains(u' ') && letters <= 12)
        return true;

    static const QRegularExpression uuidStart(u"^[0-9a-f]{8}-[0-9a-f]{4}-"_s);
    return uuidStart.match(base).hasMatch();
}

QStringList TitleGenerator::splitLines(const QString &text)
{
    static const QRegularExpression breaks(u"[\\n\\x{0B}\\f\\r\\x{85}\\x{2028}\\x{2029}]"_s);
    return text.split(breaks, Qt::SkipEmptyParts);
}

std::optional<QString> TitleGenerator::cleanLine(const QString &line)
{
    static const QRegularExpression link(u"https?://\\S+"_s, kUnicode);
    static const QRegularExpression separators(
        u"[/\\\\:*?\"<>|#\\x{2022}\\x{B7}\\x{2014}\\x{2013}_~=\\[\\]{}$%]"_s);
    static const QRegularExpression spaces(u"\\s+"_s, kUnicode);
    static const QString edgePunctuation = u".,;:-!'"_s;

    QString text = line;
    text.remove(link);
    text.replace(separators, u" "_s);
    text.replace(spaces, u" "_s);
    text = text.trimmed();
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && edgePunctuation.contains(text.at(begin)))
        ++begin;
    while (end > begin && edgePunctuation.contains(text.at(end - 1)))
        --end;
    text = text.mid(begin, end - begin);
    if (characterCount(text) <= 2)
        return std::nullopt;
    return text;
}

std::optional<QString> TitleGenerator::title(const QString &text, bool isScreenshot, int maxWords)
{
    QList<Candidate> candidates;
    const QStringList lines = splitLines(text);
    for (qsizetype i = 0; i < lines.size() && i < 16; ++i) {
        const QString line = lines.at(i).trimmed();
        const std::optional<QString> cleaned = cleanLine(line);
        if (!cleaned)
            continue;
        const qsizetype letters = letterCount(*cleaned);
        if (letters < 3 || letters * 100 <= 55 * characterCount(*cleaned))
            continue;
        const QStringList lineWords = words(*cleaned);
        if (lineWords.size() == 1 && interfaceWords().contains(lineWords.first().toLower()))
            continue;
        candidates << Candidate { line, *cleaned };
    }
    if (candidates.isEmpty())
        return std::nullopt;

    QString chosen;
    const Candidate &first = candidates.first();
    if (isScreenshot && candidates.size() >= 2) {
        // The first line of a screenshot is usually a window or menu bar: it only
        // lends its first word.
        const QString best = bestLine(candidates, 1);
        const QStringList firstWords = words(first.cleaned);
        const QString lead = firstWords.isEmpty() ? QString() : firstWords.first();
        if (characterCount(lead) >= 3 && !interfaceWords().contains(lead.toLower())
            && !best.contains(lead, Qt::CaseInsensitive))
            chosen = lead + u' ' + best;
        else
            chosen = best;
    } else {
        const qsizetype count = words(first.cleaned).size();
        if (count >= 2 && count <= 6 && !first.line.contains(u':'))
            chosen = first.cleaned;
        else
            chosen = bestLine(candidates, 0);
    }

    const QStringList titleWords = words(upperFirst(chosen));
    return titleWords.mid(0, qMax(0, maxWords)).join(u' ');
}

std::optional<QString> TitleGenerator::monthYear(const QString &text)
{
    static const QRegularExpression pattern(
        u"\\b(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)[a-z]*\\.?\\s+(20\\d\\d)\\b"_s,
        kUnicode | QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QString month = match.captured(1);
    return month.left(1).toUpper() + month.mid(1).toLower() + u' ' + match.captured(2);
}

std::optional<QString> TitleGenerator::fileName(const QString &name, const QString &text,
    const QDateTime &date, bool isScreenshot, const QTimeZone &zone)
{
    const std::optional<QString> titleText = title(text, isScreenshot, 6);
    if (!titleText)
        return std::nullopt;

    // English month abbreviations and Gregorian dates whatever the user's locale.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QDateTime local = date.toTimeZone(zone);
    QString datePart;
    if (isScreenshot)
        datePart = english.toString(local, u"yyyy-MM-dd"_s);
    else
        datePart = monthYear(text).value_or(english.toString(local, u"MMM yyyy"_s));

    QString base = *titleText;
    if (!base.contains(datePart, Qt::CaseInsensitive))
        base += u' ' + datePart;
    const QString extension = PathText::extension(name);
    return extension.isEmpty() ? base : base + u'.' + extension;
}

} // namespace folby
