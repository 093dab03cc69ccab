/*
 * Turns a typed search into a QuerySpec. Quoted phrases are collected first and cut out of the
 * text; the rest is lowercased and split into tokens, and a cursor walks over them. At each
 * position the parse functions are tried in a fixed order. One that recognises its words writes to
 * the spec and moves the cursor past them; one that returns false must leave the cursor in place,
 * so that the next can try the same token. A token that none of them takes becomes a search term,
 * unless it is a stop word, a preposition or a repeat.
 */
#include "FolbyCore/QueryParser.h"

#include "FolbyCore/Clock.h"
#include "FolbyCore/DecimalText.h"
#include "FolbyCore/QueryParserShared.h"
#include "FolbyCore/UnicodeText.h"

#include <QHash>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <vector>

namespace folby {

using namespace Qt::StringLiterals;
using namespace detail;

namespace {

// Texts that differ only in how their characters are composed are the same text.
QString nfcOf(const QString &text) { return text.normalized(QString::NormalizationForm_C); }

// Characters trimmed from both ends of every token.
bool isTrimmed(QChar c)
{
    switch (c.unicode()) {
    case u'(':
    case u')':
    case u'[':
    case u']':
    case u'{':
    case u'}':
    case u':':
    case u'\'':
    case u'"':
    // Only the ends are trimmed: ".jpg" becomes "jpg", the form parseKind compares with, while the
    // dot inside "1.5gb" stays.
    case u'.':
        return true;
    default:
        return false;
    }
}

// Dots and colons are no separators, so host names and decimal numbers reach the parse functions
// as one token.
bool isSplit(QChar c) { return c.isSpace() || c == u',' || c == u';' || c == u'?' || c == u'!'; }

void appendTrimmed(QStringList &tokens, QStringView piece)
{
    qsizetype begin = 0;
    qsizetype end = piece.size();
    while (begin < end && isTrimmed(piece[begin]))
        ++begin;
    while (end > begin && isTrimmed(piece[end - 1]))
        --end;
    // A piece made up of trimmed characters alone, such as "()", adds no token.
    if (begin < end)
        tokens << piece.mid(begin, end - begin).toString();
}

bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

// Only spaces and tabs go; a line break at the end of a quoted phrase stays part of it.
QString trimBlanks(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

// These must be the same three characters as in the pattern of parse(), since withoutQuotedMatches
// relies on a match running from one quote to the next.
bool isQuote(QChar c) { return c == u'"' || c == u'\u201C' || c == u'\u201D'; }

// The text with every occurrence of each whole quoted match replaced by one space, the
// matches taken in order, each replacing every occurrence in the text left by the ones
// before it. A whole match holds no quote inside, so an occurrence always runs from a
// quote to the next one: the quotes are kept in a list with the text between each and
// the next, and each replacement joins its neighbours, so the work is linear in the
// text rather than a pass over it per phrase.
QString withoutQuotedMatches(const QString &text, const QStringList &wholes)
{
    if (wholes.isEmpty())
        return text;
    // Maps each match to its rank in the replacement order. The rank also indexes wholes below, so
    // wholes must hold no duplicates; parse() sees to that.
    QHash<QString, int> order;
    for (const QString &whole : wholes)
        order.insert(whole, int(order.size()));

    // Positions of the quotes in the text. The vectors prev, next, alive and gap are indexed by a
    // quote's number in this list, not by its place in the text.
    std::vector<qsizetype> at;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isQuote(text.at(i)))
            at.push_back(i);
    }
    const qsizetype n = qsizetype(at.size());
    const auto quotes = size_t(n);
    std::vector<qsizetype> prev(quotes);
    std::vector<qsizetype> next(quotes);
    std::vector<bool> alive(quotes, true);
    std::vector<QString> gap(quotes); // from the quote to the next one, both included
    std::vector<std::vector<qsizetype>> candidates(size_t(order.size()));
    for (qsizetype i = 0; i < n; ++i) {
        // The links form a doubly linked list of the quotes still present, with -1 at either end.
        prev[size_t(i)] = i - 1;
        next[size_t(i)] = i + 1 < n ? i + 1 : -1;
        if (i + 1 < n) {
            // The stretch from a closing quote to the next opening one is a gap too: "a" b "c" has
            // three gaps, the middle one being " b ".
            gap[size_t(i)] = text.mid(at[size_t(i)], at[size_t(i + 1)] - at[size_t(i)] + 1);
            if (const auto found = order.constFind(gap[size_t(i)]); found != order.cend())
                candidates[size_t(*found)].push_back(i);
        }
    }

    std::vector<std::pair<qsizetype, qsizetype>> removed; // spans of the text, both ends included
    for (int k = 0; k < int(order.size()); ++k) {
        const QString &whole = wholes.at(k);
        std::vector<qsizetype> &list = candidates[size_t(k)];
        // Candidates added by earlier replacements come after those of the first scan, but
        // overlaps must be settled from left to right.
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
        // In "a"a"a" all three gaps equal "a". Gap 0 uses up quotes 0 and 1, so gap 1 is skipped
        // because its quote is gone, and gap 2 is replaced.
        for (const qsizetype i : list) {
            // Left to right without overlap, in the text as it was before this match.
            const qsizetype j = alive[size_t(i)] ? next[size_t(i)] : -1;
            // A candidate is stale when its quote has been used up or when a replacement beside it
            // has changed its gap.
            if (j < 0 || gap[size_t(i)] != whole)
                continue;
            removed.emplace_back(at[size_t(i)], at[size_t(j)]);
            alive[size_t(i)] = alive[size_t(j)] = false;
            // Unlinks both quotes, so that their outer neighbours follow each other directly.
            const qsizetype before = prev[size_t(i)];
            const qsizetype after = next[size_t(j)];
            if (before >= 0)
                next[size_t(before)] = after;
            if (after >= 0)
                prev[size_t(after)] = before;
            if (before < 0)
                continue;
            // With no quote left to the right, the left neighbour starts no gap any more.
            if (after < 0) {
                gap[size_t(before)].clear();
                continue;
            }
            // The quotes either side now enclose the replacement: a later match may
            // find its text there.
            QString joined = gap[size_t(before)].chopped(1);
            // The right half comes from gap[j] without its opening quote: in "x"b"y", replacing
            // "b" joins "x" and "y" into "x y".
            joined += u' ';
            joined += QStringView(gap[size_t(j)]).mid(1);
            gap[size_t(before)] = std::move(joined);
            // Only a later rank is queued. The matches up to k have had their turn, and adding to
            // the list in use would break the loop over it.
            if (const auto found = order.constFind(gap[size_t(before)]);
                found != order.cend() && *found > k)
                candidates[size_t(*found)].push_back(before);
        }
    }

    // A later replacement may hold earlier ones: only the outermost spans count.
    std::sort(removed.begin(), removed.end(), [](const auto &a, const auto &b) {
        return a.first != b.first ? a.first < b.first : a.second > b.second;
    });
    QString result;
    result.reserve(text.size());
    qsizetype copied = 0;
    for (const auto &[first, last] : removed) {
        // Spans nest or stand apart but don't cross, because a replacement joins neighbouring
        // quotes only. Comparing the start is therefore enough to recognise an inner span.
        if (first < copied)
            continue; // inside a span already replaced
        result += QStringView(text).mid(copied, first - copied);
        // The space keeps the words on either side apart: a"b"c becomes "a c".
        result += u' ';
        copied = last + 1;
    }
    result += QStringView(text).mid(copied);
    return result;
}

} // namespace

// ---------------------------------------------------------------------------------
// Tokens and the loop

QueryParser::QueryParser(const QDateTime &now, const Calendar &calendar)
    : m_now(now)
    , m_calendar(calendar)
{ }

// The time is fixed when the parser is made, so one that is kept for long goes on using that
// moment.
QueryParser QueryParser::current() { return QueryParser(Clock::now(), Calendar::current()); }

QStringList QueryParser::tokenize(const QString &text)
{
    // The parse functions compare words by plain equality, so letter case and the typographic
    // apostrophe are evened out here, before splitting.
    QString lowered = text.toLower();
    lowered.replace(QChar(0x2019), u'\'');
    QStringList tokens;
    const qsizetype n = lowered.size();
    qsizetype i = 0;
    while (i < n) {
        while (i < n && isSplit(lowered[i]))
            ++i;
        const qsizetype start = i;
        while (i < n && !isSplit(lowered[i]))
            ++i;
        // Only separators were left at the end of the text, so there is no piece to add.
        if (start == i)
            continue;
        QStringView piece = QStringView(lowered).mid(start, i - start);
        // Splits a comparison sign from what follows: ">=5mb" gives ">=" and "5mb". The sign
        // bypasses the trimming, the remainder goes through it. A lone ">" is too short for this
        // branch and is added below as it is.
        if (piece.size() >= 2 && (piece[0] == u'>' || piece[0] == u'<')) {
            // ">=" and "<=" stay whole, so the comparison words can see them.
            const qsizetype cut = piece[1] == u'=' ? 2 : 1;
            tokens << piece.left(cut).toString();
            piece = piece.mid(cut);
        }
        appendTrimmed(tokens, piece);
    }
    return tokens;
}

// A word in quotes is a phrase, not a filter: "big" in quotes sets no size.
QuerySpec QueryParser::parse(const QString &typed) const
{
    // Lone surrogates (pasted from a broken text) would switch off every pattern.
    const QString text = UnicodeText::withoutLoneSurrogates(typed);
    QuerySpec spec;
    // The NFC forms of the terms and phrases so far: a repeat is dropped in one look-up.
    QSet<QString> seenTerms;
    QSet<QString> seenPhrases;

    // Quoted phrases come out first, in their own letter case.
    static const QRegularExpression quoted(u"[\"“”]([^\"“”]+)[\"“”]"_s);
    QStringList wholes;
    QSet<QString> removed;
    auto matches = quoted.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const QString phrase = trimBlanks(match.captured(1));
        if (phrase.isEmpty())
            continue;
        // A quoted phrase is added even when it repeats an earlier one. Recording its NFC form
        // only keeps parseContent from adding the same text again.
        spec.phrases << phrase;
        seenPhrases.insert(nfcOf(phrase));
        QString whole = match.captured(0);
        // Every occurrence went with the first replacement of the same text.
        if (!removed.contains(whole)) {
            removed.insert(whole);
            wholes << std::move(whole);
        }
    }
    const QString rest = withoutQuotedMatches(text, wholes);

    TokenCursor cursor { tokenize(rest), 0 };
    const qsizetype count = cursor.tokens.size();
    while (cursor.index < count) {
        // The chain stops at the first function that takes the token, so the order settles words
        // with several meanings. parsePlace runs before parseKind so that "in pictures" can mean
        // the folder, while a bare "pictures" is declined there and passed on.
        if (parseContent(cursor, spec, seenPhrases) || parseNeverOpened(cursor, spec)
            || parseDate(cursor, spec) || parseSize(cursor, spec) || parseSource(cursor, spec)
            || parsePlace(cursor, spec) || parseSensitive(cursor, spec) || parseKind(cursor, spec)
            || parseSort(cursor, spec))
            continue;
        const QString &token = cursor.tokens.at(cursor.index);
        // Moving on past a token that was not taken is what lets the loop end.
        ++cursor.index;
        // Stop words and prepositions are dropped only now, because the parse functions need them,
        // for instance to tell "in documents" from "documents".
        if (stopWords().contains(token) || prepositions().contains(token))
            continue;
        // The NFC form serves only as the key; the term keeps the composition it was typed in.
        QString key = nfcOf(token);
        if (seenTerms.contains(key))
            continue;
        seenTerms.insert(std::move(key));
        spec.terms << token;
    }
    return spec;
}

// An empty word list matches without taking a token, so the phrase tables must hold none: a parse
// function that succeeded without moving the cursor would keep the loop in parse() running
// forever.
bool QueryParser::matchesWords(const QStringList &words, const TokenCursor &cursor)
{
    if (cursor.index < 0 || cursor.index + words.size() > cursor.tokens.size())
        return false;
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (cursor.tokens.at(cursor.index + i) != words.at(i))
            return false;
    }
    return true;
}

// The first sequence that fits wins, not the longest, so a list must put a longer phrase before a
// shorter one that it starts with. The result points into the given list and is valid only as long
// as that list.
const QStringList *QueryParser::firstMatch(
    const QList<QStringList> &sequences, const TokenCursor &cursor)
{
    for (const QStringList &sequence : sequences) {
        if (matchesWords(sequence, cursor))
            return &sequence;
    }
    return nullptr;
}

// Gives nothing beyond either end, which lets the parse functions look ahead without checking
// lengths themselves.
std::optional<QString> QueryParser::tokenAt(const TokenCursor &cursor, qsizetype offset)
{
    const qsizetype position = cursor.index + offset;
    if (offset < 0 || position < 0 || position >= cursor.tokens.size())
        return std::nullopt;
    return cursor.tokens.at(position);
}

// ---------------------------------------------------------------------------------
// Content, never opened, size, kind and sort

bool QueryParser::parseContent(TokenCursor &cursor, QuerySpec &spec)
{
    // Builds the set of known phrases from the spec for callers that keep none. parse() passes its
    // own set instead, which spares rebuilding it at each token.
    QSet<QString> seen;
    for (const QString &phrase : std::as_const(spec.phrases))
        seen.insert(nfcOf(phrase));
    return parseContent(cursor, spec, seen);
}

bool QueryParser::parseContent(TokenCursor &cursor, QuerySpec &spec, QSet<QString> &seenPhrases)
{
    const QStringList *lead = firstMatch(contentWords(), cursor);
    if (!lead)
        return false;
    const QStringList &tokens = cursor.tokens;
    qsizetype position = cursor.index + lead->size();
    QStringList collected;
    for (; position < tokens.size(); ++position) {
        const QString &token = tokens.at(position);
        if (phraseEndWords().contains(token))
            break;
        // A kind or source word directly after the lead ends the search for a phrase. Nothing has
        // been collected then, so the function returns false and the lead is left to the others.
        // Once a word has been collected, such a word is part of the phrase.
        if (collected.isEmpty() && (kindWords().contains(token) || sourceAliases().contains(token)))
            break;
        collected << token;
    }
    qsizetype first = 0;
    // Only stop words at the front are dropped; those further in belong to the phrase.
    while (first < collected.size() && stopWords().contains(collected.at(first)))
        ++first;
    // The cursor has not moved yet, so the other functions still see the lead.
    if (first == collected.size())
        return false;
    // The end word itself is not consumed, so the next function can read it as the start of a
    // filter.
    cursor.index = position;
    const QString phrase = collected.mid(first).join(u' ');
    QString key = nfcOf(phrase);
    // The tokens of a repeated phrase are consumed although nothing is added.
    if (!seenPhrases.contains(key)) {
        seenPhrases.insert(std::move(key));
        spec.phrases << phrase;
    }
    return true;
}

bool QueryParser::parseNeverOpened(TokenCursor &cursor, QuerySpec &spec)
{
    const QStringList *phrase = firstMatch(neverOpenedPhrases(), cursor);
    if (!phrase)
        return false;
    cursor.index += phrase->size();
    spec.neverOpened = true;
    return true;
}

// Reads a size at the offset without moving the cursor. The result carries the number of tokens it
// spans, which the caller adds to the words around it.
std::optional<QueryParser::SizeAmount> QueryParser::parseSizeAmount(
    const TokenCursor &cursor, qsizetype offset)
{
    const auto token = tokenAt(cursor, offset);
    if (!token)
        return std::nullopt;
    const auto bytes = [](double number, qint64 multiplier) -> std::optional<qint64> {
        // The range has to be tested on the double, because converting a value that qint64 can't
        // hold is undefined behaviour.
        const double product = number * double(multiplier);
        // The largest double below 2^63 still converts; 2^63 itself does not.
        if (!std::isfinite(product) || product >= 9223372036854775808.0
            || product <= -9223372036854775808.0)
            return std::nullopt;
        return qint64(product); // drops the fraction
    };

    // One token: digits with an optional fraction, then letters ("1.5gb").
    const QString &text = *token;
    qsizetype i = 0;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9')
        ++i;
    if (i > 0) {
        qsizetype numberEnd = i;
        // The dot counts only with a digit after it. In "5.gb" numberEnd stays before the dot, the
        // letter scan finds nothing and the one-token form doesn't apply.
        if (i < text.size() && text[i] == u'.') {
            qsizetype j = i + 1;
            while (j < text.size() && text[j] >= u'0' && text[j] <= u'9')
                ++j;
            if (j > i + 1)
                numberEnd = j;
        }
        qsizetype k = numberEnd;
        while (k < text.size() && text[k] >= u'a' && text[k] <= u'z')
            ++k;
        // The letters must run to the end of the token, so "5mb2" is no size in this form.
        if (k == text.size() && k > numberEnd) {
            const auto unit = sizeUnits().constFind(text.mid(numberEnd));
            const auto number = DecimalText::number(QStringView(text).left(numberEnd));
            // An unknown unit falls through to the two-token form; a known unit with an amount out
            // of range ends the attempt.
            if (unit != sizeUnits().cend() && number) {
                if (const auto amount = bytes(*number, *unit))
                    return SizeAmount { *amount, 1 };
                return std::nullopt;
            }
        }
    }

    // Two tokens: a number, then a unit word ("2 gigs").
    const auto number = DecimalText::number(text);
    const auto unitWord = tokenAt(cursor, offset + 1);
    if (!number || !unitWord)
        return std::nullopt;
    const auto unit = sizeUnits().constFind(*unitWord);
    if (unit == sizeUnits().cend())
        return std::nullopt;
    if (const auto amount = bytes(*number, *unit))
        return SizeAmount { *amount, 2 };
    return std::nullopt;
}

// Tries three forms in turn: a comparison phrase with an amount, a range, and a bare size word. A
// later size in the query overwrites the same bound, so "big" after a minimum sets that minimum to
// 100000000.
bool QueryParser::parseSize(TokenCursor &cursor, QuerySpec &spec)
{
    for (int bound = 0; bound < 2; ++bound) {
        const auto &phrases = bound == 0 ? sizeAtLeastPhrases() : sizeAtMostPhrases();
        for (const QStringList &phrase : phrases) {
            if (!matchesWords(phrase, cursor))
                continue;
            const auto amount = parseSizeAmount(cursor, phrase.size());
            // A comparison phrase without an amount is no size, but another phrase in the table
            // may still fit.
            if (!amount)
                continue;
            (bound == 0 ? spec.minSize : spec.maxSize) = amount->bytes;
            cursor.index += phrase.size() + amount->tokens;
            return true;
        }
    }

    if (is(tokenAt(cursor, 0), u"between")) {
        const auto first = parseSizeAmount(cursor, 1);
        if (first && is(tokenAt(cursor, 1 + first->tokens), u"and")) {
            const auto second = parseSizeAmount(cursor, 2 + first->tokens);
            if (second) {
                // The bounds may be typed in either order: "between 5mb and 1mb" makes the second
                // amount the minimum.
                spec.minSize = std::min(first->bytes, second->bytes);
                spec.maxSize = std::max(first->bytes, second->bytes);
                // The 2 stands for "between" and "and": for "between 2 gigs and 5gb" the cursor
                // moves 2 + 2 + 1 = 5 tokens.
                cursor.index += 2 + first->tokens + second->tokens;
                return true;
            }
        }
    }

    const auto word = tokenAt(cursor, 0);
    if (isOneOf(word, { u"big", u"large", u"huge", u"heavy", u"massive" })) {
        spec.minSize = 100000000;
        cursor.index += 1;
        return true;
    }
    if (isOneOf(word, { u"tiny", u"small" })) {
        spec.maxSize = 1000000;
        cursor.index += 1;
        return true;
    }
    return false;
}

bool QueryParser::parseKind(TokenCursor &cursor, QuerySpec &spec)
{
    // Phrases are tried before single words, or the first word of a phrase could be taken alone.
    for (const auto &[phrase, kind] : kindPhrases()) {
        if (matchesWords(phrase, cursor)) {
            spec.kinds.insert(kind);
            // The fixed step is right only while each phrase in the table has two words.
            cursor.index += 2;
            return true;
        }
    }
    const auto word = tokenAt(cursor, 0);
    if (!word)
        return false;
    if (const auto kind = kindWords().constFind(*word); kind != kindWords().cend()) {
        spec.kinds.insert(*kind);
        cursor.index += 1;
        return true;
    }
    if (extensionWords().contains(*word)) {
        // Either spelling selects both, since the same kind of file can carry either extension.
        if (*word == u"jpeg" || *word == u"jpg") {
            spec.extensions.insert(u"jpg"_s);
            spec.extensions.insert(u"jpeg"_s);
        } else {
            spec.extensions.insert(*word);
        }
        cursor.index += 1;
        return true;
    }
    return false;
}

bool QueryParser::parseSort(TokenCursor &cursor, QuerySpec &spec)
{
    // The first phrase in table order that fits is taken. A later sort phrase in the query
    // replaces an earlier one.
    for (const auto &[phrase, sort] : sortPhrases()) {
        if (matchesWords(phrase, cursor)) {
            spec.sort = sort;
            cursor.index += phrase.size();
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------
// Sources, places and sensitive data

namespace {

// Returns true in every case, so that parseSource can finish with this call. A source already
// listed isn't added again, but its words are still consumed.
bool addSource(TokenCursor &cursor, QuerySpec &spec, const SourceFilter &source, qsizetype used)
{
    if (!spec.sources.contains(source))
        spec.sources << source;
    cursor.index += used;
    return true;
}

// Requires a dot and a letter, which rules out plain words and numbers such as "1.5". Strict URL
// parsing with the word as host then rejects what can't stand there.
bool looksLikeHost(const QString &word)
{
    if (!word.contains(u'.'))
        return false;
    bool hasLetter = false;
    for (const QChar c : word) {
        if (c.isLetter()) {
            hasLetter = true;
            break;
        }
    }
    if (!hasLetter)
        return false;
    const QUrl url(u"https://"_s + word, QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty();
}

} // namespace

// Reads an optional preposition, an optional "my" or "the", then the source word; skip counts the
// tokens before that word. "iphone" counts wherever it stands, while looser words such as "phone"
// or "web" need "from", "via" or "off" before them, or "downloaded" with one of its prepositions.
bool QueryParser::parseSource(TokenCursor &cursor, QuerySpec &spec)
{
    const auto first = tokenAt(cursor, 0);
    if (!first)
        return false;
    QString preposition;
    qsizetype skip = 0;
    bool sourcePreposition = false;
    if (*first == u"downloaded") {
        if (isOneOf(tokenAt(cursor, 1), { u"from", u"via", u"on", u"off" })) {
            sourcePreposition = true;
            skip = 2;
        } else {
            // A bare "downloaded" adds the general filter only while no source is listed, so a
            // source named earlier stands alone. The word is consumed either way.
            if (spec.sources.isEmpty())
                spec.sources << SourceFilter::anyDownload();
            cursor.index += 1;
            return true;
        }
    } else if (isOneOf(first, { u"from", u"via", u"on", u"in", u"through", u"off" })) {
        preposition = *first;
        // "on", "in" and "through" are too common to make a loose word a source; "on" does so only
        // after "downloaded".
        sourcePreposition
            = preposition == u"from" || preposition == u"via" || preposition == u"off";
        skip = 1;
    }
    // This also runs with skip at 0, so "my iphone" works without a preposition.
    if (isOneOf(tokenAt(cursor, skip), { u"my", u"the" }))
        ++skip;
    const auto token = tokenAt(cursor, skip);
    if (!token)
        return false;
    const QString &w = *token;

    if (w == u"iphone" || w == u"ipad")
        return addSource(cursor, spec, SourceFilter::camera(u"Apple"_s), skip + 1);
    if (w == u"phone" && sourcePreposition)
        return addSource(cursor, spec, SourceFilter::camera(u"Apple"_s), skip + 1);
    if ((w == u"android" || w == u"pixel") && sourcePreposition)
        return addSource(cursor, spec, SourceFilter::camera(u"Google"_s), skip + 1);
    if (w == u"samsung" && sourcePreposition)
        return addSource(cursor, spec, SourceFilter::camera(u"samsung"_s), skip + 1);
    // For "from google drive" skip is 1 and 3 tokens are consumed. Without "drive" the word goes
    // on to the alias tables.
    if (w == u"google" && is(tokenAt(cursor, skip + 1), u"drive"))
        return addSource(cursor, spec, SourceFilter::brand(u"gdrive"_s), skip + 2);
    if (const auto alias = sourceAliases().constFind(w); alias != sourceAliases().cend())
        return addSource(cursor, spec, SourceFilter::brand(*alias), skip + 1);
    // The words below are ambiguous or free-form, so without a source preposition they are left to
    // the other functions.
    if (!sourcePreposition)
        return false;
    if (const auto alias = moreSourceAliases().constFind(w); alias != moreSourceAliases().cend())
        return addSource(cursor, spec, SourceFilter::brand(*alias), skip + 1);
    if (looksLikeHost(w)) {
        const QString host = w.startsWith(u"www.") ? w.mid(4) : w;
        return addSource(cursor, spec, SourceFilter::domain(host), skip + 1);
    }
    if (w == u"internet" || w == u"web" || w == u"browser" || w == u"online")
        return addSource(cursor, spec, SourceFilter::anyDownload(), skip + 1);
    return false;
}

// Names that also have an everyday meaning need context to count as a place: "documents",
// "pictures" and "movies" need a preposition or a folder word, "music" needs both, and "desktop"
// needs neither. An article is enough only for "download". Without the context, place stays unset
// and the function declines.
bool QueryParser::parsePlace(TokenCursor &cursor, QuerySpec &spec)
{
    qsizetype skip = 0;
    const bool preposition
        = isOneOf(tokenAt(cursor, 0), { u"in", u"on", u"at", u"inside", u"from", u"under" });
    if (preposition)
        skip = 1;
    const bool article = isOneOf(tokenAt(cursor, skip), { u"my", u"the" });
    if (article)
        ++skip;
    const auto token = tokenAt(cursor, skip);
    if (!token)
        return false;
    const QString &w = *token;
    const auto next = tokenAt(cursor, skip + 1);
    const bool folderWord = isOneOf(next, { u"folder", u"dir", u"directory" });

    std::optional<Place> place;
    // Tells whether the word after the name belongs to it, as in "icloud drive" or "external
    // disk". It is then consumed too and doesn't end up as a search term.
    bool takesNext = folderWord;
    if (w == u"desktop") {
        place = Place::desktop;
    } else if (w == u"downloads") {
        place = Place::downloads;
    } else if (w == u"download") {
        if (preposition || article || folderWord)
            place = Place::downloads;
    } else if (w == u"documents") {
        if (preposition || folderWord)
            place = Place::documents;
    } else if (w == u"pictures") {
        if (preposition || folderWord)
            place = Place::pictures;
    } else if (w == u"movies") {
        if (preposition || folderWord)
            place = Place::movies;
    } else if (w == u"music") {
        if (preposition && folderWord)
            place = Place::music;
    } else if (w == u"icloud") {
        place = Place::icloud;
        takesNext = folderWord || is(next, u"drive");
    } else if (w == u"external" || w == u"usb" || w == u"ssd" || w == u"sd") {
        place = Place::external;
        takesNext = folderWord
            || isOneOf(next, { u"drive", u"drives", u"disk", u"disks", u"ssd", u"hdd", u"card" });
    }
    if (!place)
        return false;
    if (!spec.places.contains(*place))
        spec.places << *place;
    // For "in my documents folder" skip is 2, and the cursor moves 2 + 1 + 1 = 4 tokens.
    cursor.index += skip + 1 + (takesNext ? 1 : 0);
    return true;
}

bool QueryParser::parseSensitive(TokenCursor &cursor, QuerySpec &spec)
{
    for (const auto &[phrase, kinds] : sensitivePhrases()) {
        if (!matchesWords(phrase, cursor))
            continue;
        // An empty set in the table marks a phrase that means sensitive data of any kind; it sets
        // the flag and adds no kinds.
        if (kinds.isEmpty())
            spec.anySensitive = true;
        else
            spec.sensitiveKinds.unite(kinds);
        cursor.index += phrase.size();
        // The cursor has already moved, so offset 0 is the word after the phrase. A filler such as
        // "data" is swallowed here instead of becoming a search term.
        if (isOneOf(tokenAt(cursor, 0), { u"info", u"information", u"data", u"items" }))
            cursor.index += 1;
        return true;
    }
    return false;
}

} // namespace folby
