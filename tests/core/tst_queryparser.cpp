/*
 * Checks how typed searches become a QuerySpec, and how typed commands become a DoCommand. The
 * table-driven tests build a parser from a fixed instant and a Calendar, parse a text, and compare
 * describe()'s one-line rendering of the spec with an expected string, so an unexpected extra
 * field fails a row just as a missing one does. Daylight saving rows compare the instants
 * themselves, and further tests call single parser steps on a token cursor, pin table sizes, and
 * feed random and very long texts. The tests share no mutable state; each builds the parser it
 * needs.
 */
#include "FolbyCore/DoCommand.h"
#include "FolbyCore/QueryParser.h"
#include "FolbyCore/Synonyms.h"

#include <QRandomGenerator>
#include <QTimeZone>
#include <QtTest>

#include <algorithm>

using namespace folby;
using namespace Qt::StringLiterals;

namespace {

// A compact, order-stable description of a spec: only the fields that are set,
// sets sorted, dates written in the calendar's zone ("2025-03-01", or with a
// time when it is not midnight).
QString describe(const QuerySpec &spec, const QTimeZone &zone)
{
    // Parts are appended in a fixed order: kinds, ext, date, min, max, sources, places, phrases,
    // terms, never, sort, sensitive, anySensitive. Expected strings must follow that order,
    // whatever the order of words in the text. An empty spec gives an empty string.
    QStringList parts;
    // Takes its list by value, so sorting leaves the spec alone. It serves the sets, whose
    // iteration order must not leak into the result. Sources, places, phrases and terms are joined
    // unsorted instead, because their order is part of what the rows check.
    auto sortedJoin = [](QStringList list) {
        std::sort(list.begin(), list.end());
        return list.join(u',');
    };
    // A missing bound becomes an empty string, so an open range reads "2025-03-15.." or
    // "..2024-09-15".
    auto day = [&](const std::optional<QDateTime> &instant) {
        if (!instant)
            return QString();
        // Without the conversion a Berlin midnight would not look like one: 2025-03-01 00:00 there
        // is 2025-02-28 23:00 in UTC and would print as "2025-02-28T23:00".
        const QDateTime local = instant->toTimeZone(zone);
        return local.time() == QTime(0, 0) ? local.toString(u"yyyy-MM-dd"_s)
                                           : local.toString(u"yyyy-MM-ddTHH:mm"_s);
    };
    if (!spec.kinds.isEmpty()) {
        QStringList kinds;
        for (const FileKind kind : spec.kinds)
            kinds << kind.rawValue();
        parts << u"kinds="_s + sortedJoin(kinds);
    }
    if (!spec.extensions.isEmpty())
        parts << u"ext="_s
                + sortedJoin(QStringList(spec.extensions.begin(), spec.extensions.end()));
    if (spec.date) {
        // The four values go to one arg() call, which fills the markers in a single pass, so a
        // percent sign in a label is not taken for a marker. The preset brings its own leading
        // blank: "'Last year' lastYear" has one, "'Past year'" ends at the quote.
        parts << u"date=%1..%2 '%3'%4"_s.arg(day(spec.date->start), day(spec.date->end),
            spec.date->label,
            spec.date->preset ? u" "_s + spec.date->preset->rawValue() : QString());
    }
    // Tests whether a value is present, not whether it is non-zero: a minimum of zero bytes still
    // prints as "min=0", which the underflow row in countsAndAmounts_data() relies on.
    if (spec.minSize)
        parts << u"min=%1"_s.arg(*spec.minSize);
    if (spec.maxSize)
        parts << u"max=%1"_s.arg(*spec.maxSize);
    if (!spec.sources.isEmpty()) {
        QStringList sources;
        for (const SourceFilter &source : spec.sources) {
            // Indexed by the numeric value of the source's kind, so the names must stand in the
            // order of the enumerators, and a new kind needs a name here before a spec holding it
            // can be described.
            static const char *const names[] = { "brand", "domain", "camera", "any" };
            // The payload follows a colon if there is one: "brand:gmail", but plain "any".
            sources << QLatin1String(names[int(source.kind())])
                    + (source.payload().isEmpty() ? QString() : u':' + source.payload());
        }
        parts << u"sources="_s + sources.join(u'|');
    }
    if (!spec.places.isEmpty()) {
        QStringList places;
        for (const Place &place : spec.places)
            places << place.toJson().keys().first();
        // A place is named by the first key of its JSON form, so that form must have at least one
        // key. Any value stored under the key does not show in the description.
        parts << u"places="_s + places.join(u'|');
    }
    if (!spec.phrases.isEmpty())
        parts << u"phrases="_s + spec.phrases.join(u'|');
    if (!spec.terms.isEmpty())
        parts << u"terms="_s + spec.terms.join(u'|');
    if (spec.neverOpened)
        parts << u"never"_s;
    if (spec.sort)
        parts << u"sort="_s + spec.sort->rawValue();
    if (!spec.sensitiveKinds.isEmpty()) {
        QStringList kinds;
        for (const SensitiveKind kind : spec.sensitiveKinds)
            kinds << kind.rawValue();
        parts << u"sensitive="_s + sortedJoin(kinds);
    }
    if (spec.anySensitive)
        parts << u"anySensitive"_s;
    return parts.join(u"; "_s);
}

// An id the platform has no data for gives an invalid zone rather than an error, which is why
// parses() checks isValid() before using it.
QTimeZone zone(const char *id) { return QTimeZone(QByteArray(id)); }

// Reads the numbers as wall time in the zone and returns the same instant in UTC. The hour
// defaults to noon: at(berlin, 2025, 3, 15) is 11:00 UTC, as Berlin is one hour ahead on that day.
QDateTime at(const QTimeZone &zone, int y, int m, int d, int h = 12, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), zone).toUTC();
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table for the
// slot of the same name without the ending, which then runs once per row and reads its columns
// with QFETCH.
class TestQueryParser : public QObject
{
    Q_OBJECT
private slots:
    void tokens_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("tokens");
        QTest::newRow("brackets and stop") << u"(Report)."_s << QStringList { u"report"_s };
        QTest::newRow("typographic apostrophe") << u"can’t"_s << QStringList { u"can't"_s };
        QTest::newRow("comparison split") << u">500MB"_s << QStringList { u">"_s, u"500mb"_s };
        // One comparison sign is split off the front and the rest stays together, so the second
        // sign remains attached to the number. The parser then finds no amount in it, and both
        // tokens end up as terms in parses_data().
        QTest::newRow("double comparison") << u">>5"_s << QStringList { u">"_s, u">5"_s };
        QTest::newRow("comparison alone") << u">"_s << QStringList { u">"_s };
        // The two-character sign has to be tried before the single one; otherwise the tokens would
        // be ">" and "=5mb", and the amount could not be read.
        QTest::newRow("at least kept whole") << u">=5mb"_s << QStringList { u">="_s, u"5mb"_s };
        QTest::newRow("inner dots kept") << u"a.b.c"_s << QStringList { u"a.b.c"_s };
        QTest::newRow("only dots") << u"..."_s << QStringList {};
        QTest::newRow("separators")
            << u"Q3,REPORT!x;y?\tz\nw\u00a0v"_s
            << QStringList { u"q3"_s, u"report"_s, u"x"_s, u"y"_s, u"z"_s, u"w"_s, u"v"_s };
        // Lower-casing must reach beyond ASCII, yet it is not case folding: the ß stays as it is
        // and does not become "ss".
        QTest::newRow("full case mapping")
            << u"ÉTÉ Straße"_s << QStringList { u"été"_s, u"straße"_s };
        QTest::newRow("quotes trimmed") << u"\"budget"_s << QStringList { u"budget"_s };
    }

    void tokens()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, tokens);
        QCOMPARE(QueryParser::tokenize(text), tokens);
    }

    // Texts parsed on Saturday 2025-03-15 at noon in Berlin, weeks from Sunday.
    void parses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Takes both values as QString because the streamed types must match the declared columns,
        // and streams them in the order in which the columns were added.
        auto row = [](const char *name, const QString &text, const QString &expected) {
            QTest::newRow(name) << text << expected;
        };
        // Stages and the leftover rule.
        row("empty", u""_s, u""_s);
        row("blank", u"   "_s, u""_s);
        // Stop words that no step has claimed are dropped, so a text made of them gives an empty
        // spec and not a list of terms.
        row("only stop words", u"show me all the files please"_s, u""_s);
        // Quoted text keeps its capitals, unlike the terms, which come from lower-cased tokens.
        // Taking the phrase out leaves the words on both sides as separate terms in their typed
        // order.
        row("quoted phrase", u"report \"Tax Return\" final"_s,
            u"phrases=Tax Return; terms=report|final"_s);
        row("curly quotes", u"“budget”"_s, u"phrases=budget"_s);
        row("unclosed quote", u"\"budget"_s, u"terms=budget"_s);
        // A pair of quotes around nothing but blanks gives no phrase and leaves nothing behind in
        // the terms.
        row("quotes around blanks", u"\"  \" x"_s, u"terms=x"_s);
        // Quoted phrases are not compared with each other, so the repeat is kept. Terms are ("cat
        // cat dog" gives two), and so is a content phrase that is already in the list.
        row("phrase twice", u"\"a b\" x \"a b\""_s, u"phrases=a b|a b; terms=x"_s);
        // A quoted match goes wherever its text stands in the text left so far, matched
        // or not: after a quote pair around blanks, and where an earlier removal joined
        // two quotes around a later phrase's text.
        row("match text beyond the matches", u"\"a\" x\" \"a\""_s, u"phrases=a; terms=x"_s);
        // Removing "x" with its quotes also hits the closing quote of "a", the x, and the opening
        // quote of "b". A blank takes its place, so what is left there reads "a b" in quotes, and
        // removing the last phrase takes that too. Had nothing been put in its place, "ab" would
        // remain as a term.
        row("match text formed by a removal", u"\"x\" \"a\"x\"b\" \"a b\""_s,
            u"phrases=x|a|b|a b"_s);
        row("repeated term", u"cat cat dog"_s, u"terms=cat|dog"_s);
        row("punctuation", u"Q3, REPORT!"_s, u"terms=q3|report"_s);
        row("apostrophe", u"can’t"_s, u"terms=can't"_s);
        row("repeat in any case", u"q3 q3 Q3"_s, u"terms=q3"_s);
        row("double comparison", u">>5"_s, u"terms=>|>5"_s);
        // Content phrases.
        row("kind then phrase", u"pdfs containing invoice"_s, u"kinds=pdf; phrases=invoice"_s);
        // The phrase stops before "from", and the leading "the" is dropped from it. "from march"
        // is then still there for the date step, which would be lost if the phrase ran to the end
        // of the text.
        row("phrase ends before from", u"containing the invoice from march"_s,
            u"date=2025-03-01..2025-04-01 'March'; phrases=invoice"_s);
        row("with text", u"with text hello world"_s, u"phrases=hello world"_s);
        row("with the text", u"with the text hello"_s, u"phrases=hello"_s);
        // Stop words are stripped at the front of a content phrase but kept further in: "tax for
        // me" stays whole, while "my tax" in the next row becomes "tax".
        row("stop words kept inside", u"mentioning tax for me"_s, u"phrases=tax for me"_s);
        row("leading stop word dropped", u"containing my tax"_s, u"phrases=tax"_s);
        // "with" is weaker than "containing": before a kind word it acts as a preposition and the
        // kind is recognised. "containing tax pdf" keeps the kind word in the phrase, and
        // "screenshots with password" further down does make a phrase.
        row("with as preposition", u"with pdf"_s, u"kinds=pdf"_s);
        row("kind word inside phrase", u"containing tax pdf"_s, u"phrases=tax pdf"_s);
        row("no phrase from source alias", u"about gmail"_s, u"sources=brand:gmail"_s);
        // Dropping the stop word would leave an empty phrase, so no phrase is made and
        // "containing" falls through to the terms.
        row("only a stop word", u"containing the"_s, u"terms=containing"_s);
        row("same phrase once", u"containing invoice from containing invoice"_s,
            u"phrases=invoice"_s);
        row("phrase takes the kind", u"containing invoice pdf"_s, u"phrases=invoice pdf"_s);
        // Never opened.
        row("never been opened", u"never been opened pdfs"_s, u"kinds=pdf; never"_s);
        // The typographic apostrophe has become a plain one in the tokens, which lets the phrase
        // match.
        row("haven't opened", u"haven’t opened"_s, u"never"_s);
        // Sizes.
        row("bigger than", u"bigger than 10mb"_s, u"min=10000000"_s);
        // Units are decimal, so 2 gb is 2 × 1000³ = 2000000000 bytes and 512 kb is 512000. The
        // amount and its unit may be one token or two.
        row("under two tokens", u"under 2 gb"_s, u"max=2000000000"_s);
        row("fraction", u"larger than 1.5gb"_s, u"min=1500000000"_s);
        row("more than size", u"more than 512 kb"_s, u"min=512000"_s);
        row("fraction of k", u"smaller than 0.5k"_s, u"max=500"_s);
        // The smaller amount becomes the minimum whatever the typed order; taken as typed, 5 MB to
        // 1 MB would be a range that no size fits.
        row("range reversed", u"between 5mb and 1mb"_s, u"min=1000000; max=5000000"_s);
        row("range then kind", u"between 1 mb and 3 mb pdfs"_s,
            u"kinds=pdf; min=1000000; max=3000000"_s);
        // Number words count in dates ("past three days") but not in sizes, so the comparison
        // fails as a whole and its words become terms, except for the stop word "than".
        row("number word is no amount", u"bigger than ten mb"_s, u"terms=bigger|ten|mb"_s);
        row("size word", u"huge videos"_s, u"kinds=video; min=100000000"_s);
        row("small", u"small"_s, u"max=1000000"_s);
        // A later size of the same sort replaces the earlier one, so the minimum here is 1 GB and
        // the 5 MB are gone.
        row("later size wins", u"bigger than 5mb bigger than 1gb"_s, u"min=1000000000"_s);
        row("over without amount", u"over budget"_s, u"terms=budget"_s);
        row("at least sign", u">=5mb"_s, u"min=5000000"_s);
        row("less than sign", u"<1gb"_s, u"max=1000000000"_s);
        row("unit with s", u"over 10mbs"_s, u"terms=10mbs"_s);
        // The number can be read, but 10²⁰ × 10¹² is 10³² bytes, too many for a 64-bit count. The
        // size is refused, not clamped, and its words become terms.
        row("huge amount", u"bigger than 99999999999999999999 tb"_s,
            u"terms=bigger|99999999999999999999|tb"_s);
        // Amounts may carry an exponent: 1e3 × 1000 bytes is 1000000.
        row("exponent amount", u"under 1e3 kb"_s, u"max=1000000"_s);
        // Kinds and sorts.
        row("two-word kind", u"screen shots"_s, u"kinds=screenshot"_s);
        // One typed word may stand for several extensions; "jpeg" covers both spellings, while
        // "png" stands for itself and "pdf" sets a kind instead of an extension.
        row("jpeg", u"jpeg"_s, u"ext=jpeg,jpg"_s);
        row("png", u"png"_s, u"ext=png"_s);
        row("pdf is a kind", u"pdf"_s, u"kinds=pdf"_s);
        row("text files", u"text files"_s, u"kinds=text"_s);
        row("sorted by size", u"sorted by size"_s, u"sort=largest"_s);
        row("later sort wins", u"largest oldest"_s, u"sort=oldest"_s);
        row("newest oldest", u"newest oldest"_s, u"sort=oldest"_s);
        row("recently opened", u"recently opened"_s, u"sort=recentlyOpened"_s);
        // "recently" alone is a date, but not before "opened" or "used". "recently opened" is a
        // sort; "recently used" is neither, so both words become terms.
        row("recently used", u"recently used"_s, u"terms=recently|used"_s);
        // Sources.
        row("from my iphone", u"from my iphone"_s, u"sources=camera:Apple"_s);
        row("iphone photos", u"iphone photos"_s, u"kinds=photo; sources=camera:Apple"_s);
        row("from phone", u"from phone"_s, u"sources=camera:Apple"_s);
        // Some words name a source just after a word such as "from" or "via", because alone they
        // are too common. "phone", "drive" and "x" stay terms without it, and "on" is not enough
        // for "pixel", whereas "iphone" and "twitter" need no lead.
        row("phone alone", u"phone"_s, u"terms=phone"_s);
        row("via pixel", u"via pixel"_s, u"sources=camera:Google"_s);
        row("on pixel", u"on pixel"_s, u"terms=pixel"_s);
        row("from samsung", u"from samsung"_s, u"sources=camera:samsung"_s);
        row("google drive", u"google drive"_s, u"sources=brand:gdrive"_s);
        row("from google drive", u"from google drive pdf"_s, u"kinds=pdf; sources=brand:gdrive"_s);
        row("from drive", u"from drive"_s, u"sources=brand:gdrive"_s);
        row("drive alone", u"drive"_s, u"terms=drive"_s);
        row("twitter", u"twitter"_s, u"sources=brand:x"_s);
        row("x alone", u"x"_s, u"terms=x"_s);
        row("from x", u"from x"_s, u"sources=brand:x"_s);
        row("from email", u"from email"_s, u"sources=brand:gmail"_s);
        row("repeated source", u"gmail gmail"_s, u"sources=brand:gmail"_s);
        row("downloaded", u"downloaded"_s, u"sources=any"_s);
        row("downloaded from the web", u"downloaded from the web pdf"_s,
            u"kinds=pdf; sources=any"_s);
        row("downloaded via slack", u"downloaded via slack"_s, u"sources=brand:slack"_s);
        // "downloaded" gives the general source "any" when no particular source is named. With one
        // named, before it as here or after it as in "downloaded via slack", the named source
        // stands alone.
        row("downloaded after a source", u"gmail downloaded"_s, u"sources=brand:gmail"_s);
        row("host", u"from www.example.com"_s, u"sources=domain:example.com"_s);
        row("no letter no host", u"from 1.5"_s, u"terms=1.5"_s);
        // Places.
        row("on desktop", u"on desktop"_s, u"places=desktop"_s);
        row("from downloads", u"from downloads"_s, u"places=downloads"_s);
        // "documents" is a kind by itself; "in" before it or "folder" after it makes it a place.
        // "music" is stricter: "in music" still means audio, and it takes "folder" to mean the
        // place.
        row("documents alone", u"documents"_s, u"kinds=document"_s);
        row("in documents", u"in documents"_s, u"places=documents"_s);
        row("documents folder", u"documents folder"_s, u"places=documents"_s);
        row("in music", u"in music"_s, u"kinds=audio"_s);
        row("in music folder", u"in music folder"_s, u"places=music"_s);
        row("in my downloads folder", u"in my downloads folder"_s, u"places=downloads"_s);
        row("download alone", u"download"_s, u"terms=download"_s);
        row("icloud drive", u"icloud drive"_s, u"places=icloud"_s);
        row("external drive", u"on external drive"_s, u"places=external"_s);
        row("sd card", u"sd card"_s, u"places=external"_s);
        // Places keep the order of their first mention, and the repeat is dropped. describe() does
        // not sort them, so the row would notice a change of order.
        row("places in order", u"downloads desktop downloads"_s, u"places=downloads|desktop"_s);
        // Sensitive data.
        row("private keys", u"private keys"_s, u"sensitive=privateKey"_s);
        row("private", u"private"_s, u"anySensitive"_s);
        row("bank details data", u"bank details data"_s, u"sensitive=bank"_s);
        // One phrase can stand for several sensitive kinds. They form a set, so the expected names
        // are in alphabetical order.
        row("secrets", u"secrets"_s, u"sensitive=apiKey,password,privateKey"_s);
        // Dates.
        row("today", u"today"_s, u"date=2025-03-15.. 'Today' today"_s);
        row("from today", u"from today"_s, u"date=2025-03-15.. 'Today' today"_s);
        // A range ends at the start of the day after its last day, so one day runs from midnight
        // to midnight. A range that reaches up to now has no end, as for "today".
        row("yesterday", u"yesterday"_s, u"date=2025-03-14..2025-03-15 'Yesterday' yesterday"_s);
        row("last month", u"last month"_s, u"date=2025-02-01..2025-03-01 'Last month' lastMonth"_s);
        row("this month", u"this month"_s, u"date=2025-03-01.. 'This month' thisMonth"_s);
        // "past month" counts 30 days back from the start of today, 15 March to 13 February, and
        // stays open. "last month" above is the whole calendar month with an end. "past year" and
        // "last year" differ in the same way.
        row("past month", u"past month"_s, u"date=2025-02-13.. 'Past month' last30Days"_s);
        // "last week" means seven days back from today, 15 to 8 March, not the previous calendar
        // week; "this week" does start at the calendar's first weekday, here Sunday 9 March.
        row("last week", u"last week"_s, u"date=2025-03-08.. 'Last week' last7Days"_s);
        row("past year", u"past year"_s, u"date=2024-03-15.. 'Past year'"_s);
        row("last year", u"last year"_s, u"date=2024-01-01..2025-01-01 'Last year' lastYear"_s);
        row("this year", u"this year"_s, u"date=2025-01-01.. 'This year' thisYear"_s);
        row("this week", u"this week"_s, u"date=2025-03-09.. 'This week'"_s);
        row("recently", u"recently"_s, u"date=2025-02-13.. 'Recently' last30Days"_s);
        row("lately", u"lately"_s, u"date=2025-02-13.. 'Recently' last30Days"_s);
        row("last 3 days", u"last 3 days"_s, u"date=2025-03-12.. 'Last 3 days'"_s);
        row("past three days", u"past three days"_s, u"date=2025-03-12.. 'Last 3 days'"_s);
        row("previous 3 days", u"previous 3 days"_s, u"date=2025-03-12.. 'Last 3 days'"_s);
        // "few" counts as three, so the start lies 21 days before 15 March, on 22 February. The
        // label shows the number, but keeps the unit as it was typed.
        row("last few wks", u"last few wks"_s, u"date=2025-02-22.. 'Last 3 wks'"_s);
        row("last eleven days", u"last eleven days"_s, u"terms=last|eleven|days"_s);
        row("older than 6 months", u"older than 6 months"_s,
            u"date=..2024-09-15 'Older than 6 months'"_s);
        row("more than 2 years old", u"more than 2 years old"_s,
            u"date=..2023-03-15 'Older than 2 years'"_s);
        // "more than" with a time span needs a closing "old" to be a date. Without it the size
        // step finds no unit of size either, so the words become terms.
        row("more than 2 years", u"more than 2 years"_s, u"terms=more|2|years"_s);
        row("over a year old", u"over a year old"_s, u"date=..2024-03-15 'Older than 1 year'"_s);
        // The date step must see "over" before the size step and the leftover rule do, since the
        // same word opens sizes such as "over 500 mb".
        row("over as date before size", u"over 2 years old pdfs"_s,
            u"kinds=pdf; date=..2023-03-15 'Older than 2 years'"_s);
        row("3 days ago", u"3 days ago"_s, u"date=2025-03-12..2025-03-13 '3 days ago'"_s);
        // "ago" picks a whole calendar unit. The week holding Saturday 15 March began on Sunday 9
        // March, so one week ago is 2 to 9 March. In the same way "1 month ago" is all of
        // February, while "2 months old" has just an end, counted back from today.
        row("a week ago", u"a week ago"_s, u"date=2025-03-02..2025-03-09 '1 week ago'"_s);
        row("1 month ago", u"1 month ago"_s, u"date=2025-02-01..2025-03-01 '1 month ago'"_s);
        row("2 months old", u"2 months old"_s, u"date=..2025-01-15 'Older than 2 months'"_s);
        row("newer than", u"newer than 10 days"_s, u"date=2025-03-05.. 'Last 10 days'"_s);
        row("march this year", u"march"_s, u"date=2025-03-01..2025-04-01 'March'"_s);
        row("march 2024", u"march 2024"_s, u"date=2024-03-01..2024-04-01 'March 2024'"_s);
        // "may" is also an ordinary verb, so it is a month only with a year after it or a lead
        // word such as "in", "since" or "between" before it. "march" needs neither.
        row("bare may", u"may"_s, u"terms=may"_s);
        row("may 2024", u"may 2024"_s, u"date=2024-05-01..2024-06-01 'May 2024'"_s);
        // A month without a year is the latest one that has begun. In March 2025 that makes May
        // the one of 2024, and the label does not show the year.
        row("in may", u"in may"_s, u"date=2024-05-01..2024-06-01 'May'"_s);
        row("since may", u"since may"_s, u"date=2024-05-01.. 'Since May'"_s);
        row("between may and june", u"between may and june"_s,
            u"date=2024-05-01..2024-07-01 'May – June'"_s);
        row("year", u"2023"_s, u"date=2023-01-01..2024-01-01 '2023'"_s);
        row("year too early", u"1989"_s, u"terms=1989"_s);
        row("year too late", u"2101"_s, u"terms=2101"_s);
        row("five-digit year", u"02023"_s, u"terms=02023"_s);
        // The bounds are put in order, from the start of March to the end of June, but the label
        // keeps the order that was typed.
        row("between reversed", u"between june 2024 and march 2024"_s,
            u"date=2024-03-01..2024-07-01 'June 2024 – March 2024'"_s);
        row("before 2020", u"before 2020"_s, u"date=..2020-01-01 'Before 2020'"_s);
        // "after" starts once the named month is over, on 1 April, whereas "before 2020" ends
        // where that year begins. The named period itself lies outside in both cases.
        row("after march 2024", u"after march 2024"_s, u"date=2024-04-01.. 'After March 2024'"_s);
        row("second date wins", u"today yesterday"_s,
            u"date=2025-03-14..2025-03-15 'Yesterday' yesterday"_s);
        // A 64-bit count; a shift the calendar cannot make leaves today.
        row("count beyond the calendar", u"last 99999999999 days"_s,
            u"date=2025-03-15.. 'Last 99999999999 days'"_s);
        row("count out of range", u"last 99999999999999999999 days"_s,
            u"terms=last|99999999999999999999|days"_s);
        // A minus sign is accepted, and going back −2 days goes forward: 15 March becomes 17
        // March.
        row("negative count", u"last -2 days"_s, u"date=2025-03-17.. 'Last -2 days'"_s);
        // The example searches of the search home.
        row("suggestion 1", u"pdfs downloaded in last 2 days"_s,
            u"kinds=pdf; date=2025-03-13.. 'Last 2 days'; sources=any"_s);
        row("suggestion 2", u"recent screenshots"_s, u"kinds=screenshot; sort=newest"_s);
        row("suggestion 3", u"zip files downloaded"_s, u"kinds=archive; sources=any"_s);
        row("suggestion 5", u"photos from my iphone this month"_s,
            u"kinds=photo; date=2025-03-01.. 'This month' thisMonth; sources=camera:Apple"_s);
        row("suggestion 6", u"downloads never opened"_s, u"places=downloads; never"_s);
        row("suggestion 7", u"dmg older than 30 days"_s,
            u"kinds=diskImage; date=..2025-02-13 'Older than 30 days'"_s);
        row("suggestion 8", u"videos over 500 mb"_s, u"kinds=video; min=500000000"_s);
        row("suggestion 9", u"from gmail"_s, u"sources=brand:gmail"_s);
        row("suggestion 10", u"screenshots with password"_s,
            u"kinds=screenshot; phrases=password"_s);
        row("suggestion 11", u"invoice"_s, u"terms=invoice"_s);
        row("suggestion 12", u"documents from whatsapp"_s,
            u"kinds=document; sources=brand:whatsapp"_s);
        row("suggestion 13", u"sensitive files"_s, u"anySensitive"_s);
        row("suggestion 14", u"sensitive screenshots"_s, u"kinds=screenshot; anySensitive"_s);
        // The sensitive phrase claims both words, so "documents" sets no kind here, although it
        // does when it stands alone.
        row("suggestion 15", u"id documents"_s, u"sensitive=aadhaar,pan,passport"_s);
        row("suggestion 16", u"card details"_s, u"sensitive=bank,card"_s);
        row("everything", u"pdfs from gmail last month"_s,
            u"kinds=pdf; date=2025-02-01..2025-03-01 'Last month' lastMonth; sources=brand:gmail"_s);
    }

    void parses()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const QTimeZone berlin = zone("Europe/Berlin");
        QVERIFY(berlin.isValid());
        // The instant fixes "now", and the calendar adds the zone that decides where days begin.
        // The en_US locale supplies Sunday as the first weekday and English month names in labels.
        const QueryParser parser(at(berlin, 2025, 3, 15), Calendar(berlin, QLocale(u"en_US"_s)));
        QCOMPARE(describe(parser.parse(text), berlin), expected);
    }

    // The same dates wherever the calendar is: relative to the local day, with
    // the first weekday of the locale, and across a midnight that does not exist.
    void datesInCalendars_data()
    {
        QTest::addColumn<QByteArray>("zoneId");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QDateTime>("now"); // local wall time in the zone
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const QDateTime wednesday(QDate(2025, 3, 12), QTime(8, 0));
        QTest::newRow("week from monday") << QByteArray("Europe/London") << u"en_GB"_s << wednesday
                                          << u"this week"_s << u"date=2025-03-10.. 'This week'"_s;
        QTest::newRow("week from sunday")
            << QByteArray("America/New_York") << u"en_US"_s << wednesday << u"this week"_s
            << u"date=2025-03-09.. 'This week'"_s;
        // The week of Wednesday 12 March began on Monday 10 March in en_GB. Two weeks earlier is
        // 24 February, and the range ends a week after that, on 3 March.
        QTest::newRow("week ago from monday")
            << QByteArray("Europe/London") << u"en_GB"_s << wednesday << u"2 weeks ago"_s
            << u"date=2025-02-24..2025-03-03 '2 weeks ago'"_s;
        QTest::newRow("late evening stays local")
            << QByteArray("Pacific/Auckland") << u"en_GB"_s
            << QDateTime(QDate(2025, 3, 1), QTime(23, 30)) << u"today"_s
            << u"date=2025-03-01.. 'Today' today"_s;
        QTest::newRow("march before it begins")
            << QByteArray("Asia/Tokyo") << u"en_US"_s << QDateTime(QDate(2025, 2, 10), QTime(9, 0))
            << u"march"_s << u"date=2024-03-01..2024-04-01 'March'"_s;
        // At 00:05 in Tokyo it is still 15:05 on 28 February in UTC. Deciding by the UTC date
        // would find March not yet begun and pick 2024.
        QTest::newRow("march on its first day")
            << QByteArray("Asia/Tokyo") << u"en_US"_s << QDateTime(QDate(2025, 3, 1), QTime(0, 5))
            << u"march"_s << u"date=2025-03-01..2025-04-01 'March'"_s;
        // Month words are read in English under a French locale too; the locale shows in the
        // label.
        QTest::newRow("month names of the locale")
            << QByteArray("Europe/Paris") << u"fr_FR"_s
            << QDateTime(QDate(2025, 3, 15), QTime(9, 0)) << u"march 2024"_s
            << u"date=2024-03-01..2024-04-01 'mars 2024'"_s;
        // São Paulo skipped 2018-11-04 00:00 → 01:00.
        const QDateTime gapDay(QDate(2018, 11, 4), QTime(10, 0));
        // The day has no 00:00, so its first moment is 01:00. That is not midnight, so describe()
        // prints the time as well.
        QTest::newRow("today after a skipped midnight")
            << QByteArray("America/Sao_Paulo") << u"pt_BR"_s << gapDay << u"today"_s
            << u"date=2018-11-04T01:00.. 'Today' today"_s;
        QTest::newRow("days ago across the gap")
            << QByteArray("America/Sao_Paulo") << u"pt_BR"_s << gapDay << u"3 days ago"_s
            << u"date=2018-11-01..2018-11-02 '3 days ago'"_s;
        QTest::newRow("month holding the gap")
            << QByteArray("America/Sao_Paulo") << u"pt_BR"_s << gapDay << u"this month"_s
            << u"date=2018-11-01.. 'This month' thisMonth"_s;
        // One month before 31 March would be 31 February; the day is cut back to the last one of
        // the month, the 28th, and does not run over into March.
        QTest::newRow("last month ending month-end")
            << QByteArray("UTC") << u"en_US"_s << QDateTime(QDate(2025, 3, 31), QTime(12, 0))
            << u"older than 1 month"_s << u"date=..2025-02-28 'Older than 1 month'"_s;
    }

    void datesInCalendars()
    {
        QFETCH(QByteArray, zoneId);
        QFETCH(QString, locale);
        QFETCH(QDateTime, now);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const QTimeZone tz(zoneId);
        // Missing zone data is a property of the machine, not of the parser, so the row is skipped
        // and not counted as a failure.
        if (!tz.isValid())
            QSKIP("time zone data missing");
        // The table's value was built without a zone and so belongs to the machine's own. Its date
        // and time are taken apart and read again in the row's zone; converting the value itself
        // would make the result depend on where the test runs.
        const QDateTime instant = QDateTime(now.date(), now.time(), tz).toUTC();
        const QueryParser parser(instant, Calendar(tz, QLocale(locale)));
        QCOMPARE(describe(parser.parse(text), tz), expected);
    }

    // A shifted day whose midnight does not exist starts when the day does, an hour
    // later; never on the day before. A day whose midnight comes twice starts at the first.
    void datesInDaylightSavingGaps_data()
    {
        QTest::addColumn<QByteArray>("zoneId");
        QTest::addColumn<QString>("now"); // UTC
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("start"); // UTC
        QTest::addColumn<QString>("end"); // UTC, empty when absent
        // Santiago skipped 2025-09-07 00:00 → 01:00 (−04 → −03).
        QTest::newRow("yesterday in Santiago")
            << QByteArray("America/Santiago") << u"2025-09-08T03:30:00Z"_s << u"yesterday"_s
            << u"2025-09-07T04:00:00Z"_s << u"2025-09-08T03:00:00Z"_s;
        // The clock in Santiago shows 00:30 on 8 September at −03, so the day meant is the 7th. It
        // starts at 01:00 −03, which is 04:00 UTC, and ends at the next midnight, 03:00 UTC, 23
        // hours later.
        QTest::newRow("1 day ago in Santiago")
            << QByteArray("America/Santiago") << u"2025-09-08T03:30:00Z"_s << u"1 day ago"_s
            << u"2025-09-07T04:00:00Z"_s << u"2025-09-08T03:00:00Z"_s;
        QTest::newRow("last 1 day in Santiago")
            << QByteArray("America/Santiago") << u"2025-09-08T03:30:00Z"_s << u"last 1 day"_s
            << u"2025-09-07T04:00:00Z"_s << QString();
        // Beirut skipped 2025-03-30 00:00 → 01:00 (+02 → +03).
        QTest::newRow("yesterday in Beirut")
            << QByteArray("Asia/Beirut") << u"2025-03-31T10:00:00Z"_s << u"yesterday"_s
            << u"2025-03-29T22:00:00Z"_s << u"2025-03-30T21:00:00Z"_s;
        // Santiago skipped 2023-09-03 00:00; weeks begin on Sunday in en_US.
        QTest::newRow("1 week ago in Santiago")
            << QByteArray("America/Santiago") << u"2023-09-10T03:30:00Z"_s << u"1 week ago"_s
            << u"2023-09-03T04:00:00Z"_s << u"2023-09-10T03:00:00Z"_s;
        // Havana went back 2023-11-05 01:00 → 00:00 (−04 → −05): midnight came twice and
        // the day began at the first one.
        QTest::newRow("today in Havana, midnight repeated")
            << QByteArray("America/Havana") << u"2023-11-05T17:00:00Z"_s << u"today"_s
            << u"2023-11-05T04:00:00Z"_s << QString();
        // The first midnight of 5 November is at −04, 04:00 UTC; the one of the 6th is at −05,
        // 05:00 UTC. Adding 24 hours to the start would end the day an hour early.
        QTest::newRow("yesterday in Havana lasts 25 hours")
            << QByteArray("America/Havana") << u"2023-11-06T17:00:00Z"_s << u"yesterday"_s
            << u"2023-11-05T04:00:00Z"_s << u"2023-11-06T05:00:00Z"_s;
        QTest::newRow("1 day ago in Havana")
            << QByteArray("America/Havana") << u"2023-11-06T17:00:00Z"_s << u"1 day ago"_s
            << u"2023-11-05T04:00:00Z"_s << u"2023-11-06T05:00:00Z"_s;
        // "Now" is at −05, but 1 November still had −04. The start must use the offset of its own
        // day, which gives 04:00 UTC and not 05:00.
        QTest::newRow("this month in Havana, first midnight kept")
            << QByteArray("America/Havana") << u"2023-11-05T17:00:00Z"_s << u"this month"_s
            << u"2023-11-01T04:00:00Z"_s << QString();
        // The Azores went back 2023-10-29 01:00 → 00:00 (+00 → −01).
        QTest::newRow("today in the Azores, midnight repeated")
            << QByteArray("Atlantic/Azores") << u"2023-10-29T12:00:00Z"_s << u"today"_s
            << u"2023-10-29T00:00:00Z"_s << QString();
        QTest::newRow("yesterday in the Azores")
            << QByteArray("Atlantic/Azores") << u"2023-10-30T12:00:00Z"_s << u"yesterday"_s
            << u"2023-10-29T00:00:00Z"_s << u"2023-10-30T01:00:00Z"_s;
        // An ordinary day nearby keeps its midnight.
        QTest::newRow("2 days ago in Santiago")
            << QByteArray("America/Santiago") << u"2025-09-08T03:30:00Z"_s << u"2 days ago"_s
            << u"2025-09-06T04:00:00Z"_s << u"2025-09-07T04:00:00Z"_s;
    }

    void datesInDaylightSavingGaps()
    {
        QFETCH(QByteArray, zoneId);
        QFETCH(QString, now);
        QFETCH(QString, text);
        QFETCH(QString, start);
        QFETCH(QString, end);
        const QTimeZone tz(zoneId);
        if (!tz.isValid())
            QSKIP("time zone data missing");
        const QueryParser parser(
            QDateTime::fromString(now, Qt::ISODate), Calendar(tz, QLocale(u"en_US"_s)));
        const QuerySpec spec = parser.parse(text);
        // Leaves the test when no date was found, before the lines below look into the optional.
        QVERIFY(spec.date);
        // Compares instants and not describe()'s text: where midnight comes twice, both print as
        // the same local date, and a start at the wrong one would go unnoticed.
        QCOMPARE(spec.date->start, std::optional(QDateTime::fromString(start, Qt::ISODate)));
        QCOMPARE(spec.date->end,
            end.isEmpty() ? std::optional<QDateTime>()
                          : std::optional(QDateTime::fromString(end, Qt::ISODate)));
    }

    // Counts are whole 64-bit numbers, leading zeros and all; sizes too small for a
    // double are zero bytes.
    void countsAndAmounts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("count beyond 32 bits")
            << u"older than 4294967296 days"_s
            << u"date=..2025-03-15 'Older than 4294967296 days'"_s;
        // 2⁶³ − 1, the largest signed 64-bit number, is still a count. No calendar can go back
        // that far, so the start stays at today while the label keeps the number. One more, two
        // rows below, is no count, and the words become terms.
        QTest::newRow("largest count") << u"last 9223372036854775807 days"_s
                                       << u"date=2025-03-15.. 'Last 9223372036854775807 days'"_s;
        QTest::newRow("leading zeros")
            << u"last 0000000000000000000000000000000000000000000003 days"_s
            << u"date=2025-03-12.. 'Last 3 days'"_s;
        QTest::newRow("beyond 64 bits")
            << u"last 9223372036854775808 days"_s << u"terms=last|9223372036854775808|days"_s;
        // 1e-400 is too small for a double and reads as zero, which still sets a minimum. 1e400 in
        // the next row is too large for one, so it is no amount and stays a term.
        QTest::newRow("underflow is zero") << u"over 1e-400 mb"_s << u"min=0"_s;
        QTest::newRow("overflow is no amount") << u"over 1e400 mb"_s << u"terms=1e400|mb"_s;
    }

    void countsAndAmounts()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const QTimeZone berlin = zone("Europe/Berlin");
        const QueryParser parser(at(berlin, 2025, 3, 15), Calendar(berlin, QLocale(u"en_US"_s)));
        QCOMPARE(describe(parser.parse(text), berlin), expected);
    }

    // Broken and unusual texts parse as their sound counterparts would.
    void unusualCharacters()
    {
        const QueryParser parser(
            at(QTimeZone::utc(), 2025, 3, 15), Calendar(QTimeZone::utc(), QLocale(u"en_US"_s)));
        // A lone surrogate is a replacement character, and the rest still parses.
        const QuerySpec broken = parser.parse(u"pdfs last month "_s + QChar(0xD800));
        QCOMPARE(describe(broken, QTimeZone::utc()),
            u"kinds=pdf; date=2025-02-01..2025-03-01 'Last month' lastMonth; terms=\uFFFD"_s);
        // A term that begins with U+FEFF survives its stored form.
        const QuerySpec marked = parser.parse(u"\uFEFFpdfs"_s);
        // The mark belongs to the word, so "pdfs" is not recognised as a kind here. The round trip
        // below matters because decoders often drop U+FEFF at the start of a text as a byte order
        // mark.
        QCOMPARE(marked.terms, QStringList { u"\uFEFFpdfs"_s });
        QCOMPARE(QuerySpec::fromJsonText(marked.toJsonText()).terms, marked.terms);
        QCOMPARE(QuerySpec::fromJsonText(marked.toJsonText()), marked);
        // Repeats are dropped under canonical equivalence, first spelling kept.
        const QuerySpec repeated
            = parser.parse(u"caf\u00e9 cafe\u0301 \"caf\u00e9\" containing cafe\u0301"_s);
        // The two spellings, é as one character and as e with a combining accent, differ when
        // compared character by character, so an ordinary equality test would keep both. The
        // phrase after "containing" is dropped in the same way, as a repeat of the quoted one.
        QCOMPARE(repeated.terms, QStringList { u"caf\u00e9"_s });
        QCOMPARE(repeated.phrases, QStringList { u"caf\u00e9"_s });
    }

    void presets()
    {
        const QTimeZone utc = QTimeZone::utc();
        const Calendar calendar(utc, QLocale(u"en_US"_s));
        // Early evening, to show that a preset counts from the start of the day and not from the
        // time of day.
        const QDateTime now = at(utc, 2025, 3, 15, 18);
        QStringList seen;
        for (const DatePreset preset : DatePreset::allCases()) {
            const DateFilter filter = preset.filter(now, calendar);
            QCOMPARE(filter.preset, std::optional<DatePreset>(preset));
            QCOMPARE(filter.label, preset.label());
            QuerySpec spec;
            spec.date = filter;
            seen << describe(spec, utc);
        }
        // Follows the order of allCases(), so moving a preset fails here too. A preset has its own
        // label even where a typed search leads to it: "last week" gives last7Days labelled 'Last
        // week', the preset itself says 'Last 7 days'.
        QCOMPARE(seen,
            QStringList({
                u"date=2025-03-15.. 'Today' today"_s,
                u"date=2025-03-14..2025-03-15 'Yesterday' yesterday"_s,
                u"date=2025-03-08.. 'Last 7 days' last7Days"_s,
                u"date=2025-02-13.. 'Last 30 days' last30Days"_s,
                u"date=2025-03-01.. 'This month' thisMonth"_s,
                u"date=2025-02-01..2025-03-01 'Last month' lastMonth"_s,
                u"date=2025-01-01.. 'This year' thisYear"_s,
                u"date=2024-01-01..2025-01-01 'Last year' lastYear"_s,
                u"date=..2024-09-15 'Older than 6 months' olderThan6Months"_s,
                u"date=..2024-03-15 'Older than a year' olderThan1Year"_s,
            }));
    }

    // Step-level contracts that the whole loop hides.
    void steps()
    {
        const QueryParser parser(
            at(QTimeZone::utc(), 2025, 3, 15), Calendar(QTimeZone::utc(), QLocale(u"en_US"_s)));
        // "used" is the number of tokens the step must have consumed. A step that does not match
        // has to leave the cursor at 0, or later steps would miss words.
        struct Case
        {
            QString text;
            bool matches;
            qsizetype used;
        };
        // "x" at the end of a text shows that a step stops after its own words. "in recently"
        // fails though "recently" alone is a date. The last case is the smallest 64-bit number,
        // which has no positive counterpart, so it is refused where −2 is accepted.
        const Case dates[] = {
            { u"today x"_s, true, 1 },
            { u"from today"_s, true, 2 },
            { u"in recently"_s, false, 0 },
            { u"recently opened"_s, false, 0 },
            { u"older than 6 months x"_s, true, 4 },
            { u"more than 2 years old"_s, true, 5 },
            { u"over a year old"_s, true, 4 },
            { u"march 2024"_s, true, 2 },
            { u"between june 2024 and march 2024 x"_s, true, 6 },
            { u"may"_s, false, 0 },
            { u"in may"_s, true, 2 },
            { u"last -9223372036854775808 days"_s, false, 0 },
        };
        for (const Case &c : dates) {
            TokenCursor cursor { QueryParser::tokenize(c.text), 0 };
            QuerySpec spec;
            // Each case gets a fresh spec, so a date found by an earlier case cannot make the
            // check of spec.date below pass.
            QCOMPARE(parser.parseDate(cursor, spec), c.matches);
            QCOMPARE(cursor.index, c.used);
            QCOMPARE(spec.date.has_value(), c.matches);
        }
        // "sorted by size" must be left untouched here, since the sort step takes it; the check
        // after this loop shows it consuming all three tokens.
        const Case sizes[] = {
            { u"sorted by size"_s, false, 0 },
            { u"between 1 mb and 3 mb"_s, true, 6 },
            { u"> 5 mb"_s, true, 3 },
            { u"over budget"_s, false, 0 },
        };
        for (const Case &c : sizes) {
            TokenCursor cursor { QueryParser::tokenize(c.text), 0 };
            QuerySpec spec;
            // Called without a parser object: sizes, sorts, places and sources need neither the
            // current time nor a calendar, unlike parseDate() above.
            QCOMPARE(QueryParser::parseSize(cursor, spec), c.matches);
            QCOMPARE(cursor.index, c.used);
        }
        TokenCursor sort { QueryParser::tokenize(u"sorted by size"_s), 0 };
        QuerySpec spec;
        QVERIFY(QueryParser::parseSort(sort, spec));
        QCOMPARE(sort.index, 3);
        TokenCursor place { QueryParser::tokenize(u"in my downloads folder x"_s), 0 };
        QVERIFY(QueryParser::parsePlace(place, spec));
        QCOMPARE(place.index, 4);
        // All four words belong to the source. If the step stopped after "downloaded", the
        // remaining words would go through the other steps and could turn up as terms.
        TokenCursor source { QueryParser::tokenize(u"downloaded from the web x"_s), 0 };
        QVERIFY(QueryParser::parseSource(source, spec));
        QCOMPARE(source.index, 4);
    }

    // Pins the number of entries in each table, so a lost or added one is noticed even if no row
    // uses it. Whoever changes a table has to change its count here.
    void tableSizes()
    {
        QCOMPARE(QueryParser::stopWords().size(), 66);
        QCOMPARE(QueryParser::prepositions().size(), 17);
        QCOMPARE(QueryParser::contentWords().size(), 11);
        QCOMPARE(QueryParser::phraseEndWords().size(), 28);
        QCOMPARE(QueryParser::neverOpenedPhrases().size(), 10);
        QCOMPARE(QueryParser::sizeAtLeastPhrases().size(), 11);
        QCOMPARE(QueryParser::sizeAtMostPhrases().size(), 9);
        QCOMPARE(QueryParser::sizeUnits().size(), 18);
        QCOMPARE(QueryParser::kindPhrases().size(), 20);
        QCOMPARE(QueryParser::kindWords().size(), 90);
        QCOMPARE(QueryParser::extensionWords().size(), 47);
        QCOMPARE(QueryParser::sortPhrases().size(), 16);
        QCOMPARE(QueryParser::dateLeadWords().size(), 7);
        QCOMPARE(QueryParser::monthNumbers().size(), 24);
        QCOMPARE(QueryParser::numberWords().size(), 15);
        QCOMPARE(QueryParser::calendarUnits().size(), 14);
        QCOMPARE(QueryParser::sourceAliases().size(), 17);
        QCOMPARE(QueryParser::moreSourceAliases().size(), 6);
        QCOMPARE(QueryParser::sensitivePhrases().size(), 29);
    }

    void doCommands_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // "verb|query|target", empty for nothing
        auto row = [](const char *name, const QString &text, const QString &expected) {
            QTest::newRow(name) << text << expected;
        };
        // The verb is found whatever its case, but the query is cut from the text as typed, so
        // "DMG" keeps its capitals.
        row("letter case kept", u"Trash DMG older than 30 days"_s,
            u"trash|DMG older than 30 days|"_s);
        // The longer verb phrase has to win over "move"; otherwise this would be a move with
        // "trash old installers" as its target.
        row("move to trash is trash", u"move to trash old installers"_s,
            u"trash|old installers|"_s);
        row("move with target", u"move pdfs in downloads to Tax Papers"_s,
            u"move|pdfs in downloads|Tax Papers"_s);
        // "into" is looked for before "to", so a "to" inside the query does not split it. With no
        // "into", the last "to" splits, as the next row shows.
        row("into before to", u"move notes to self into Archive"_s,
            u"move|notes to self|Archive"_s);
        row("last to", u"move a to b to c"_s, u"move|a to b|c"_s);
        row("folder word and article", u"put screenshots into the Receipts folder"_s,
            u"move|screenshots|Receipts"_s);
        // "my" is dropped as an article, but "folder" stays because nothing would be left of the
        // target. In the row above it goes, since "Receipts" remains.
        row("my folder", u"move pdfs to my folder"_s, u"move|pdfs|folder"_s);
        row("move without destination", u"move pdfs"_s, QString());
        // There is a target but nothing to move. A command needs a query, and a move needs a
        // destination as well, so neither this text nor "move pdfs" gives one.
        row("move to Tax", u"move to Tax"_s, QString());
        row("article alone stays", u"move pdfs to the   "_s, u"move|pdfs|the"_s);
        row("zip all", u"zip all screenshots on desktop"_s, u"zip|screenshots on desktop|"_s);
        row("zip all the", u"zip all the screenshots"_s, u"zip|screenshots|"_s);
        // "all" and "all the" are dropped before the query, but in "all of the" the "all" goes
        // alone and "of the" stays. "trash all" keeps its "all", as the query would otherwise be
        // empty.
        row("all of the", u"zip all of the pdfs"_s, u"zip|of the pdfs|"_s);
        // A verb has to end where a word ends, so "trashcan" and "zipper" do not count as "trash"
        // and "zip".
        row("trashcan", u"trashcan"_s, QString());
        row("zipper", u"zipper files"_s, QString());
        row("verb alone", u"trash"_s, QString());
        // Must not fall back to the shorter verb "search" with "for" as its query.
        row("search for alone", u"search for"_s, QString());
        row("trash all", u"trash all"_s, u"trash|all|"_s);
        row("search for", u"search for invoices"_s, u"show|invoices|"_s);
        row("search", u"search invoices"_s, u"show|invoices|"_s);
        row("blanks around", u"   Delete   old videos  "_s, u"trash|old videos|"_s);
        row("home path", u"move logs to ~/Archive"_s, u"move|logs|~/Archive"_s);
        row("upper case verb", u"GET RID OF old dmgs"_s, u"trash|old dmgs|"_s);
        row("auto-name", u"auto-name screenshots"_s, u"rename|screenshots|"_s);
        row("upper case into", u"MOVE Pdfs INTO The Tax FOLDER"_s, u"move|Pdfs|Tax"_s);
        // "İ" becomes two characters in lower case, so a position found in a lower-cased copy
        // would be off by one in the typed text. The query and the target must still be cut at the
        // right places.
        row("text that lower-cases longer", u"move İstanbul photos to Trips"_s,
            u"move|İstanbul photos|Trips"_s);
        // Lone surrogates read as replacement characters, as in queries.
        row("lone surrogate in the query", u"move all the pdfs"_s + QChar(0xD800) + u" to the x"_s,
            u"move|pdfs\ufffd|x"_s);
        row("lone surrogates in query and target",
            u"move "_s + QChar(0xD800) + u" to "_s + QChar(0xDC00), u"move|\ufffd|\ufffd"_s);
        // Verbs compare by canonical equivalence: the long s is not an s.
        row("long s is not s", u"\u017Fhow pdfs"_s, QString());
        // Case folding would turn the long s into an s and accept the verb; canonical equivalence
        // keeps the two apart.
        row("long s in a longer verb", u"\u017Fearch for pdfs"_s, QString());
        row("empty", u"  \n "_s, QString());
        row("no verb", u"pdfs from gmail"_s, QString());
    }

    void doCommands()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const auto command = DoCommand::parse(text);
        QString actual;
        // No command leaves the string empty, which no real command can do because of the two
        // separators. A missing target gives an empty last field.
        if (command)
            actual = command->verb.rawValue() + u'|' + command->query + u'|'
                + command->target.value_or(QString());
        QCOMPARE(actual, expected);
    }

    void verbs()
    {
        QStringList titles;
        QStringList symbols;
        for (const DoCommand::Verb verb : DoCommand::Verb::allCases()) {
            titles << verb.title();
            symbols << verb.symbol();
            QCOMPARE(DoCommand::Verb::fromRawValue(verb.rawValue()), verb);
        }
        QCOMPARE(titles,
            QStringList({ u"Move"_s, u"Move to Trash"_s, u"Zip"_s, u"Auto-name"_s, u"Show"_s }));
        QCOMPARE(symbols,
            QStringList({ u"folder"_s, u"trash"_s, u"doc.zipper"_s, u"character.cursor.ibeam"_s,
                u"magnifyingglass"_s }));
        // Raw values are matched by exact case: "move" is the raw value, "Move" is the title.
        QVERIFY(!DoCommand::Verb::fromRawValue(u"Move"));
        QCOMPARE(DoCommand::verbPhrases().size(), 22);
    }

    void synonyms()
    {
        // The word is looked up whatever its case, and the list begins with the table's own
        // lower-case spelling. A word not in the table comes back alone and as typed, as "Tax"
        // does.
        QCOMPARE(Synonyms::alternatives(u"Invoice"_s),
            QStringList({ u"invoice"_s, u"bill"_s, u"receipt"_s, u"tax invoice"_s }));
        QCOMPARE(Synonyms::alternatives(u"Tax"_s), QStringList { u"Tax"_s });
        QCOMPARE(Synonyms::table().size(), 10);
        // Each list must begin with its own key, and so must not be empty, for a search over the
        // alternatives to include the word itself.
        for (auto it = Synonyms::table().cbegin(); it != Synonyms::table().cend(); ++it)
            QCOMPARE(it.value().first(), it.key());
    }

    // Whatever is typed, parsing ends, and quickly: random and hostile texts.
    void neverFailsOrHangs()
    {
        const QueryParser parser(
            at(QTimeZone::utc(), 2025, 3, 15), Calendar(QTimeZone::utc(), QLocale(u"en_US"_s)));
        QStringList vocabulary;
        for (const QString &word : QueryParser::stopWords())
            vocabulary << word;
        for (auto it = QueryParser::kindWords().cbegin(); it != QueryParser::kindWords().cend();
             ++it)
            vocabulary << it.key();
        // Adds words that open a construct other words must complete, such as "between", "last"
        // and "containing", and numbers at or beyond the limits, so that random texts often hold
        // half-finished or overflowing matches.
        vocabulary << u"between"_s << u"and"_s << u"last"_s << u"older"_s << u"than"_s << u"over"_s
                   << u"ago"_s << u"old"_s << u"days"_s << u"may"_s << u"2024"_s << u"from"_s
                   << u"containing"_s << u"with"_s << u"\""_s << u"“"_s << u">"_s << u"<="_s
                   << u"99999999999999999999"_s << u"-9223372036854775808"_s << u"1e308"_s
                   << u"1e309"_s << u"nan"_s << u"inf"_s << u"0.5k"_s << u"www."_s << u"a..b"_s
                   << u"downloaded"_s << u"in"_s << u"my"_s << u"folder"_s << u"icloud"_s
                   << u"\u0301"_s << u"\U0001F600"_s << u"\u2019"_s << u"\t"_s << u"\n"_s;
        const char16_t specials[] = u"\"“”'’<>=.,;:!?()[]{}- \t\n0123456789ab\u00e9\u0301\u200b";
        // The fixed seed gives the same texts on each run, so a failure can be repeated.
        QRandomGenerator random(20250315);
        // Long repeats aimed at steps that look ahead or rescan: a parser that searched the rest
        // of the text again for each token or quote would take quadratic time on them and run into
        // the limit below.
        QStringList inputs = {
            QString(200000, u'"'),
            QString(100000, u'>'),
            u"with "_s.repeated(20000),
            u"containing the "_s.repeated(20000),
            u"\"a\" "_s.repeated(5000),
            u"between "_s.repeated(20000),
            u"9"_s.repeated(5000) + u" gb"_s,
            u"last "_s + u"9"_s.repeated(400) + u" days"_s,
            u"......"_s.repeated(1000),
            u"“unpaired"_s.repeated(3000),
        };
        for (int i = 0; i < 3000; ++i) {
            QString text;
            const int length = int(random.bounded(1, 40));
            for (int j = 0; j < length; ++j) {
                if (random.bounded(3) == 0) {
                    // The upper bound of bounded() is exclusive and the array's size counts the
                    // closing zero, so subtracting one keeps that zero out while the last real
                    // character can still be drawn.
                    text += QChar(specials[random.bounded(int(std::size(specials)) - 1)]);
                } else {
                    text += vocabulary.at(random.bounded(int(vocabulary.size())));
                    // Words are followed by a blank but special characters are not, so signs and
                    // combining marks end up attached to the next word as well as standing between
                    // words.
                    text += u' ';
                }
            }
            inputs << text;
        }
        QElapsedTimer timer;
        // Started after the texts are built, so it measures the parsing, the stored form, the
        // chips and the commands, all against one limit for the whole list.
        timer.start();
        for (const QString &text : inputs) {
            const QuerySpec spec = parser.parse(text);
            // A spec always survives its stored form.
            QCOMPARE(QuerySpec::fromJsonText(spec.toJsonText()), spec);
            (void)spec.chips();
            // Most of these texts are no command, which is fine; one that is must have something
            // to act on.
            if (const auto command = DoCommand::parse(text))
                QVERIFY(!command->query.isEmpty());
        }
        QVERIFY2(timer.elapsed() < 60000, "parsing is far too slow");
    }
};

// Runs the tests without a GUI application, which nothing here needs. The include below brings in
// the generated meta-object code, needed because the Q_OBJECT class is defined in a source file
// and not in a header.
QTEST_GUILESS_MAIN(TestQueryParser)
#include "tst_queryparser.moc"
