#include "FolbyCore/QueryParser.h"

#include "FolbyCore/Clock.h"
#include "FolbyCore/DecimalText.h"
#include "FolbyCore/UnicodeText.h"

#include <QHash>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace folby {

using namespace Qt::StringLiterals;

namespace {

QStringList words(const char16_t *text)
{
    return QString::fromUtf16(text).split(u' ');
}

QList<QStringList> sequences(std::initializer_list<const char16_t *> texts)
{
    QList<QStringList> list;
    for (const char16_t *text : texts)
        list << words(text);
    return list;
}

QSet<QString> wordSet(std::initializer_list<const char16_t *> texts)
{
    QSet<QString> set;
    for (const char16_t *text : texts)
        set.insert(QString::fromUtf16(text));
    return set;
}

// Texts that differ only in how their characters are composed are the same text.
QString nfcOf(const QString &text)
{
    return text.normalized(QString::NormalizationForm_C);
}

bool is(const std::optional<QString> &token, QStringView word)
{
    return token && *token == word;
}

bool isOneOf(const std::optional<QString> &token, std::initializer_list<QStringView> words)
{
    if (!token)
        return false;
    for (QStringView word : words) {
        if (*token == word)
            return true;
    }
    return false;
}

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
    case u'.':
        return true;
    default:
        return false;
    }
}

bool isSplit(QChar c)
{
    return c.isSpace() || c == u',' || c == u';' || c == u'?' || c == u'!';
}

void appendTrimmed(QStringList &tokens, QStringView piece)
{
    qsizetype begin = 0;
    qsizetype end = piece.size();
    while (begin < end && isTrimmed(piece[begin]))
        ++begin;
    while (end > begin && isTrimmed(piece[end - 1]))
        --end;
    if (begin < end)
        tokens << piece.mid(begin, end - begin).toString();
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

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

// The count as written in a label: digits, with a sign when negative.
QString countText(qint64 n)
{
    return QString::number(n);
}

bool isQuote(QChar c)
{
    return c == u'"' || c == u'\u201C' || c == u'\u201D';
}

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
    QHash<QString, int> order;
    for (const QString &whole : wholes)
        order.insert(whole, int(order.size()));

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
        prev[size_t(i)] = i - 1;
        next[size_t(i)] = i + 1 < n ? i + 1 : -1;
        if (i + 1 < n) {
            gap[size_t(i)] = text.mid(at[size_t(i)], at[size_t(i + 1)] - at[size_t(i)] + 1);
            if (const auto found = order.constFind(gap[size_t(i)]); found != order.cend())
                candidates[size_t(*found)].push_back(i);
        }
    }

    std::vector<std::pair<qsizetype, qsizetype>> removed; // spans of the text, both ends included
    for (int k = 0; k < int(order.size()); ++k) {
        const QString &whole = wholes.at(k);
        std::vector<qsizetype> &list = candidates[size_t(k)];
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
        for (const qsizetype i : list) {
            // Left to right without overlap, in the text as it was before this match.
            const qsizetype j = alive[size_t(i)] ? next[size_t(i)] : -1;
            if (j < 0 || gap[size_t(i)] != whole)
                continue;
            removed.emplace_back(at[size_t(i)], at[size_t(j)]);
            alive[size_t(i)] = alive[size_t(j)] = false;
            const qsizetype before = prev[size_t(i)];
            const qsizetype after = next[size_t(j)];
            if (before >= 0)
                next[size_t(before)] = after;
            if (after >= 0)
                prev[size_t(after)] = before;
            if (before < 0)
                continue;
            if (after < 0) {
                gap[size_t(before)].clear();
                continue;
            }
            // The quotes either side now enclose the replacement: a later match may
            // find its text there.
            QString joined = gap[size_t(before)].chopped(1);
            joined += u' ';
            joined += QStringView(gap[size_t(j)]).mid(1);
            gap[size_t(before)] = std::move(joined);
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
        if (first < copied)
            continue; // inside a span already replaced
        result += QStringView(text).mid(copied, first - copied);
        result += u' ';
        copied = last + 1;
    }
    result += QStringView(text).mid(copied);
    return result;
}


} // namespace

// ---------------------------------------------------------------------------------
// Word tables

const QSet<QString> &QueryParser::stopWords()
{
    static const QSet<QString> set = wordSet({
        u"the",    u"a",     u"an",      u"my",      u"me",     u"all",     u"any",   u"some",
        u"show",   u"find",  u"get",     u"give",    u"list",   u"search",  u"files", u"file",
        u"stuff",  u"things", u"items",  u"item",    u"that",   u"which",   u"are",   u"is",
        u"was",    u"were",  u"of",      u"for",     u"to",     u"and",     u"or",    u"i",
        u"want",   u"see",   u"where",   u"did",     u"put",    u"there",   u"those", u"these",
        u"please", u"can",   u"you",     u"what",    u"whats",  u"it",      u"its",   u"had",
        u"have",   u"got",   u"saved",   u"taken",   u"made",   u"created", u"added", u"where's",
        u"look",   u"looking", u"every", u"just",    u"only",   u"also",    u"one",   u"ones",
        u"copy",   u"copies",
    });
    return set;
}

const QSet<QString> &QueryParser::prepositions()
{
    static const QSet<QString> set = wordSet({ u"in", u"on", u"at", u"from", u"with", u"by",
                                               u"since", u"before", u"after", u"during",
                                               u"inside", u"between", u"over", u"under", u"than",
                                               u"via", u"about" });
    return set;
}

const QList<QStringList> &QueryParser::contentWords()
{
    static const QList<QStringList> list = sequences({
        u"containing", u"contains", u"that says", u"that say", u"saying", u"mentioning",
        u"mentions", u"with text", u"with the text", u"with", u"about",
    });
    return list;
}

const QSet<QString> &QueryParser::phraseEndWords()
{
    static const QSet<QString> set = wordSet({
        u"from",   u"in",     u"on",      u"over",    u"under",     u"older",      u"newer",
        u"between", u"before", u"after",  u"since",   u"today",     u"yesterday",  u"last",
        u"this",   u"past",   u"never",   u"bigger",  u"larger",    u"smaller",    u"taken",
        u"downloaded", u"sorted", u"largest", u"biggest", u"newest", u"oldest",     u"and",
    });
    return set;
}

const QList<QStringList> &QueryParser::neverOpenedPhrases()
{
    static const QList<QStringList> list = sequences({
        u"never opened", u"never been opened", u"not opened", u"never used", u"havent opened",
        u"haven't opened", u"never open", u"unopened", u"untouched", u"unused",
    });
    return list;
}

const QList<QStringList> &QueryParser::sizeAtLeastPhrases()
{
    static const QList<QStringList> list = sequences({
        u"bigger than", u"larger than", u"greater than", u"more than", u"over", u"above",
        u"at least", u">", u">=", u"heavier than", u"exceeding",
    });
    return list;
}

const QList<QStringList> &QueryParser::sizeAtMostPhrases()
{
    static const QList<QStringList> list = sequences({
        u"smaller than", u"less than", u"under", u"below", u"at most", u"<", u"<=",
        u"lighter than", u"tinier than",
    });
    return list;
}

const QHash<QString, qint64> &QueryParser::sizeUnits()
{
    static const QHash<QString, qint64> table = [] {
        QHash<QString, qint64> t;
        const std::pair<std::vector<const char16_t *>, qint64> rows[] = {
            { { u"b", u"byte", u"bytes" }, 1 },
            { { u"kb", u"k", u"kilobytes" }, 1000 },
            { { u"mb", u"m", u"megs", u"meg", u"megabytes" }, 1000000 },
            { { u"gb", u"g", u"gigs", u"gig", u"gigabytes" }, 1000000000 },
            { { u"tb", u"terabytes" }, Q_INT64_C(1000000000000) },
        };
        for (const auto &[unitWords, bytes] : rows) {
            for (const char16_t *word : unitWords)
                t.insert(QString::fromUtf16(word), bytes);
        }
        return t;
    }();
    return table;
}

const QList<std::pair<QStringList, FileKind>> &QueryParser::kindPhrases()
{
    static const QList<std::pair<QStringList, FileKind>> list = [] {
        QList<std::pair<QStringList, FileKind>> l;
        const std::pair<std::vector<const char16_t *>, FileKind> rows[] = {
            { { u"screen shot", u"screen shots" }, FileKind::screenshot },
            { { u"screen recording", u"screen recordings", u"screen capture",
                u"screen captures", u"screen record", u"screen records" },
              FileKind::screenRecording },
            { { u"disk image", u"disk images" }, FileKind::diskImage },
            { { u"text file", u"text files" }, FileKind::text },
            { { u"voice memo", u"voice memos", u"voice note", u"voice notes" }, FileKind::audio },
            { { u"word doc", u"word docs", u"google doc" }, FileKind::document },
            { { u"source code" }, FileKind::code },
        };
        for (const auto &[texts, kind] : rows) {
            for (const char16_t *text : texts)
                l.append({ words(text), kind });
        }
        return l;
    }();
    return list;
}

const QHash<QString, FileKind> &QueryParser::kindWords()
{
    static const QHash<QString, FileKind> table = [] {
        QHash<QString, FileKind> t;
        const std::pair<FileKind, std::vector<const char16_t *>> rows[] = {
            { FileKind::pdf, { u"pdf", u"pdfs" } },
            { FileKind::image,
              { u"image", u"images", u"picture", u"pictures", u"pic", u"pics", u"img", u"imgs",
                u"graphics", u"wallpaper", u"wallpapers" } },
            { FileKind::photo, { u"photo", u"photos", u"selfie", u"selfies", u"snaps" } },
            { FileKind::screenshot,
              { u"screenshot", u"screenshots", u"screengrab", u"screengrabs", u"screencap",
                u"screencaps", u"ss" } },
            { FileKind::video,
              { u"video", u"videos", u"movie", u"movies", u"clip", u"clips", u"film", u"films",
                u"footage", u"reel", u"reels" } },
            { FileKind::screenRecording,
              { u"recording", u"recordings", u"screencast", u"screencasts" } },
            { FileKind::audio,
              { u"song", u"songs", u"music", u"audio", u"track", u"tracks", u"podcast",
                u"podcasts" } },
            { FileKind::archive, { u"zip", u"zips", u"archive", u"archives", u"compressed" } },
            { FileKind::diskImage,
              { u"dmg", u"dmgs", u"installer", u"installers", u"pkg", u"pkgs", u"setup" } },
            { FileKind::document, { u"doc", u"docs", u"document", u"documents", u"word" } },
            { FileKind::spreadsheet,
              { u"sheet", u"sheets", u"spreadsheet", u"spreadsheets", u"excel" } },
            { FileKind::presentation,
              { u"slide", u"slides", u"presentation", u"presentations", u"deck", u"decks",
                u"keynote", u"keynotes", u"powerpoint", u"ppt" } },
            { FileKind::app,
              { u"app", u"apps", u"application", u"applications", u"program", u"programs" } },
            { FileKind::code, { u"code", u"script", u"scripts", u"snippet" } },
        };
        for (const auto &[kind, texts] : rows) {
            for (const char16_t *text : texts)
                t.insert(QString::fromUtf16(text), kind);
        }
        return t;
    }();
    return table;
}

const QSet<QString> &QueryParser::extensionWords()
{
    static const QSet<QString> set = wordSet({
        u"png",  u"jpg",  u"jpeg", u"heic", u"heif", u"gif",  u"tiff", u"webp", u"svg",
        u"psd",  u"raw",  u"dng",  u"mov",  u"mp4",  u"m4v",  u"mkv",  u"avi",  u"webm",
        u"mp3",  u"m4a",  u"wav",  u"flac", u"aac",  u"docx", u"xlsx", u"xls",  u"csv",
        u"pptx", u"txt",  u"rtf",  u"json", u"xml",  u"html", u"epub", u"iso",  u"rar",
        u"7z",   u"tar",  u"gz",   u"md",   u"py",   u"swift", u"js",  u"ts",   u"ai",
        u"sketch", u"fig",
    });
    return set;
}

const QList<std::pair<QStringList, ResultSort>> &QueryParser::sortPhrases()
{
    static const QList<std::pair<QStringList, ResultSort>> list = {
        { words(u"most recent"), ResultSort::newest },
        { words(u"sorted by size"), ResultSort::largest },
        { words(u"by size"), ResultSort::largest },
        { words(u"sorted by date"), ResultSort::newest },
        { words(u"by date"), ResultSort::newest },
        { words(u"by name"), ResultSort::name },
        { words(u"sorted by name"), ResultSort::name },
        { words(u"recently opened"), ResultSort::recentlyOpened },
        { words(u"largest"), ResultSort::largest },
        { words(u"biggest"), ResultSort::largest },
        { words(u"heaviest"), ResultSort::largest },
        { words(u"newest"), ResultSort::newest },
        { words(u"latest"), ResultSort::newest },
        { words(u"recent"), ResultSort::newest },
        { words(u"oldest"), ResultSort::oldest },
        { words(u"smallest"), ResultSort::smallest },
    };
    return list;
}

const QSet<QString> &QueryParser::dateLeadWords()
{
    static const QSet<QString> set =
        wordSet({ u"from", u"in", u"during", u"on", u"of", u"within", u"around" });
    return set;
}

const QHash<QString, int> &QueryParser::monthNumbers()
{
    static const QHash<QString, int> table = {
        { u"january"_s, 1 },  { u"jan"_s, 1 },       { u"february"_s, 2 }, { u"feb"_s, 2 },
        { u"march"_s, 3 },    { u"mar"_s, 3 },       { u"april"_s, 4 },    { u"apr"_s, 4 },
        { u"may"_s, 5 },      { u"june"_s, 6 },      { u"jun"_s, 6 },      { u"july"_s, 7 },
        { u"jul"_s, 7 },      { u"august"_s, 8 },    { u"aug"_s, 8 },      { u"september"_s, 9 },
        { u"sep"_s, 9 },      { u"sept"_s, 9 },      { u"october"_s, 10 }, { u"oct"_s, 10 },
        { u"november"_s, 11 }, { u"nov"_s, 11 },     { u"december"_s, 12 }, { u"dec"_s, 12 },
    };
    return table;
}

const QHash<QString, int> &QueryParser::numberWords()
{
    static const QHash<QString, int> table = {
        { u"a"_s, 1 },     { u"an"_s, 1 },     { u"one"_s, 1 },    { u"two"_s, 2 },
        { u"three"_s, 3 }, { u"four"_s, 4 },   { u"five"_s, 5 },   { u"six"_s, 6 },
        { u"seven"_s, 7 }, { u"eight"_s, 8 },  { u"nine"_s, 9 },   { u"ten"_s, 10 },
        { u"twelve"_s, 12 }, { u"couple"_s, 2 }, { u"few"_s, 3 },
    };
    return table;
}

const QHash<QString, Calendar::Unit> &QueryParser::calendarUnits()
{
    using Unit = Calendar::Unit;
    static const QHash<QString, Calendar::Unit> table = {
        { u"day"_s, Unit::day },     { u"days"_s, Unit::day },    { u"week"_s, Unit::week },
        { u"weeks"_s, Unit::week },  { u"wk"_s, Unit::week },     { u"wks"_s, Unit::week },
        { u"month"_s, Unit::month }, { u"months"_s, Unit::month }, { u"mo"_s, Unit::month },
        { u"mos"_s, Unit::month },   { u"year"_s, Unit::year },   { u"years"_s, Unit::year },
        { u"yr"_s, Unit::year },     { u"yrs"_s, Unit::year },
    };
    return table;
}

const QHash<QString, QString> &QueryParser::sourceAliases()
{
    static const QHash<QString, QString> table = {
        { u"gmail"_s, u"gmail"_s },       { u"whatsapp"_s, u"whatsapp"_s },
        { u"telegram"_s, u"telegram"_s }, { u"slack"_s, u"slack"_s },
        { u"chatgpt"_s, u"chatgpt"_s },   { u"openai"_s, u"chatgpt"_s },
        { u"claude"_s, u"claude"_s },     { u"github"_s, u"github"_s },
        { u"twitter"_s, u"x"_s },         { u"canva"_s, u"canva"_s },
        { u"notion"_s, u"notion"_s },     { u"figma"_s, u"figma"_s },
        { u"discord"_s, u"discord"_s },   { u"dropbox"_s, u"dropbox"_s },
        { u"youtube"_s, u"youtube"_s },   { u"airdrop"_s, u"airdrop"_s },
        { u"airdropped"_s, u"airdrop"_s },
    };
    return table;
}

const QHash<QString, QString> &QueryParser::moreSourceAliases()
{
    static const QHash<QString, QString> table = {
        { u"x"_s, u"x"_s },           { u"mail"_s, u"mail"_s },
        { u"messages"_s, u"messages"_s }, { u"imessage"_s, u"messages"_s },
        { u"drive"_s, u"gdrive"_s },  { u"email"_s, u"gmail"_s },
    };
    return table;
}

const QList<std::pair<QStringList, QSet<SensitiveKind>>> &QueryParser::sensitivePhrases()
{
    using K = SensitiveKind;
    static const QList<std::pair<QStringList, QSet<SensitiveKind>>> list = {
        { words(u"id documents"), { K::aadhaar, K::pan, K::passport } },
        { words(u"id docs"), { K::aadhaar, K::pan, K::passport } },
        { words(u"id cards"), { K::aadhaar, K::pan, K::passport } },
        { words(u"identity documents"), { K::aadhaar, K::pan, K::passport } },
        { words(u"pan card"), { K::pan } },
        { words(u"pan cards"), { K::pan } },
        { words(u"aadhaar card"), { K::aadhaar } },
        { words(u"aadhar card"), { K::aadhaar } },
        { words(u"card details"), { K::card, K::bank } },
        { words(u"card numbers"), { K::card } },
        { words(u"credit cards"), { K::card } },
        { words(u"credit card"), { K::card } },
        { words(u"bank details"), { K::bank } },
        { words(u"api keys"), { K::apiKey } },
        { words(u"private keys"), { K::privateKey } },
        { words(u"one time codes"), { K::otp } },
        { words(u"verification codes"), { K::otp } },
        { words(u"sensitive"), {} },
        { words(u"private"), {} },
        { words(u"confidential"), {} },
        { words(u"personal info"), {} },
        { words(u"passwords"), { K::password } },
        { words(u"credentials"), { K::password } },
        { words(u"logins"), { K::password } },
        { words(u"aadhaar"), { K::aadhaar } },
        { words(u"aadhar"), { K::aadhaar } },
        { words(u"otps"), { K::otp } },
        { words(u"otp"), { K::otp } },
        { words(u"secrets"), { K::apiKey, K::privateKey, K::password } },
    };
    return list;
}

// ---------------------------------------------------------------------------------
// Tokens and the loop

QueryParser::QueryParser(const QDateTime &now, const Calendar &calendar)
    : m_now(now)
    , m_calendar(calendar)
{
}

QueryParser QueryParser::current()
{
    return QueryParser(Clock::now(), Calendar::current());
}

QStringList QueryParser::tokenize(const QString &text)
{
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
        if (start == i)
            continue;
        QStringView piece = QStringView(lowered).mid(start, i - start);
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
        if (parseContent(cursor, spec, seenPhrases) || parseNeverOpened(cursor, spec)
            || parseDate(cursor, spec) || parseSize(cursor, spec) || parseSource(cursor, spec)
            || parsePlace(cursor, spec) || parseSensitive(cursor, spec) || parseKind(cursor, spec)
            || parseSort(cursor, spec))
            continue;
        const QString &token = cursor.tokens.at(cursor.index);
        ++cursor.index;
        if (stopWords().contains(token) || prepositions().contains(token))
            continue;
        QString key = nfcOf(token);
        if (seenTerms.contains(key))
            continue;
        seenTerms.insert(std::move(key));
        spec.terms << token;
    }
    return spec;
}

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

const QStringList *QueryParser::firstMatch(const QList<QStringList> &sequences,
                                           const TokenCursor &cursor)
{
    for (const QStringList &sequence : sequences) {
        if (matchesWords(sequence, cursor))
            return &sequence;
    }
    return nullptr;
}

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
        if (collected.isEmpty()
            && (kindWords().contains(token) || sourceAliases().contains(token)))
            break;
        collected << token;
    }
    qsizetype first = 0;
    while (first < collected.size() && stopWords().contains(collected.at(first)))
        ++first;
    if (first == collected.size())
        return false;
    cursor.index = position;
    const QString phrase = collected.mid(first).join(u' ');
    QString key = nfcOf(phrase);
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

std::optional<QueryParser::SizeAmount> QueryParser::parseSizeAmount(const TokenCursor &cursor,
                                                                    qsizetype offset)
{
    const auto token = tokenAt(cursor, offset);
    if (!token)
        return std::nullopt;
    const auto bytes = [](double number, qint64 multiplier) -> std::optional<qint64> {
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
        if (k == text.size() && k > numberEnd) {
            const auto unit = sizeUnits().constFind(text.mid(numberEnd));
            const auto number = DecimalText::number(QStringView(text).left(numberEnd));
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

bool QueryParser::parseSize(TokenCursor &cursor, QuerySpec &spec)
{
    for (int bound = 0; bound < 2; ++bound) {
        const auto &phrases = bound == 0 ? sizeAtLeastPhrases() : sizeAtMostPhrases();
        for (const QStringList &phrase : phrases) {
            if (!matchesWords(phrase, cursor))
                continue;
            const auto amount = parseSizeAmount(cursor, phrase.size());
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
                spec.minSize = std::min(first->bytes, second->bytes);
                spec.maxSize = std::max(first->bytes, second->bytes);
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
    for (const auto &[phrase, kind] : kindPhrases()) {
        if (matchesWords(phrase, cursor)) {
            spec.kinds.insert(kind);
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

bool addSource(TokenCursor &cursor, QuerySpec &spec, const SourceFilter &source, qsizetype used)
{
    if (!spec.sources.contains(source))
        spec.sources << source;
    cursor.index += used;
    return true;
}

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
            if (spec.sources.isEmpty())
                spec.sources << SourceFilter::anyDownload();
            cursor.index += 1;
            return true;
        }
    } else if (isOneOf(first, { u"from", u"via", u"on", u"in", u"through", u"off" })) {
        preposition = *first;
        sourcePreposition = preposition == u"from" || preposition == u"via" || preposition == u"off";
        skip = 1;
    }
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
    if (w == u"google" && is(tokenAt(cursor, skip + 1), u"drive"))
        return addSource(cursor, spec, SourceFilter::brand(u"gdrive"_s), skip + 2);
    if (const auto alias = sourceAliases().constFind(w); alias != sourceAliases().cend())
        return addSource(cursor, spec, SourceFilter::brand(*alias), skip + 1);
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

bool QueryParser::parsePlace(TokenCursor &cursor, QuerySpec &spec)
{
    qsizetype skip = 0;
    const bool preposition =
        isOneOf(tokenAt(cursor, 0), { u"in", u"on", u"at", u"inside", u"from", u"under" });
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
    cursor.index += skip + 1 + (takesNext ? 1 : 0);
    return true;
}

bool QueryParser::parseSensitive(TokenCursor &cursor, QuerySpec &spec)
{
    for (const auto &[phrase, kinds] : sensitivePhrases()) {
        if (!matchesWords(phrase, cursor))
            continue;
        if (kinds.isEmpty())
            spec.anySensitive = true;
        else
            spec.sensitiveKinds.unite(kinds);
        cursor.index += phrase.size();
        if (isOneOf(tokenAt(cursor, 0), { u"info", u"information", u"data", u"items" }))
            cursor.index += 1;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------
// Dates

std::optional<qint64> QueryParser::parseCount(const std::optional<QString> &token)
{
    if (!token)
        return std::nullopt;
    if (const auto value = DecimalText::integer(*token)) {
        // Every 64-bit count but the one whose negation does not fit.
        if (*value == std::numeric_limits<qint64>::min())
            return std::nullopt;
        return *value;
    }
    if (const auto word = numberWords().constFind(*token); word != numberWords().cend())
        return *word;
    return std::nullopt;
}

std::optional<int> QueryParser::parseYear(const std::optional<QString> &token)
{
    if (!token || token->size() != 4)
        return std::nullopt;
    const auto value = DecimalText::integer(*token);
    if (!value || *value < 1990 || *value > 2100)
        return std::nullopt;
    return int(*value);
}

std::optional<std::pair<QDateTime, QDateTime>> QueryParser::monthInterval(int month,
                                                                          int year) const
{
    const auto first = m_calendar.dateOf(year, month, 1);
    if (!first)
        return std::nullopt;
    return m_calendar.interval(Calendar::Unit::month, *first);
}

std::optional<std::pair<QDateTime, QDateTime>> QueryParser::yearInterval(int year) const
{
    const auto first = m_calendar.dateOf(year, 1, 1);
    if (!first)
        return std::nullopt;
    return m_calendar.interval(Calendar::Unit::year, *first);
}

std::optional<QueryParser::MonthOrYear>
QueryParser::parseMonthOrYear(const TokenCursor &cursor, qsizetype offset, bool allowBareMay) const
{
    const auto w = tokenAt(cursor, offset);
    if (!w)
        return std::nullopt;
    if (const auto month = monthNumbers().constFind(*w); month != monthNumbers().cend()) {
        const int m = *month;
        const auto year = parseYear(tokenAt(cursor, offset + 1));
        const bool bareMaySkipped = *w == u"may" && !allowBareMay && !year;
        if (!bareMaySkipped) {
            const QString name = m_calendar.monthName(m);
            std::optional<std::pair<QDateTime, QDateTime>> interval;
            if (year && (interval = monthInterval(m, *year)))
                return MonthOrYear { interval->first, interval->second,
                                     name + u' ' + QString::number(*year), 2 };
            const QDate today = m_calendar.localDate(m_now);
            const int y = today.year() - (today.month() < m ? 1 : 0);
            if ((interval = monthInterval(m, y)))
                return MonthOrYear { interval->first, interval->second, name, 1 };
        }
    }
    if (const auto year = parseYear(w)) {
        if (const auto interval = yearInterval(*year))
            return MonthOrYear { interval->first, interval->second, QString::number(*year), 1 };
    }
    return std::nullopt;
}

bool QueryParser::parseDate(TokenCursor &cursor, QuerySpec &spec) const
{
    using Unit = Calendar::Unit;
    const auto t = [&](qsizetype i) { return tokenAt(cursor, i); };
    const auto unitOf = [](const std::optional<QString> &token) -> std::optional<Unit> {
        if (!token)
            return std::nullopt;
        const auto unit = calendarUnits().constFind(*token);
        if (unit == calendarUnits().cend())
            return std::nullopt;
        return *unit;
    };
    const QDateTime today = m_calendar.startOfDay(m_now);
    const auto finish = [&](DateFilter filter, qsizetype used) {
        spec.date = std::move(filter);
        cursor.index += used;
        return true;
    };
    const auto preset = [&](DatePreset preset, const QString &label, qsizetype used) {
        DateFilter filter = preset.filter(m_now, m_calendar);
        filter.label = label;
        return finish(std::move(filter), used);
    };

    // 1. An optional lead word ("in", "from", …), seen by the fixed phrases, the
    // look-back count and the month-or-year forms only.
    const qsizetype k = t(0) && dateLeadWords().contains(*t(0)) ? 1 : 0;

    // 2. Fixed phrases.
    const auto a = t(k);
    const auto b = t(k + 1);
    if (is(a, u"today"))
        return preset(DatePreset::today, u"Today"_s, k + 1);
    if (is(a, u"yesterday"))
        return preset(DatePreset::yesterday, u"Yesterday"_s, k + 1);
    if (is(a, u"this") && is(b, u"week")) {
        std::optional<QDateTime> start;
        if (const auto week = m_calendar.interval(Unit::week, m_now))
            start = week->first;
        return finish(DateFilter(start, std::nullopt, u"This week"_s), k + 2);
    }
    if (isOneOf(a, { u"last", u"past", u"previous" }) && is(b, u"week"))
        return preset(DatePreset::last7Days, u"Last week"_s, k + 2);
    if (is(a, u"this") && is(b, u"month"))
        return preset(DatePreset::thisMonth, u"This month"_s, k + 2);
    if (isOneOf(a, { u"last", u"previous" }) && is(b, u"month"))
        return preset(DatePreset::lastMonth, u"Last month"_s, k + 2);
    if (is(a, u"past") && is(b, u"month"))
        return preset(DatePreset::last30Days, u"Past month"_s, k + 2);
    if (is(a, u"this") && is(b, u"year"))
        return preset(DatePreset::thisYear, u"This year"_s, k + 2);
    if (isOneOf(a, { u"last", u"previous" }) && is(b, u"year"))
        return preset(DatePreset::lastYear, u"Last year"_s, k + 2);
    if (is(a, u"past") && is(b, u"year"))
        return finish(DateFilter(m_calendar.shift(today, Unit::year, -1), std::nullopt,
                                 u"Past year"_s),
                      k + 2);
    if (k == 0 && is(a, u"recently") && !isOneOf(b, { u"opened", u"used" }))
        return preset(DatePreset::last30Days, u"Recently"_s, 1);
    if (k == 0 && is(a, u"lately"))
        return preset(DatePreset::last30Days, u"Recently"_s, 1);

    // 3. "last 3 days", "past few wks".
    if (isOneOf(a, { u"last", u"past", u"previous" })) {
        const auto n = parseCount(t(k + 1));
        const auto unit = unitOf(t(k + 2));
        if (n && unit)
            return finish(DateFilter(m_calendar.shift(today, *unit, -*n), std::nullopt,
                                     u"Last "_s + countText(*n) + u' ' + *t(k + 2)),
                          k + 3);
    }

    // 4. "older than 6 months", "more than 2 years old".
    if (isOneOf(t(0), { u"older", u"more", u"over", u"at" })
        && isOneOf(t(1), { u"than", u"least" })) {
        const auto n = parseCount(t(2));
        const auto unit = unitOf(t(3));
        if (n && unit) {
            const bool older = is(t(0), u"older");
            if (older || is(t(4), u"old"))
                return finish(DateFilter(std::nullopt, m_calendar.shift(today, *unit, -*n),
                                         u"Older than "_s + countText(*n) + u' ' + *t(3)),
                              older ? 4 : 5);
        }
    }

    // 5. "over a year old".
    if (is(t(0), u"over")) {
        const auto n = parseCount(t(1));
        const auto unit = unitOf(t(2));
        if (n && unit && is(t(3), u"old"))
            return finish(DateFilter(std::nullopt, m_calendar.shift(today, *unit, -*n),
                                     u"Older than "_s + countText(*n) + u' ' + *t(2)),
                          4);
    }

    // 6. "3 days ago", "2 months old".
    if (const auto n = parseCount(t(0))) {
        const auto unit = unitOf(t(1));
        if (unit && isOneOf(t(2), { u"ago", u"old" })) {
            if (is(t(2), u"ago")) {
                const QDateTime then = m_calendar.shift(m_now, *unit, -*n);
                if (const auto interval = m_calendar.interval(*unit, then))
                    return finish(DateFilter(interval->first, interval->second,
                                             countText(*n) + u' ' + *t(1) + u" ago"_s),
                                  3);
            }
            return finish(DateFilter(std::nullopt, m_calendar.shift(today, *unit, -*n),
                                     u"Older than "_s + countText(*n) + u' ' + *t(1)),
                          3);
        }
    }

    // 7. "newer than 10 days".
    if (is(t(0), u"newer") && is(t(1), u"than")) {
        const auto n = parseCount(t(2));
        const auto unit = unitOf(t(3));
        if (n && unit)
            return finish(DateFilter(m_calendar.shift(today, *unit, -*n), std::nullopt,
                                     u"Last "_s + countText(*n) + u' ' + *t(3)),
                          4);
    }

    // 8. "between june and august", in either order.
    if (is(t(0), u"between")) {
        if (const auto first = parseMonthOrYear(cursor, 1, true);
            first && is(t(1 + first->tokens), u"and")) {
            if (const auto second = parseMonthOrYear(cursor, 2 + first->tokens, true)) {
                const bool swapped = second->start < first->start;
                const MonthOrYear &early = swapped ? *second : *first;
                const MonthOrYear &late = swapped ? *first : *second;
                return finish(DateFilter(early.start, late.end,
                                         first->label + u" – "_s + second->label),
                              2 + first->tokens + second->tokens);
            }
        }
    }

    // 9. "before 2020", "after march 2024", "since may".
    if (isOneOf(t(0), { u"before", u"after", u"since" })) {
        if (const auto month = parseMonthOrYear(cursor, 1, true)) {
            const qsizetype used = 1 + month->tokens;
            if (is(t(0), u"before"))
                return finish(DateFilter(std::nullopt, month->start, u"Before "_s + month->label),
                              used);
            if (is(t(0), u"after"))
                return finish(DateFilter(month->end, std::nullopt, u"After "_s + month->label),
                              used);
            return finish(DateFilter(month->start, std::nullopt, u"Since "_s + month->label), used);
        }
    }

    // 10. "march", "in may", "march 2024", "2023".
    if (const auto month = parseMonthOrYear(cursor, k, k == 1))
        return finish(DateFilter(month->start, month->end, month->label), k + month->tokens);

    return false;
}

} // namespace folby
