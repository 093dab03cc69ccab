/*
 * Scans text for links, mail addresses, phone numbers and tracking numbers and returns them as
 * short values for display. detect() runs the address and link search first, then the phone
 * search, which skips spans already taken, and sorts both by position. Tracking numbers are
 * appended without a span, and a final loop drops repeats and stops at the limit. title() and
 * url() later work from a value alone, so they parse it again rather than rely on how it was
 * found.
 */
#include "FolbyUI/Rules/DetectedChips.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSet>

#include <phonenumbers/phonenumbermatch.h>
#include <phonenumbers/phonenumbermatcher.h>
#include <phonenumbers/phonenumberutil.h>

#include <algorithm>

namespace folby {

namespace {

using Kind = DetectedChips::Kind;

// A chip with its place in the scanned text, as a half-open range of UTF-16 units: end is one past
// the last character. The range serves the overlap tests and the sort, and is dropped afterwards.
struct Found
{
    qsizetype start;
    qsizetype end;
    DetectedChips chip;
};

// Makes \b, \s and \w follow Unicode, so an accented letter counts as part of a word.
constexpr auto kUnicode = QRegularExpression::UseUnicodePropertiesOption;

const QRegularExpression &emailPattern()
{
    static const QRegularExpression re(QStringLiteral(
        "(?<![A-Za-z0-9._%+-])[A-Za-z0-9._+-]+@[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?"
        "(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?)*\\.[A-Za-z]{2,24}(?![A-Za-z0-9-])"));
    return re;
}

const QRegularExpression &bareAddressPattern()
{
    // The same address shape as above, but tied to both ends of the string. Unlike "$", "\z" does
    // not let a trailing newline through.
    static const QRegularExpression re(
        QStringLiteral("\\A[A-Za-z0-9._+-]+@[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?"
                       "(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?)*\\.[A-Za-z]{2,24}\\z"));
    return re;
}

// Any address with a scheme and "//": web links are kept, other schemes only mark
// their span so no host inside them is taken for a link of its own.
const QRegularExpression &schemeURLPattern()
{
    static const QRegularExpression re(
        QStringLiteral("\\b([A-Za-z][A-Za-z0-9+.-]*)://[^\\s<>\"'`{}|\\\\^\\[\\]]+"), kUnicode);
    return re;
}

// Scheme-less hosts: "www." plus a name, or a name ending in a well-known top-level
// domain, with an optional path after it.
const QRegularExpression &bareHostPattern()
{
    // The lookahead after the domain makes the whole last label count: "example.community" is not
    // cut down to "example.com". The lookbehind rules out a host that directly follows "@", "/" or
    // a dot.
    static const QRegularExpression re(QStringLiteral(
        "(?<![A-Za-z0-9@._/-])(?:www\\.[A-Za-z0-9-]+(?:\\.[A-Za-z0-9-]+)+|"
        "[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?)*"
        "\\.(?i:com|org|net|edu|gov|io|co|uk|de|fr|nl|eu|app|dev|me|info|biz|ai|ly|us|ca))"
        "(?![A-Za-z0-9-])(?:/[^\\s<>\"'`{}|\\\\^\\[\\]]*)?"));
    return re;
}

const QRegularExpression &leadingSchemePattern()
{
    // The "://" is required, so a host with a port, such as "example.com:80", is not read as
    // having a scheme.
    static const QRegularExpression re(QStringLiteral("\\A([A-Za-z][A-Za-z0-9+.-]*)://"));
    return re;
}

// Sentence-ending punctuation is trimmed from a link's end; a closing bracket stays
// only when the link holds its opening one.
qsizetype trimmedEnd(const QString &text, qsizetype start, qsizetype end)
{
    while (end > start) {
        const QChar c = text.at(end - 1);
        if (QStringLiteral(".,;:!?'\"").contains(c)) {
            --end;
            continue;
        }
        if (c == u')') {
            const QStringView span = QStringView(text).mid(start, end - start);
            if (span.count(u'(') < span.count(u')')) {
                --end;
                continue;
            }
        }
        break;
    }
    return end;
}

bool overlaps(const QList<Found> &taken, qsizetype start, qsizetype end)
{
    // Ranges that only touch do not overlap: one ending at 5 and one starting at 5 can both stand.
    for (const Found &f : taken)
        if (start < f.end && f.start < end)
            return true;
    return false;
}

void findAddressesAndLinks(const QString &text, QList<Found> &out)
{
    QList<Found> spans; // every span already claimed, web or not

    for (auto it = schemeURLPattern().globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const qsizetype start = m.capturedStart();
        const qsizetype end = trimmedEnd(text, start, m.capturedEnd());
        const Found span { start, end, { Kind::link, text.mid(start, end - start) } };
        spans << span;
        if (DetectedChips::isWebScheme(m.captured(1)))
            out << span;
    }
    for (auto it = emailPattern().globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (overlaps(spans, m.capturedStart(), m.capturedEnd()))
            continue;
        const Found found { m.capturedStart(), m.capturedEnd(), { Kind::email, m.captured() } };
        spans << found;
        out << found;
    }
    for (auto it = bareHostPattern().globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const qsizetype start = m.capturedStart();
        const qsizetype end = trimmedEnd(text, start, m.capturedEnd());
        if (overlaps(spans, start, end))
            continue;
        const Found found { start, end, { Kind::link, text.mid(start, end - start) } };
        spans << found;
        out << found;
    }
}

void findPhones(const QString &text, const QString &region, QList<Found> &out)
{
    using namespace i18n::phonenumbers;
    // A copy taken before phones are added, so each number is compared with addresses and links
    // only.
    const QList<Found> claimed = out;
    const QByteArray utf8 = text.toUtf8();
    PhoneNumberMatcher matcher(*PhoneNumberUtil::GetInstance(),
        std::string(utf8.constData(), size_t(utf8.size())), region.toStdString(),
        PhoneNumberMatcher::POSSIBLE, 65535);
    // Matches come in text order: their byte offsets are turned into text offsets by
    // counting only the stretch since the previous one.
    int bytesSeen = 0;
    qsizetype charsSeen = 0;
    int taken = 0;
    while (matcher.HasNext() && taken < 256) {
        PhoneNumberMatch match;
        if (!matcher.Next(&match))
            break;
        // Counted before the filters below, so rejected matches also use up the limit of 256.
        ++taken;
        const int startByte = match.start();
        if (startByte < bytesSeen || startByte > utf8.size())
            continue; // offset outside the UTF-16 text: skip
        // Both counters move before any later filter can skip the match, which keeps them in step
        // for the next one. If "é " precedes a number, the start byte is 3 but the text offset is
        // 2.
        charsSeen += QString::fromUtf8(utf8.constData() + bytesSeen, startByte - bytesSeen).size();
        bytesSeen = startByte;
        const QString raw = QString::fromStdString(match.raw_string());
        const qsizetype digits
            = std::count_if(raw.cbegin(), raw.cend(), [](QChar c) { return c.isNumber(); });
        // Only digits count, not separators: "555-1234" has 7 and is dropped, "555-123-4567" has
        // 10 and goes on.
        if (digits < 8)
            continue;
        const qsizetype start = charsSeen, end = charsSeen + raw.size();
        if (overlaps(claimed, start, end))
            continue;
        // A digit run glued to letters (a serial, a tracking code) is not a phone number.
        const auto wordChar = [](QChar c) { return c.isLetterOrNumber(); };
        if ((start > 0 && wordChar(text.at(start - 1)))
            || (end < text.size() && wordChar(text.at(end))))
            continue;
        out << Found { start, end, { Kind::phone, raw } };
    }
}

void findTracking(const QString &text, QList<DetectedChips> &out)
{
    // Matches "1Z" and exactly 16 more capitals or digits; the word boundaries reject a longer
    // run.
    static const QRegularExpression ups(QStringLiteral("\\b1Z[0-9A-Z]{16}\\b"), kUnicode);
    // Only the number is captured: "Tracking no: AB12345678" yields "AB12345678". A number that
    // the first pattern also finds is added twice here and reduced to one in detect().
    static const QRegularExpression labelled(
        QStringLiteral("(?i)(?:tracking|awb|consignment)\\s*(?:no\\.?|number|#|id)?\\s*[:\\-]?\\s*("
                       "[A-Z0-9]{8,22})"),
        kUnicode);
    static const QRegularExpression digit(QStringLiteral("[0-9]"));
    for (auto it = ups.globalMatch(text); it.hasNext();)
        out << DetectedChips { Kind::tracking, it.next().captured() };
    // A number after its label always holds a digit: "Tracking information" is words.
    for (auto it = labelled.globalMatch(text); it.hasNext();) {
        const QString number = it.next().captured(1);
        if (number.contains(digit))
            out << DetectedChips { Kind::tracking, number };
    }
}

} // namespace

QString DetectedChips::defaultRegion()
{
    const QLocale locale;
    if (locale.territory() == QLocale::AnyTerritory)
        return QStringLiteral("US");
    const QString code = QLocale::territoryToCode(locale.territory());
    return code.isEmpty() ? QStringLiteral("US") : code;
}

QList<DetectedChips> DetectedChips::detect(const QString &text)
{
    return detect(text, defaultRegion());
}

QList<DetectedChips> DetectedChips::detect(const QString &fullText, const QString &region)
{
    // Cutting first bounds the work of each search below; a match that crosses the cut is seen
    // only in part or not at all.
    const QString text = fullText.left(maxScannedLength);
    QList<Found> inText;
    findAddressesAndLinks(text, inText);
    findPhones(text, region, inText);
    // The list arrives grouped by search pass, not by position, so it needs sorting before the
    // limit picks the earliest.
    std::stable_sort(inText.begin(), inText.end(),
        [](const Found &a, const Found &b) { return a.start < b.start; });

    QList<DetectedChips> all;
    for (const Found &f : inText)
        all << f.chip;
    findTracking(text, all);

    QList<DetectedChips> chips;
    QSet<QString> seen;
    // Repeats are judged by value alone, so the first kind found wins: a number already listed as
    // a phone is not listed again as tracking. Repeats do not use up a place, but eight earlier
    // values leave no room for tracking numbers.
    for (const DetectedChips &chip : all) {
        if (chip.value.isEmpty() || seen.contains(chip.value))
            continue;
        seen.insert(chip.value);
        chips << chip;
        if (chips.size() == maxChips)
            break;
    }
    return chips;
}

bool DetectedChips::isBareAddress(const QString &text)
{
    // The length test comes first, so the pattern never runs on a long string.
    return text.size() <= 254 && bareAddressPattern().match(text).hasMatch();
}

bool DetectedChips::isWebScheme(const QString &scheme)
{
    return scheme.compare(u"http", Qt::CaseInsensitive) == 0
        || scheme.compare(u"https", Qt::CaseInsensitive) == 0;
}

QString DetectedChips::title() const
{
    if (kind != Kind::link)
        return value;
    const QUrl u(value, QUrl::StrictMode);
    return u.isValid() && !u.host().isEmpty() ? u.host() : value;
}

QString DetectedChips::symbol() const
{
    switch (kind) {
    case Kind::link:
        return QStringLiteral("link");
    case Kind::email:
        return QStringLiteral("envelope");
    case Kind::phone:
        return QStringLiteral("phone");
    case Kind::tracking:
        return QStringLiteral("shippingbox");
    }
    return {};
}

std::optional<QUrl> DetectedChips::url() const
{
    if (kind == Kind::email) {
        if (!isBareAddress(value))
            return std::nullopt;
        const QUrl u
            = QUrl::fromEncoded("mailto:" + QUrl::toPercentEncoding(value, "@"), QUrl::StrictMode);
        return u.isValid() ? std::optional(u) : std::nullopt;
    }
    if (kind != Kind::link)
        return std::nullopt;
    const QRegularExpressionMatch scheme = leadingSchemePattern().match(value);
    if (scheme.hasMatch() && !isWebScheme(scheme.captured(1)))
        return std::nullopt;
    const QString address = scheme.hasMatch() ? value : QStringLiteral("https://") + value;
    const QUrl u(address, QUrl::StrictMode);
    if (!u.isValid() || u.host().isEmpty() || !isWebScheme(u.scheme()))
        return std::nullopt;
    return u;
}

} // namespace folby
