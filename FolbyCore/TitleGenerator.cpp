#include "FolbyCore/TitleGenerator.h"

#include "FolbyCore/PathText.h"
#include "FolbyCore/SensitiveDetector.h"
#include "FolbyCore/UnicodeText.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

using namespace Qt::StringLiterals;

namespace folby {

namespace {

constexpr auto kUnicode = QRegularExpression::UseUnicodePropertiesOption;

// Calls `visit` with each user-perceived character of the text, in order, until it
// answers false.
template <typename Visit> void forEachCharacter(const QString &text, Visit visit)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype previous = 0;
    while (true) {
        const qsizetype at = finder.toNextBoundary();
        if (at < 0)
            break;
        if (at > previous && !visit(QStringView(text).mid(previous, at - previous)))
            return;
        previous = at;
    }
}

// A finder reads its whole text when made: questions about the start of a long text
// are asked of a head of it, which is exact up to its last character (that one may
// continue beyond the head).
constexpr qsizetype headLength = 1024;

// Whether the text holds more than `count` characters; stops counting there.
bool hasMoreCharactersThan(const QString &text, qsizetype count)
{
    if (text.size() <= count)
        return false; // a character holds at least one UTF-16 unit
    if (count < headLength / 8 && text.size() > headLength) {
        qsizetype seen = 0;
        forEachCharacter(text.left(headLength), [&](QStringView) { return ++seen <= count + 1; });
        if (seen > count + 1)
            return true; // the first count + 1 characters end inside the head
    }
    qsizetype seen = 0;
    forEachCharacter(text, [&](QStringView) { return ++seen <= count; });
    return seen > count;
}

qsizetype characterCount(const QString &text)
{
    qsizetype count = 0;
    forEachCharacter(text, [&](QStringView) { return ++count, true; });
    return count;
}

// The properties of a character are those of its first code point.
QString firstCharacter(const QString &text)
{
    if (text.size() > headLength) {
        qsizetype seen = 0;
        QString first;
        forEachCharacter(text.left(headLength), [&](QStringView c) {
            if (seen++ == 0)
                first = c.toString();
            return seen < 2;
        });
        if (seen >= 2)
            return first;
    }
    QString first;
    forEachCharacter(text, [&](QStringView c) { return first = c.toString(), false; });
    return first;
}

// Words are the pieces between characters that are exactly one space: a space that
// carries a combining mark is a character of its own and part of a word.
bool isSpaceCharacter(QStringView c) { return c.size() == 1 && c.front() == u' '; }

// The first `limit` words of the text, in one pass that stops after them. A long text
// is read in growing heads until its words end inside one.
QStringList firstWords(const QString &text, qsizetype limit)
{
    QStringList result;
    if (limit <= 0)
        return result;
    for (qsizetype head = headLength;; head *= 4) {
        const bool whole = head >= text.size();
        const QString part = whole ? text : text.left(head);
        result.clear();
        qsizetype start = -1;
        qsizetype end = 0;
        qsizetype stoppedAt = -1; // the end of the space after the last word taken
        forEachCharacter(part, [&](QStringView c) {
            const qsizetype at = c.data() - part.constData();
            if (isSpaceCharacter(c)) {
                if (start >= 0) {
                    result << part.mid(start, at - start);
                    start = -1;
                }
                stoppedAt = at + c.size();
                return result.size() < limit;
            }
            if (start < 0)
                start = at;
            end = at + c.size();
            return true;
        });
        if (whole) {
            if (start >= 0 && result.size() < limit)
                result << part.mid(start, end - start);
            return result;
        }
        // Exact when the space that ended the last word is not the head's last character.
        if (result.size() == limit && stoppedAt < part.size())
            return result;
    }
}

// Whether the text holds the character `c` on its own (not carrying a combining mark),
// as text compares by characters.
bool containsCharacter(const QString &text, QChar c)
{
    qsizetype at = text.indexOf(c);
    if (at < 0)
        return false;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (; at >= 0; at = text.indexOf(c, at + 1)) {
        finder.setPosition(at);
        if (!finder.isAtBoundary())
            continue;
        finder.setPosition(at + 1);
        if (finder.isAtBoundary())
            return true;
    }
    return false;
}

// Whether the last character of the text is `c` on its own.
bool endsWithCharacter(const QString &text, QChar c)
{
    if (!text.endsWith(c))
        return false;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(text.size() - 1);
    return finder.isAtBoundary();
}

bool hasDecimalDigit(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            if (UnicodeText::isDecimalDigit(QChar::surrogateToUcs4(c, text.at(i + 1))))
                return true;
            ++i;
        } else if (UnicodeText::isDecimalDigit(c.unicode())) {
            return true;
        }
    }
    return false;
}

// A line fit to be a title, with what its score needs, measured once.
struct Candidate
{
    QString line; // trimmed, as read
    QString cleaned; // cleanLine(line)
    qsizetype wordCount = 0;
    bool colonOrFinalStop = false; // in the raw line
    bool digit = false; // in the raw line
    bool upperFirst = false; // of the cleaned text
};

// Line scores in tenths, so equal scores are exactly equal.
int scoreInTenths(
    qsizetype wordCount, bool colonOrFinalStop, bool digit, bool upperFirst, int index)
{
    int score = 100 - 8 * index;
    if (wordCount >= 2 && wordCount <= 5)
        score += 40;
    else if (wordCount == 1 || wordCount == 6 || wordCount == 7)
        score += 10;
    else
        score -= 30;
    if (colonOrFinalStop)
        score -= 40;
    if (digit)
        score -= 15;
    if (upperFirst)
        score += 10;
    return score;
}

int lineScore(const Candidate &candidate, int index)
{
    return scoreInTenths(candidate.wordCount, candidate.colonOrFinalStop, candidate.digit,
        candidate.upperFirst, index);
}

bool hasColonOrFinalStop(const QString &line)
{
    return containsCharacter(line, u':') || endsWithCharacter(line, u'.');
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
    const QString first = firstCharacter(text);
    if (first.isEmpty())
        return text;
    return first.toUpper() + text.mid(first.size());
}

bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case u'\n':
    case 0x0B:
    case u'\f':
    case u'\r':
    case 0x85:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

// The first `limit` lines of splitLines(text), without splitting the rest.
QStringList firstLines(const QString &text, qsizetype limit)
{
    QStringList lines;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && lines.size() < limit) {
        while (i < n && isLineBreak(text.at(i)))
            ++i;
        const qsizetype start = i;
        while (i < n && !isLineBreak(text.at(i)))
            ++i;
        if (i > start)
            lines << text.mid(start, i - start);
    }
    return lines;
}

// Where the first `limit` lines of the text end (as firstLines counts them).
qsizetype endOfLines(const QString &text, qsizetype limit)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    for (qsizetype lines = 0; i < n && lines < limit;) {
        while (i < n && isLineBreak(text.at(i)))
            ++i;
        const qsizetype start = i;
        while (i < n && !isLineBreak(text.at(i)))
            ++i;
        lines += i > start ? 1 : 0;
    }
    return i;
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

bool TitleGenerator::isGeneric(const QString &fileName)
{
    const QString name = UnicodeText::withoutLoneSurrogates(fileName);
    const QString base = PathText::deletingExtension(name);
    // Names compare by canonical equivalence and by whole characters: "imagé" (however
    // its accent is written) does not begin with "image".
    const QString lower = base.normalized(QString::NormalizationForm_C).toLower();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, lower);
    for (const QString &prefix : genericPrefixes()) {
        if (!lower.startsWith(prefix))
            continue;
        finder.setPosition(prefix.size());
        if (finder.isAtBoundary())
            return true;
    }

    qsizetype letters = 0;
    qsizetype numbers = 0;
    forEachCharacter(base, [&](QStringView c) {
        const char32_t cp = UnicodeText::firstCodePoint(c);
        letters += UnicodeText::isLetter(cp) ? 1 : 0;
        numbers += UnicodeText::isNumeric(cp) ? 1 : 0;
        return true;
    });
    if (numbers >= 4 && !base.contains(u' ') && letters <= 12)
        return true;

    static const QRegularExpression uuidStart(u"^[0-9a-f]{8}-[0-9a-f]{4}-"_s);
    return uuidStart.match(base).hasMatch();
}

QStringList TitleGenerator::splitLines(const QString &rawText)
{
    const QString text = UnicodeText::withoutLoneSurrogates(rawText);
    static const QRegularExpression breaks(u"[\\n\\x{0B}\\f\\r\\x{85}\\x{2028}\\x{2029}]"_s);
    return text.split(breaks, Qt::SkipEmptyParts);
}

std::optional<QString> TitleGenerator::cleanLine(const QString &rawLine)
{
    const QString line = UnicodeText::withoutLoneSurrogates(rawLine);
    static const QRegularExpression link(u"https?://\\S+"_s, kUnicode);
    static const QString separators = u"/\\:*?\"<>|#\u2022\u00B7\u2014\u2013_~=[]{}$%"_s;
    static const QString edgePunctuation = u".,;:-!'"_s;

    QString linkless = line;
    if (line.contains(u"http"_s))
        linkless.remove(link);
    // Separators become spaces and every run of white space one space, trimmed at both
    // ends: one pass, however long the line.
    QString text;
    text.reserve(linkless.size());
    bool pendingSpace = false;
    for (const QChar c : std::as_const(linkless)) {
        if (c.isSpace() || separators.contains(c)) {
            pendingSpace = !text.isEmpty();
            continue;
        }
        if (pendingSpace) {
            text += u' ';
            pendingSpace = false;
        }
        text += c;
    }
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && edgePunctuation.contains(text.at(begin)))
        ++begin;
    while (end > begin && edgePunctuation.contains(text.at(end - 1)))
        --end;
    text = text.mid(begin, end - begin);
    if (!hasMoreCharactersThan(text, 2))
        return std::nullopt;
    return text;
}

std::optional<QString> TitleGenerator::title(
    const QString &rawText, bool isScreenshot, int maxWords)
{
    // Only the first 16 lines count: the rest of a long text is never split, nor read
    // for secrets. A password, key or account number the detector finds in them never
    // goes into a name.
    const QString whole = UnicodeText::withoutLoneSurrogates(rawText);
    const QString text = SensitiveDetector::withoutSecrets(whole.left(endOfLines(whole, 16)));
    QList<Candidate> candidates;
    for (const QString &piece : firstLines(text, 16)) {
        const QString line = piece.trimmed();
        std::optional<QString> cleaned = cleanLine(line);
        if (!cleaned)
            continue;
        // One pass over the cleaned line's characters, words counted on the way.
        qsizetype characters = 0;
        qsizetype letters = 0;
        qsizetype wordCount = 0;
        bool inWord = false;
        bool upper = false;
        forEachCharacter(*cleaned, [&](QStringView c) {
            if (isSpaceCharacter(c)) {
                inWord = false;
            } else if (!inWord) {
                inWord = true;
                ++wordCount;
            }
            const char32_t cp = UnicodeText::firstCodePoint(c);
            if (characters == 0)
                upper = UnicodeText::isUpperCase(cp);
            ++characters;
            letters += UnicodeText::isLetter(cp) ? 1 : 0;
            return true;
        });
        if (letters < 3 || letters * 100 <= 55 * characters)
            continue;
        // Trimming edge punctuation may leave a space at either end ("- Edit" cleans to
        // " Edit"): a one-word line is compared by its word.
        if (wordCount == 1 && interfaceWords().contains(cleaned->trimmed().toLower()))
            continue;
        Candidate candidate;
        candidate.line = line;
        candidate.cleaned = std::move(*cleaned);
        candidate.wordCount = wordCount;
        candidate.colonOrFinalStop = hasColonOrFinalStop(line);
        candidate.digit = hasDecimalDigit(line);
        candidate.upperFirst = upper;
        candidates << std::move(candidate);
    }
    if (candidates.isEmpty())
        return std::nullopt;

    QString chosen;
    const Candidate &first = candidates.first();
    if (isScreenshot && candidates.size() >= 2) {
        // The first line of a screenshot is usually a window or menu bar: it only
        // lends its first word.
        const QString best = bestLine(candidates, 1);
        const QStringList leadWords = firstWords(first.cleaned, 1);
        const QString lead = leadWords.isEmpty() ? QString() : leadWords.first();
        if (characterCount(lead) >= 3 && !interfaceWords().contains(lead.toLower())
            && !best.contains(lead, Qt::CaseInsensitive))
            chosen = lead + u' ' + best;
        else
            chosen = best;
    } else {
        const qsizetype count = first.wordCount;
        if (count >= 2 && count <= 6 && !containsCharacter(first.line, u':'))
            chosen = first.cleaned;
        else
            chosen = bestLine(candidates, 0);
    }

    return firstWords(upperFirst(chosen), maxWords).join(u' ');
}

double TitleGenerator::lineScore(const QString &rawLine, const QString &cleaned, int index)
{
    const QString line = UnicodeText::withoutLoneSurrogates(rawLine);
    qsizetype wordCount = 0;
    bool inWord = false;
    bool upper = false;
    bool firstSeen = false;
    forEachCharacter(UnicodeText::withoutLoneSurrogates(cleaned), [&](QStringView c) {
        if (!firstSeen) {
            firstSeen = true;
            upper = UnicodeText::isUpperCase(UnicodeText::firstCodePoint(c));
        }
        if (isSpaceCharacter(c)) {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            ++wordCount;
        }
        return true;
    });
    return scoreInTenths(wordCount, hasColonOrFinalStop(line), hasDecimalDigit(line), upper, index)
        / 10.0;
}

std::optional<QString> TitleGenerator::monthYear(const QString &rawText)
{
    const QString text = UnicodeText::withoutLoneSurrogates(rawText);
    static const QRegularExpression pattern(
        u"\\b(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)[a-z]*\\.?\\s+(20\\d\\d)\\b"_s,
        kUnicode | QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QString month = match.captured(1);
    return month.left(1).toUpper() + month.mid(1).toLower() + u' ' + match.captured(2);
}

std::optional<QString> TitleGenerator::fileName(const QString &currentName, const QString &rawText,
    const QDateTime &date, bool isScreenshot, const QTimeZone &zone)
{
    const QString name = UnicodeText::withoutLoneSurrogates(currentName);
    const QString text = UnicodeText::withoutLoneSurrogates(rawText);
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
