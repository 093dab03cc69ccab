/*
 * Holds the vocabulary the parsing steps compare tokens with. Each table is a function-local
 * static, filled on the first call and handed out by const reference, so callers share one copy
 * and initialisation is safe when several threads arrive together. Entries are lower-case because
 * the tokens are, and a phrase is stored as a list of its words so that it can be matched token by
 * token. In the phrase lists the order can matter, since a search takes the first match; in the
 * sets and hashes it does not. Many words stand in several tables, and the order of the parser's
 * steps decides which meaning wins.
 */
#include "FolbyCore/QueryParser.h"

#include <QHash>

#include <vector>

namespace folby {

using namespace Qt::StringLiterals;

namespace {

// Splits at every single space, so a doubled space in an entry would add an empty word that spoils
// the match. A single word gives a list of one.
QStringList words(const char16_t *text) { return QString::fromUtf16(text).split(u' '); }

// Keeps the entries in the order written, which firstMatch() relies on when one phrase begins
// another.
QList<QStringList> sequences(std::initializer_list<const char16_t *> texts)
{
    QList<QStringList> list;
    for (const char16_t *text : texts)
        list << words(text);
    return list;
}

// Takes each text whole, without splitting, so an entry has to be a single word to equal a token.
QSet<QString> wordSet(std::initializer_list<const char16_t *> texts)
{
    QSet<QString> set;
    for (const char16_t *text : texts)
        set.insert(QString::fromUtf16(text));
    return set;
}

} // namespace

// ---------------------------------------------------------------------------------
// Word tables

const QSet<QString> &QueryParser::stopWords()
{
    // These words are dropped only after every step has passed on them, so they can still carry
    // meaning elsewhere: "a" counts as 1 in "a week ago", "and" joins the two dates after
    // "between", and "one" opens "one time codes".
    static const QSet<QString> set = wordSet({
        u"the",
        u"a",
        u"an",
        u"my",
        u"me",
        u"all",
        u"any",
        u"some",
        u"show",
        u"find",
        u"get",
        u"give",
        u"list",
        u"search",
        u"files",
        u"file",
        u"stuff",
        u"things",
        u"items",
        u"item",
        u"that",
        u"which",
        u"are",
        u"is",
        u"was",
        u"were",
        u"of",
        u"for",
        u"to",
        u"and",
        u"or",
        u"i",
        u"want",
        u"see",
        u"where",
        u"did",
        u"put",
        u"there",
        u"those",
        u"these",
        u"please",
        u"can",
        u"you",
        u"what",
        u"whats",
        u"it",
        u"its",
        u"had",
        u"have",
        u"got",
        u"saved",
        u"taken",
        u"made",
        u"created",
        u"added",
        u"where's",
        u"look",
        u"looking",
        u"every",
        u"just",
        u"only",
        u"also",
        u"one",
        u"ones",
        u"copy",
        u"copies",
    });
    return set;
}

const QSet<QString> &QueryParser::prepositions()
{
    // Dropped like stop words when no step has used them. Several also open a constraint: "since"
    // and "between" start dates, and "over" and "under" start sizes. A leftover preposition
    // therefore does not turn into a search term.
    static const QSet<QString> set
        = wordSet({ u"in", u"on", u"at", u"from", u"with", u"by", u"since", u"before", u"after",
            u"during", u"inside", u"between", u"over", u"under", u"than", u"via", u"about" });
    return set;
}

const QList<QStringList> &QueryParser::contentWords()
{
    // "with text" has to stand above "with". Otherwise the shorter entry would match first and
    // "text" would be left over as part of what follows. Put any new phrase that starts with
    // "with" or "about" above the bare word.
    static const QList<QStringList> list = sequences({
        u"containing",
        u"contains",
        u"that says",
        u"that say",
        u"saying",
        u"mentioning",
        u"mentions",
        u"with text",
        u"with the text",
        u"with",
        u"about",
    });
    return list;
}

const QSet<QString> &QueryParser::phraseEndWords()
{
    // Most of these are the first words of other constraints, given as single words: "bigger"
    // stands for "bigger than", "never" for "never opened", "last" for "last week". When a new
    // opening word is added to a size, date or sort table, check whether it belongs here too.
    static const QSet<QString> set = wordSet({
        u"from",
        u"in",
        u"on",
        u"over",
        u"under",
        u"older",
        u"newer",
        u"between",
        u"before",
        u"after",
        u"since",
        u"today",
        u"yesterday",
        u"last",
        u"this",
        u"past",
        u"never",
        u"bigger",
        u"larger",
        u"smaller",
        u"taken",
        u"downloaded",
        u"sorted",
        u"largest",
        u"biggest",
        u"newest",
        u"oldest",
        u"and",
    });
    return set;
}

const QList<QStringList> &QueryParser::neverOpenedPhrases()
{
    // No entry begins another when compared word by word, so the order is free. "never open" does
    // not cover "never opened", because whole tokens are compared; each form needs its own entry.
    static const QList<QStringList> list = sequences({
        u"never opened",
        u"never been opened",
        u"not opened",
        u"never used",
        u"havent opened",
        u"haven't opened",
        u"never open",
        u"unopened",
        u"untouched",
        u"unused",
    });
    return list;
}

const QList<QStringList> &QueryParser::sizeAtLeastPhrases()
{
    // "more than", "over" and "at least" can also open an age. The date step runs first but wants
    // a calendar unit and a closing "old", so it takes "over 2 years old" and leaves "over 5 mb"
    // for the size step. The table does not tell ">" from ">=".
    static const QList<QStringList> list = sequences({
        u"bigger than",
        u"larger than",
        u"greater than",
        u"more than",
        u"over",
        u"above",
        u"at least",
        u">",
        u">=",
        u"heavier than",
        u"exceeding",
    });
    return list;
}

const QList<QStringList> &QueryParser::sizeAtMostPhrases()
{
    // The opposite bound to sizeAtLeastPhrases(). "at most" and "at least" share their first word,
    // so both words are needed to tell the direction. As there, "<" and "<=" are not told apart.
    static const QList<QStringList> list = sequences({
        u"smaller than",
        u"less than",
        u"under",
        u"below",
        u"at most",
        u"<",
        u"<=",
        u"lighter than",
        u"tinier than",
    });
    return list;
}

const QHash<QString, qint64> &QueryParser::sizeUnits()
{
    // Units are decimal, in steps of 1000 and not 1024: "2 gigs" is 2 × 1000000000 = 2000000000
    // bytes. "m" is megabytes here, and calendarUnits() has no "m", so "5 m" cannot become a date.
    static const QHash<QString, qint64> table = [] {
        QHash<QString, qint64> t;
        // The last value is too large for 32 bits, which is why the rows carry qint64 and that
        // literal is written with Q_INT64_C.
        const std::pair<std::vector<const char16_t *>, qint64> rows[] = {
            { { u"b", u"byte", u"bytes" }, 1 },
            { { u"kb", u"k", u"kilobytes" }, 1000 },
            { { u"mb", u"m", u"megs", u"meg", u"megabytes" }, 1000000 },
            { { u"gb", u"g", u"gigs", u"gig", u"gigabytes" }, 1000000000 },
            { { u"tb", u"terabytes" }, Q_INT64_C(1000000000000) },
        };
        // Spreads each row into one entry per spelling, so a lookup needs only the exact word. A
        // spelling listed twice would keep the later value.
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
    // Kinds named by two words, which a lookup of one token cannot find. Some of the words are
    // also in kindWords(), such as "recording", "doc" and "code"; they have the same kind there,
    // and a change to one table should be carried over to the other.
    static const QList<std::pair<QStringList, FileKind>> list = [] {
        QList<std::pair<QStringList, FileKind>> l;
        const std::pair<std::vector<const char16_t *>, FileKind> rows[] = {
            { { u"screen shot", u"screen shots" }, FileKind::screenshot },
            { { u"screen recording", u"screen recordings", u"screen capture", u"screen captures",
                  u"screen record", u"screen records" },
                FileKind::screenRecording },
            { { u"disk image", u"disk images" }, FileKind::diskImage },
            { { u"text file", u"text files" }, FileKind::text },
            { { u"voice memo", u"voice memos", u"voice note", u"voice notes" }, FileKind::audio },
            { { u"word doc", u"word docs", u"google doc" }, FileKind::document },
            { { u"source code" }, FileKind::code },
        };
        // Each text becomes its own pair, in row order, so the first row's two spellings come
        // before those of the second.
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
    // Lookups are exact, so singular and plural are listed separately. A word can have only one
    // kind. "documents" is also the end of "id documents", but the sensitive step runs before the
    // kind step and can take that phrase whole.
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
        // A word placed in two rows would silently end up with the kind of the later row.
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
    // Extensions are written without a dot. Those that also name a kind, such as "pdf", "zip",
    // "dmg", "doc" and "ppt", are in kindWords() instead, and no word is in both tables. Keep it
    // so, or the result will depend on which table is asked first.
    static const QSet<QString> set = wordSet({
        u"png",
        u"jpg",
        u"jpeg",
        u"heic",
        u"heif",
        u"gif",
        u"tiff",
        u"webp",
        u"svg",
        u"psd",
        u"raw",
        u"dng",
        u"mov",
        u"mp4",
        u"m4v",
        u"mkv",
        u"avi",
        u"webm",
        u"mp3",
        u"m4a",
        u"wav",
        u"flac",
        u"aac",
        u"docx",
        u"xlsx",
        u"xls",
        u"csv",
        u"pptx",
        u"txt",
        u"rtf",
        u"json",
        u"xml",
        u"html",
        u"epub",
        u"iso",
        u"rar",
        u"7z",
        u"tar",
        u"gz",
        u"md",
        u"py",
        u"swift",
        u"js",
        u"ts",
        u"ai",
        u"sketch",
        u"fig",
    });
    return set;
}

const QList<std::pair<QStringList, ResultSort>> &QueryParser::sortPhrases()
{
    // A match starts at the cursor, so "sorted by size" is needed beside "by size". Without it
    // "sorted" would be passed over by itself and, being neither a stop word nor a preposition,
    // become a search term. "most recent" does the same for "most". "recently opened" gets this
    // far only because parseDate() declines "recently" before "opened".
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
    // These words may stand before a date without changing its bounds: "around march" gives the
    // same range as "march". "before", "after" and "since" are absent because they do change them.
    // A word added here also lets a bare "may" after it count as the month.
    static const QSet<QString> set
        = wordSet({ u"from", u"in", u"during", u"on", u"of", u"within", u"around" });
    return set;
}

const QHash<QString, int> &QueryParser::monthNumbers()
{
    // Numbers run from 1 to 12 because they are compared with QDate::month() and passed to the
    // calendar as months. "may" is listed like the rest; parseMonthOrYear() decides whether it is
    // meant as a month.
    static const QHash<QString, int> table = {
        { u"january"_s, 1 },
        { u"jan"_s, 1 },
        { u"february"_s, 2 },
        { u"feb"_s, 2 },
        { u"march"_s, 3 },
        { u"mar"_s, 3 },
        { u"april"_s, 4 },
        { u"apr"_s, 4 },
        { u"may"_s, 5 },
        { u"june"_s, 6 },
        { u"jun"_s, 6 },
        { u"july"_s, 7 },
        { u"jul"_s, 7 },
        { u"august"_s, 8 },
        { u"aug"_s, 8 },
        { u"september"_s, 9 },
        { u"sep"_s, 9 },
        { u"sept"_s, 9 },
        { u"october"_s, 10 },
        { u"oct"_s, 10 },
        { u"november"_s, 11 },
        { u"nov"_s, 11 },
        { u"december"_s, 12 },
        { u"dec"_s, 12 },
    };
    return table;
}

const QHash<QString, int> &QueryParser::numberWords()
{
    // Used by parseCount() for tokens that are not digits. In "a few days ago" the "a" reads as 1
    // but "few" is no unit, so no date starts there; from the next word on, "few days ago" is 3
    // days ago.
    static const QHash<QString, int> table = {
        { u"a"_s, 1 },
        { u"an"_s, 1 },
        { u"one"_s, 1 },
        { u"two"_s, 2 },
        { u"three"_s, 3 },
        { u"four"_s, 4 },
        { u"five"_s, 5 },
        { u"six"_s, 6 },
        { u"seven"_s, 7 },
        { u"eight"_s, 8 },
        { u"nine"_s, 9 },
        { u"ten"_s, 10 },
        { u"twelve"_s, 12 },
        { u"couple"_s, 2 },
        { u"few"_s, 3 },
    };
    return table;
}

const QHash<QString, Calendar::Unit> &QueryParser::calendarUnits()
{
    using Unit = Calendar::Unit;
    // The values drive the date arithmetic, while the label shows the word as typed, so the
    // abbreviations here can appear in labels.
    static const QHash<QString, Calendar::Unit> table = {
        { u"day"_s, Unit::day },
        { u"days"_s, Unit::day },
        { u"week"_s, Unit::week },
        { u"weeks"_s, Unit::week },
        { u"wk"_s, Unit::week },
        { u"wks"_s, Unit::week },
        { u"month"_s, Unit::month },
        { u"months"_s, Unit::month },
        { u"mo"_s, Unit::month },
        { u"mos"_s, Unit::month },
        { u"year"_s, Unit::year },
        { u"years"_s, Unit::year },
        { u"yr"_s, Unit::year },
        { u"yrs"_s, Unit::year },
    };
    return table;
}

const QHash<QString, QString> &QueryParser::sourceAliases()
{
    // Several words can lead to one source: "openai" gives "chatgpt", "airdropped" gives "airdrop"
    // and "twitter" gives "x". A new alias must repeat an existing value letter for letter, or it
    // will name a different source.
    static const QHash<QString, QString> table = {
        { u"gmail"_s, u"gmail"_s },
        { u"whatsapp"_s, u"whatsapp"_s },
        { u"telegram"_s, u"telegram"_s },
        { u"slack"_s, u"slack"_s },
        { u"chatgpt"_s, u"chatgpt"_s },
        { u"openai"_s, u"chatgpt"_s },
        { u"claude"_s, u"claude"_s },
        { u"github"_s, u"github"_s },
        { u"twitter"_s, u"x"_s },
        { u"canva"_s, u"canva"_s },
        { u"notion"_s, u"notion"_s },
        { u"figma"_s, u"figma"_s },
        { u"discord"_s, u"discord"_s },
        { u"dropbox"_s, u"dropbox"_s },
        { u"youtube"_s, u"youtube"_s },
        { u"airdrop"_s, u"airdrop"_s },
        { u"airdropped"_s, u"airdrop"_s },
    };
    return table;
}

const QHash<QString, QString> &QueryParser::moreSourceAliases()
{
    // No key here is also in sourceAliases(). Most are everyday words that may be meant literally,
    // and a separate table lets calling code treat them differently. "email" leads to "gmail" but
    // "mail" to "mail", so the two are not synonyms.
    static const QHash<QString, QString> table = {
        { u"x"_s, u"x"_s },
        { u"mail"_s, u"mail"_s },
        { u"messages"_s, u"messages"_s },
        { u"imessage"_s, u"messages"_s },
        { u"drive"_s, u"gdrive"_s },
        { u"email"_s, u"gmail"_s },
    };
    return table;
}

const QList<std::pair<QStringList, QSet<SensitiveKind>>> &QueryParser::sensitivePhrases()
{
    using K = SensitiveKind;
    // Longer phrases stand above the words they begin with: "private keys" above "private",
    // "aadhaar card" above "aadhaar". Reversed, the short entry would match first, lose the
    // specific kind and leave "keys" behind. An entry may name several kinds, as "secrets" does
    // with three. An empty set, as for "sensitive", is still a match but names no particular kind,
    // so it must not be confused with finding nothing.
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

} // namespace folby
