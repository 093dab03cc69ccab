/*
 * Exercises QuerySpec and the value types it holds through JSON reading and writing, equality and
 * hashing, chips, and the texts of places and sources. Small helpers build a full spec, a base for
 * removals and variants of one stored JSON object; the test slots pass these through the library
 * and compare the results with hand-written values. Many tests come in pairs, where one slot fills
 * a table and its partner runs once per row. Two tests change environment variables for the whole
 * process, so they put the old values back for the tests that follow.
 */
#include "FolbyCore/Calendar.h"
#include "FolbyCore/Error.h"
#include "FolbyCore/QuerySpec.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

using namespace folby;
using namespace Qt::StringLiterals;

namespace {

// Dates are built in UTC so that the expected instants do not depend on the time zone of the
// machine. Left-out hours and minutes give midnight, which is how month bounds are written below.
QDateTime utc(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), QTimeZone::utc());
}

// Text that does not parse, or that holds an array at the top, gives an empty object here instead
// of an error, so a typing slip in test JSON shows up only in a later comparison.
QJsonObject parseObject(const QByteArray &json) { return QJsonDocument::fromJson(json).object(); }

// A spec with every field set, for round trips.
QuerySpec fullSpec()
{
    QuerySpec spec;
    spec.kinds = { FileKind::pdf, FileKind::screenRecording };
    // Neither sizes nor sets are needed for a valid spec, but each has its own encoding: sets lose
    // their order, the lists below keep theirs.
    spec.extensions = { QStringLiteral("jpg"), QStringLiteral("jpeg") };
    spec.categories = { FileCategory::videos, FileCategory::other };
    // No preset is given, so this also covers a date whose JSON has only instants and a label.
    spec.date = DateFilter(utc(2024, 3, 1), utc(2024, 4, 1, 12, 30), QStringLiteral("March 2024"));
    spec.minSize = 1;
    // The largest 64-bit value, 9223372036854775807, has no exact double; the nearest one is
    // 9223372036854775808, which no longer fits in qint64. The round trip holds only if sizes
    // travel as integers.
    spec.maxSize = std::numeric_limits<qint64>::max();
    spec.sources = { SourceFilter::brand(QStringLiteral("gmail")),
        SourceFilter::domain(QStringLiteral("example.com")),
        SourceFilter::camera(QStringLiteral("Apple")), SourceFilter::anyDownload() };
    spec.places = { Place::desktop, Place::downloads, Place::documents, Place::pictures,
        Place::movies, Place::music, Place::icloud, Place::external,
        Place::folderAt(QStringLiteral("/home/a/Tax")) };
    // The same phrase twice: phrases are a list, so both copies must come back, unlike a repeated
    // element of a set.
    spec.phrases = { QStringLiteral("Tax Return"), QStringLiteral("Tax Return") };
    // The second term mixes a letter outside ASCII, double quotes and a slash, so UTF-8 encoding
    // and JSON escaping both have to be undone exactly on reading.
    spec.terms = { QStringLiteral("q3"), QStringLiteral("naïve \"quoted\" / text") };
    spec.neverOpened = true;
    spec.sort = ResultSort::recentlyOpened;
    spec.sensitiveKinds = { SensitiveKind::apiKey, SensitiveKind::passport };
    spec.anySensitive = true;
    return spec;
}

// The stored example object, with one field replaced by the given JSON text.
QByteArray exampleWith(const QString &key, const QByteArray &valueJson)
{
    // Dates are stored as seconds since 1 January 2001 UTC. Adding 978307200 gives Unix time, so
    // 767750400 becomes 1746057600, which is 1 May 2025, and the end lies 2678400 seconds, or 31
    // days, later.
    QJsonObject object = parseObject(
        R"({"kinds":["pdf"],"extensions":[],"categories":[],"date":{"start":767750400,"end":770428800,"label":"Last month","preset":"lastMonth"},"sources":[{"brand":{"_0":"gmail"}}],"places":[{"downloads":{}}],"phrases":[],"terms":[],"neverOpened":false,"sensitiveKinds":[],"anySensitive":false})");
    // An empty value removes the key, which is how the rows for missing keys are made; the text
    // null instead keeps the key with a JSON null.
    if (valueJson.isEmpty()) {
        object.remove(key);
    } else {
        // Wrapping the text in an array lets a bare value such as null, 0 or "May" parse as a
        // document; element 0 is then the value itself. A key not yet in the object, such as sort,
        // is added by the insert.
        const QJsonDocument wrapped = QJsonDocument::fromJson("[" + valueJson + "]");
        object.insert(key, wrapped.array().at(0));
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Called both when the rows of removeChip are built and when each row runs, so both sides start
// from equal specs. Each removable part is filled, and the lists of kinds, extensions, sources,
// places and terms have more than one element, so a removal that takes too much is noticed.
QuerySpec removalBase()
{
    QuerySpec spec;
    spec.kinds = { FileKind::pdf, FileKind::video };
    spec.extensions = { QStringLiteral("a:b"), QStringLiteral("zip"), QStringLiteral("caf\u00e9") };
    spec.categories = { FileCategory::apps };
    spec.date = DateFilter(std::nullopt, utc(2020, 1, 1), QStringLiteral("Before 2020"));
    spec.minSize = 1;
    spec.maxSize = 2;
    spec.sources = { SourceFilter::brand(QStringLiteral("gmail")), SourceFilter::anyDownload() };
    spec.places = { Place::desktop, Place::external };
    spec.phrases = { QStringLiteral("tax") };
    spec.terms = { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") };
    spec.neverOpened = true;
    spec.sort = ResultSort::name;
    spec.sensitiveKinds = { SensitiveKind::otp };
    spec.anySensitive = true;
    return spec;
}

} // namespace

namespace folby {
// QCOMPARE finds this overload by argument-dependent lookup, so it has to live in the namespace of
// QuerySpec, and prints its text when a comparison fails. Qt Test frees the result with delete[],
// hence the qstrdup copy; the buffer of the temporary byte array would be gone on return.
char *toString(const QuerySpec &spec) { return qstrdup(spec.toJsonText().constData()); }
} // namespace folby

// Qt Test runs each private slot as a test, except those ending in _data. Such a slot runs first
// and fills the table for the slot of the same name. The names and types given to QFETCH must
// match those given to addColumn, or the test stops.
class TestQuerySpec : public QObject
{
    Q_OBJECT
private slots:
    void emptySpec()
    {
        const QuerySpec spec;
        QVERIFY(spec.isEmpty());
        const QJsonObject json = spec.toJson();
        // The ten keys are the seven lists and sets of the query, the set of sensitive kinds and
        // the two flags. They are written even when empty or false, because reading demands them;
        // the optional fields checked next are left out altogether.
        QCOMPARE(json.keys().size(), 10);
        for (const char *absent : { "date", "minSize", "maxSize", "sort" })
            QVERIFY(!json.contains(QLatin1String(absent)));
        QCOMPARE(json.value(QStringLiteral("neverOpened")), QJsonValue(false));
        QCOMPARE(json.value(QStringLiteral("kinds")), QJsonValue(QJsonArray()));
        QCOMPARE(QuerySpec::fromJsonText(spec.toJsonText()), QuerySpec());

        // A sort order alone, with no criterion to search by, already makes a spec count as not
        // empty. The same holds for a single flag.
        QuerySpec sorted;
        sorted.sort = ResultSort::newest;
        QVERIFY(!sorted.isEmpty());
        QCOMPARE(
            sorted.toJson().value(QStringLiteral("sort")), QJsonValue(QStringLiteral("newest")));
        QuerySpec never;
        never.neverOpened = true;
        QVERIFY(!never.isEmpty());
    }

    void storedExampleMatchesPresetAndReadsBack()
    {
        // "Last month" seen in June 2025 in UTC gives the stored example's instants.
        QuerySpec spec;
        spec.kinds = { FileKind::pdf };
        spec.date = DatePreset(DatePreset::lastMonth)
                        .filter(utc(2025, 6, 15, 9), Calendar(QTimeZone::utc(), QLocale::c()));
        spec.sources = { SourceFilter::brand(QStringLiteral("gmail")) };
        spec.places = { Place::downloads };
        // The terms of the stored object are already an empty array, so this replacement yields
        // the example unchanged, in compact form.
        const QByteArray example = exampleWith(QStringLiteral("terms"), "[]");
        // Objects are compared, not text, so the order of keys does not matter. Equality also
        // demands that the unset sizes and sort have no key at all.
        QCOMPARE(spec.toJson(), parseObject(example));
        QCOMPARE(QuerySpec::fromJsonText(example), spec);
    }

    void roundTrips()
    {
        const QuerySpec spec = fullSpec();
        const QByteArray text = spec.toJsonText();
        // The text has to stay on one line, so the compact form is needed.
        QVERIFY(!text.contains('\n'));
        const QuerySpec back = QuerySpec::fromJsonText(text);
        QCOMPARE(back, spec);
        QCOMPARE(qHash(back), qHash(spec));
        // Checks the instant directly, so that an error shared by the equality operator and the
        // decoder cannot hide a lost half hour.
        QCOMPARE(back.date->end, utc(2024, 4, 1, 12, 30));

        // Fractions of a second survive; instants are never recomputed.
        QuerySpec fraction;
        // The start is 250 milliseconds after the first moment of 2001, so it is written as 0.25.
        // It does not fit the preset lastMonth: a reader that worked the dates out again from the
        // preset would return other instants and fail the comparison.
        fraction.date = DateFilter(QDateTime::fromMSecsSinceEpoch(978307200250, QTimeZone::utc()),
            std::nullopt, QStringLiteral("Last month"), DatePreset::lastMonth);
        QCOMPARE(
            fraction.toJson()[QStringLiteral("date")][QStringLiteral("start")].toDouble(), 0.25);
        QCOMPARE(QuerySpec::fromJsonText(fraction.toJsonText()), fraction);
    }

    void readsLenientForms_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QuerySpec>("expected");

        // These three fields repeat what the stored object holds. The date is still unset, because
        // the first two rows take it out of the JSON.
        QuerySpec base;
        base.kinds = { FileKind::pdf };
        base.sources = { SourceFilter::brand(QStringLiteral("gmail")) };
        base.places = { Place::downloads };

        QTest::newRow("date null") << exampleWith(QStringLiteral("date"), "null") << base;
        QTest::newRow("date missing") << exampleWith(QStringLiteral("date"), {}) << base;
        // From here on base carries the stored date as well, so each later row has to read the
        // untouched date correctly besides its own change.
        base.date
            = DateFilter(utc(2025, 5, 1), utc(2025, 6, 1), u"Last month"_s, DatePreset::lastMonth);
        QTest::newRow("sort null") << exampleWith(QStringLiteral("sort"), "null") << base;
        QTest::newRow("unknown top key")
            << exampleWith(QStringLiteral("colour"), R"({"a":1})") << base;
        // Kinds form a set, so the second "pdf" adds nothing and the expected spec equals base.
        QuerySpec twice = base;
        QTest::newRow("repeated set element")
            << exampleWith(QStringLiteral("kinds"), R"(["pdf","pdf"])") << twice;
        // Only known alternatives are counted in a source object; "note" is not one, so exactly
        // one is left and the object is accepted.
        QTest::newRow("extra key beside the alternative") << exampleWith(QStringLiteral("sources"),
            R"([{"brand":{"_0":"gmail"},"note":1}])") << base;
        QuerySpec any = base;
        any.sources = { SourceFilter::anyDownload() };
        QTest::newRow("inner contents ignored")
            << exampleWith(QStringLiteral("sources"), R"([{"anyDownload":{"x":2}}])") << any;
        // Rewriting in compact form turns 5.0 into 5, and the replace looks for exactly that text
        // to put a maxSize before it, since exampleWith changes only one field. The value is 2 to
        // the power 53 plus 1; passed through a double it would become 9007199254740992.
        QuerySpec sized = base;
        sized.minSize = 5;
        sized.maxSize = Q_INT64_C(9007199254740993); // beyond a double's exact integers
        QTest::newRow("whole sizes")
            << exampleWith(QStringLiteral("minSize"), "5.0")
                   .replace("\"minSize\":5", "\"maxSize\":9007199254740993,\"minSize\":5")
            << sized;
        // Start 0 is the first moment of 2001. An end of null reads like an absent end, and so
        // does the absent preset.
        QuerySpec dated = base;
        dated.date = DateFilter(utc(2001, 1, 1), std::nullopt, QStringLiteral("Since"));
        QTest::newRow("date without end or preset")
            << exampleWith(QStringLiteral("date"), R"({"start":0,"label":"Since","end":null})")
            << dated;
        // Written by hand because exampleWith would take the spaces, line break and tab out again.
        QTest::newRow("white space")
            << QByteArray(" {\n \"kinds\" : [ ] ,\"extensions\":[],"
                          "\"categories\":[],\"sources\":[],\"places\":[],"
                          "\"phrases\":[],\"terms\":[],\"neverOpened\":false,"
                          "\"sensitiveKinds\":[],\"anySensitive\":false}\t")
            << QuerySpec();
    }

    void readsLenientForms()
    {
        QFETCH(QByteArray, json);
        QFETCH(QuerySpec, expected);
        QCOMPARE(QuerySpec::fromJsonText(json), expected);
    }

    void rejectsInvalidForms_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("message"); // empty: any message

        // Given for rows where the number of known alternatives is not one; the other rows only
        // need some message that is not empty.
        const QString keys = QStringLiteral("Invalid number of keys found, expected one.");
        // Each of the ten keys that are always written is also required, so absence and null both
        // fail. That makes twenty rows, in contrast to date and sort, which may be absent or null.
        for (const char *key : { "kinds", "extensions", "categories", "sources", "places",
                 "phrases", "terms", "neverOpened", "sensitiveKinds", "anySensitive" }) {
            QTest::addRow("%s missing", key) << exampleWith(QLatin1String(key), {}) << QString();
            QTest::addRow("%s null", key) << exampleWith(QLatin1String(key), "null") << QString();
        }
        QTest::newRow("set as string")
            << exampleWith(QStringLiteral("kinds"), R"("pdf")") << QString();
        QTest::newRow("unknown kind")
            << exampleWith(QStringLiteral("kinds"), R"(["folder"])") << QString();
        QTest::newRow("kind in wrong case")
            << exampleWith(QStringLiteral("kinds"), R"(["PDF"])") << QString();
        // The word "image" is a valid kind, but kinds and categories have separate sets of names.
        QTest::newRow("unknown category")
            << exampleWith(QStringLiteral("categories"), R"(["image"])") << QString();
        QTest::newRow("unknown sensitive kind")
            << exampleWith(QStringLiteral("sensitiveKinds"), R"(["pin"])") << QString();
        // One element of the wrong type fails the whole list; it is neither skipped nor turned
        // into text.
        QTest::newRow("number in terms")
            << exampleWith(QStringLiteral("terms"), R"(["a",1])") << QString();
        QTest::newRow("flag as number")
            << exampleWith(QStringLiteral("neverOpened"), "0") << QString();
        QTest::newRow("unknown sort")
            << exampleWith(QStringLiteral("sort"), R"("alpha")") << QString();
        // A size must be a whole number; 1.5 is refused, not rounded.
        QTest::newRow("fractional size")
            << exampleWith(QStringLiteral("minSize"), "1.5") << QString();
        QTest::newRow("size as text")
            << exampleWith(QStringLiteral("maxSize"), R"("5")") << QString();
        // 1e30 is a whole number but far above the 64-bit limit of about 9.2e18, so it must fail
        // and not wrap or be cut to the limit.
        QTest::newRow("size too large")
            << exampleWith(QStringLiteral("maxSize"), "1e30") << QString();
        QTest::newRow("date as text")
            << exampleWith(QStringLiteral("date"), R"("May")") << QString();
        // Within a date the label is required, though start, end and preset may be left out.
        QTest::newRow("date without label")
            << exampleWith(QStringLiteral("date"), R"({"start":0})") << QString();
        QTest::newRow("date start as text")
            << exampleWith(QStringLiteral("date"), R"({"start":"0","label":"x"})") << QString();
        // 1e300 seconds cannot be held as 64-bit milliseconds, so the range has to be checked
        // before the conversion from double.
        QTest::newRow("date far out of range")
            << exampleWith(QStringLiteral("date"), R"({"end":1e300,"label":"x"})") << QString();
        QTest::newRow("unknown preset")
            << exampleWith(QStringLiteral("date"), R"({"label":"x","preset":"someday"})")
            << QString();
        QTest::newRow("two source alternatives") << exampleWith(
            QStringLiteral("sources"), R"([{"brand":{"_0":"x"},"domain":{"_0":"y"}}])")
                                                 << keys;
        // The unknown key is ignored as in the lenient rows, which leaves zero alternatives and so
        // gives the same message as an empty object.
        QTest::newRow("no source alternative")
            << exampleWith(QStringLiteral("sources"), R"([{"note":1}])") << keys;
        QTest::newRow("empty source object")
            << exampleWith(QStringLiteral("sources"), "[{}]") << keys;
        QTest::newRow("two place alternatives")
            << exampleWith(QStringLiteral("places"), R"([{"desktop":{},"folder":{"_0":"/a"}}])")
            << keys;
        // Here the count is right, since "brand" is present once; what fails is the missing "_0"
        // that carries its text.
        QTest::newRow("source without payload")
            << exampleWith(QStringLiteral("sources"), R"([{"brand":{}}])") << QString();
        QTest::newRow("source payload as number")
            << exampleWith(QStringLiteral("sources"), R"([{"camera":{"_0":5}}])") << QString();
        QTest::newRow("source alternative null")
            << exampleWith(QStringLiteral("sources"), R"([{"brand":null}])") << QString();
        // The contents of an alternative without payload are ignored, as a lenient row shows, but
        // it still has to be an object.
        QTest::newRow("empty alternative not an object")
            << exampleWith(QStringLiteral("sources"), R"([{"anyDownload":true}])") << QString();
        QTest::newRow("place without path")
            << exampleWith(QStringLiteral("places"), R"([{"folder":{}}])") << QString();
        // "volumes" is no known place, so its object counts zero alternatives. The good place
        // before it does not save the list.
        QTest::newRow("one bad place among good ones")
            << exampleWith(QStringLiteral("places"), R"([{"desktop":{}},{"volumes":{}}])") << keys;
        QTest::newRow("source as string")
            << exampleWith(QStringLiteral("sources"), R"(["gmail"])") << QString();
        QTest::newRow("not JSON") << QByteArray("{\"kinds\":[") << QString();
        QTest::newRow("array at top") << QByteArray("[]") << QString();
    }

    void rejectsInvalidForms()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, message);
        try {
            QuerySpec::fromJsonText(json);
            // QFAIL leaves the slot, so a row that decodes without an error fails here. An
            // exception of another type is not caught below and fails the test too.
            QFAIL("decoding succeeded");
        } catch (const Error &error) {
            QVERIFY(!error.message().isEmpty());
            if (!message.isEmpty())
                QCOMPARE(error.message(), message);
        }
    }

    void equalityAndHashing()
    {
        // Both specs get the same two kinds in opposite order. Equality must ignore the order, and
        // the hash must combine elements in a way that does not depend on it; the seed 7 checks
        // that this also holds for a seed other than the default.
        QuerySpec a;
        a.kinds.insert(FileKind::pdf);
        a.kinds.insert(FileKind::image);
        QuerySpec b;
        b.kinds.insert(FileKind::image);
        b.kinds.insert(FileKind::pdf);
        QCOMPARE(a, b);
        QCOMPARE(qHash(a, 7), qHash(b, 7));

        // Places are a list, so the same two in another order make a different spec.
        a.places = { Place::desktop, Place::downloads };
        b.places = { Place::downloads, Place::desktop };
        QVERIFY(a != b);

        // Canonically equivalent text is equal everywhere text is held.
        const QString composed = QStringLiteral("caf\u00e9");
        const QString decomposed = QStringLiteral("cafe\u0301");
        QuerySpec c;
        QuerySpec d;
        c.terms = { composed };
        d.terms = { decomposed };
        c.extensions = { composed };
        d.extensions = { decomposed };
        c.places = { Place::folderAt(QStringLiteral("/x/") + composed) };
        d.places = { Place::folderAt(QStringLiteral("/x/") + decomposed) };
        c.sources = { SourceFilter::domain(composed) };
        d.sources = { SourceFilter::domain(decomposed) };
        c.date = DateFilter(std::nullopt, utc(2020, 1, 1), composed);
        d.date = DateFilter(std::nullopt, utc(2020, 1, 1), decomposed);
        QCOMPARE(c, d);
        QCOMPARE(qHash(c), qHash(d));
        // The lookup succeeds only if hash and equality agree: a hash over the raw characters
        // would send the decomposed form to another place in the set, though the two specs compare
        // equal.
        QSet<QuerySpec> saved { c };
        QVERIFY(saved.contains(d));

        // The terms are now the only difference, so this shows that folding accents into one form
        // does not fold case.
        d.terms = { composed.toUpper() };
        QVERIFY(c != d);
        // Start, end and label stay the same here; a preset that is set on one side only is enough
        // to make two dates differ.
        QuerySpec e = c;
        e.date->preset = DatePreset::today;
        QVERIFY(c != e);
        QuerySpec f = c;
        // A minimum of 0 is not the same as no minimum, although both let through files of every
        // size.
        f.minSize = 0;
        QVERIFY(c != f);
    }

    void chips()
    {
        QVERIFY(QuerySpec().chips().isEmpty());

        QuerySpec spec;
        // Kinds, extensions and categories are given out of order, while their chips are expected
        // sorted. Capitals come first, so "Zip" stands before "dmg" and "zip", and extensions that
        // differ only in case keep separate chips. Sources, places, phrases and terms keep the
        // order of their lists.
        spec.kinds = { FileKind::pdf, FileKind::image, FileKind::screenRecording };
        spec.extensions = { u"zip"_s, u"dmg"_s, u"Zip"_s };
        spec.categories = { FileCategory::videos, FileCategory::apps };
        spec.date
            = DateFilter(utc(2025, 2, 1), utc(2025, 3, 1), u"Last month"_s, DatePreset::lastMonth);
        spec.maxSize = 5000000;
        spec.sources = { SourceFilter::camera(u"Apple"_s), SourceFilter::anyDownload() };
        // The closing slash must not produce an empty folder name: the label takes the last real
        // part, "Tax".
        spec.places = { Place::folderAt(u"/data/Tax/"_s) };
        spec.phrases = { u"tax return"_s };
        spec.terms = { u"q3"_s, u"final"_s };
        spec.neverOpened = true;
        spec.sensitiveKinds = { SensitiveKind::password, SensitiveKind::card };
        spec.sort = ResultSort::oldest;

        using K = QueryChip::Kind;
        // Ids of sets carry the value, as in "ext:zip", while ids of lists carry the position, as
        // in "term:1". Size, date, sort and sensitive have one chip each, so both sensitive kinds
        // share a label, with Card before Password whatever order they were given in.
        const QList<QueryChip> expected = {
            { u"kind:image"_s, K::kind, u"Images"_s, u"photo"_s },
            { u"kind:pdf"_s, K::kind, u"PDFs"_s, u"doc.richtext"_s },
            { u"kind:screenRecording"_s, K::kind, u"Screen recordings"_s, u"record.circle"_s },
            { u"ext:Zip"_s, K::kind, u".Zip"_s, u"doc"_s },
            { u"ext:dmg"_s, K::kind, u".dmg"_s, u"doc"_s },
            { u"ext:zip"_s, K::kind, u".zip"_s, u"doc"_s },
            { u"cat:apps"_s, K::kind, u"Apps"_s, u"square.grid.2x2"_s },
            { u"cat:videos"_s, K::kind, u"Videos"_s, u"play.rectangle"_s },
            { u"date"_s, K::date, u"Last month"_s, u"calendar"_s },
            { u"size"_s, K::size, u"Under 5 MB"_s, u"scalemass"_s },
            { u"source:0"_s, K::source, u"From iPhone"_s, u"arrow.down.circle"_s },
            { u"source:1"_s, K::source, u"Downloaded"_s, u"arrow.down.circle"_s },
            { u"place:0"_s, K::place, u"In Tax"_s, u"folder"_s },
            { u"phrase:0"_s, K::content, u"Containing “tax return”"_s, u"text.viewfinder"_s },
            { u"term:0"_s, K::term, u"“q3”"_s, u"text.magnifyingglass"_s },
            { u"term:1"_s, K::term, u"“final”"_s, u"text.magnifyingglass"_s },
            { u"never"_s, K::modifier, u"Never opened"_s, u"eye.slash"_s },
            { u"sensitive"_s, K::modifier, u"Sensitive: Card, Password"_s, u"lock.shield"_s },
            { u"sort"_s, K::sort, u"Oldest first"_s, u"arrow.up.arrow.down"_s },
        };
        const QList<QueryChip> chips = spec.chips();
        // Comparing the sizes first keeps the index valid for both lists in the loop.
        QCOMPARE(chips.size(), expected.size());
        for (qsizetype i = 0; i < chips.size(); ++i) {
            QCOMPARE(chips.at(i).id, expected.at(i).id);
            QCOMPARE(chips.at(i).label, expected.at(i).label);
            QCOMPARE(chips.at(i).symbol, expected.at(i).symbol);
            QCOMPARE(int(chips.at(i).kind), int(expected.at(i).kind));
        }

        // Removing every chip, one by one from the front, empties the query.
        QuerySpec emptied = spec;
        // The chips are built anew on each pass because positions shift: once "source:0" is gone,
        // the former "source:1" has that id. Calling first() needs a spec that is not empty to
        // have at least one chip. The guard ends the loop if a removal changes nothing; the 19
        // chips here need far fewer than 100 passes.
        for (int guard = 0; guard < 100 && !emptied.isEmpty(); ++guard)
            emptied.remove(emptied.chips().first().id);
        QVERIFY(emptied.isEmpty());

        // With no particular kinds to name, the label is the bare word without a colon.
        QuerySpec any;
        any.anySensitive = true;
        QCOMPARE(any.chips().first().label, u"Sensitive"_s);
    }

    void sizeLabel_data()
    {
        QTest::addColumn<std::optional<qint64>>("minSize");
        QTest::addColumn<std::optional<qint64>>("maxSize");
        QTest::addColumn<QString>("label");
        // The values are spelled as optionals because a row takes the type of what is streamed
        // into it, and a plain number would not match the column.
        const std::optional<qint64> none;
        QTest::newRow("none") << none << none << QString();
        // Units are decimal: 100000000 bytes are 100 MB, and 1500000000 in the last row are 1.5
        // GB.
        QTest::newRow("min") << std::optional<qint64>(100000000) << none << u"Over 100 MB"_s;
        QTest::newRow("max") << none << std::optional<qint64>(1000000) << u"Under 1 MB"_s;
        QTest::newRow("both") << std::optional<qint64>(1000000) << std::optional<qint64>(1500000000)
                              << u"1 MB–1.5 GB"_s;
    }

    void sizeLabel()
    {
        QFETCH(std::optional<qint64>, minSize);
        QFETCH(std::optional<qint64>, maxSize);
        QFETCH(QString, label);
        QuerySpec spec;
        spec.minSize = minSize;
        spec.maxSize = maxSize;
        QCOMPARE(spec.sizeLabel(), label);
    }

    void removeChip_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QuerySpec>("expected");

        const QuerySpec base = removalBase();
        // Edits a fresh copy of base for each row, so rows do not affect one another. Rows that
        // expect base itself state that an id without a match leaves the spec as it was, without
        // an error.
        auto changed = [&](auto edit) {
            QuerySpec spec = base;
            edit(spec);
            return spec;
        };
        QTest::newRow("kind") << u"kind:pdf"_s
                              << changed([](QuerySpec &s) { s.kinds.remove(FileKind::pdf); });
        QTest::newRow("unknown kind") << u"kind:folder"_s << base;
        // Only the first colon separates the prefix, so the rest "a:b" is the extension. Splitting
        // at each colon would look for "a" and miss it.
        QTest::newRow("extension with colon")
            << u"ext:a:b"_s << changed([](QuerySpec &s) { s.extensions.remove(u"a:b"_s); });
        // The id has a plain e followed by a combining accent, the spec a single accented letter.
        // They are canonically equivalent, so the removal must find it.
        QTest::newRow("extension with its accent as a mark")
            << u"ext:cafe\u0301"_s
            << changed([](QuerySpec &s) { s.extensions.remove(u"caf\u00e9"_s); });
        // The accent on the i makes this a different text from "zip"; matching must not ignore
        // marks.
        QTest::newRow("extension differing by a mark") << u"ext:zi\u0301p"_s << base;
        QTest::newRow("category") << u"cat:apps"_s << changed([](QuerySpec &s) {
            s.categories.remove(FileCategory::apps);
        });
        QTest::newRow("date") << u"date"_s << changed([](QuerySpec &s) { s.date.reset(); });
        // One chip stands for both bounds, so removing it clears minimum and maximum together.
        QTest::newRow("size") << u"size"_s << changed([](QuerySpec &s) {
            s.minSize.reset();
            s.maxSize.reset();
        });
        QTest::newRow("first source")
            << u"source:0"_s << changed([](QuerySpec &s) { s.sources.removeFirst(); });
        QTest::newRow("place") << u"place:1"_s
                               << changed([](QuerySpec &s) { s.places.removeAt(1); });
        QTest::newRow("phrase") << u"phrase:0"_s
                                << changed([](QuerySpec &s) { s.phrases.clear(); });
        // The base has a single phrase, so position 7 lies past the end and must be checked before
        // the list is touched.
        QTest::newRow("phrase out of range") << u"phrase:7"_s << base;
        QTest::newRow("term not a number") << u"term:x"_s << base;
        QTest::newRow("negative term") << u"term:-1"_s << base;
        // The sign is accepted by the number parser, so "+1" means position 1 and removes "b" from
        // a, b, c. A minus sign parses too, but the position is then below the range.
        QTest::newRow("term with plus")
            << u"term:+1"_s << changed([](QuerySpec &s) { s.terms.removeAt(1); });
        // Twenty nines exceed the 64-bit range; the parse has to fail and not wrap round to some
        // valid position.
        QTest::newRow("term overflowing") << u"term:99999999999999999999"_s << base;
        QTest::newRow("never") << u"never"_s
                               << changed([](QuerySpec &s) { s.neverOpened = false; });
        // The set of kinds and the general flag share one chip. Clearing only one of them would
        // leave the chip in place.
        QTest::newRow("sensitive") << u"sensitive"_s << changed([](QuerySpec &s) {
            s.sensitiveKinds.clear();
            s.anySensitive = false;
        });
        QTest::newRow("sort") << u"sort"_s << changed([](QuerySpec &s) { s.sort.reset(); });
        QTest::newRow("unknown prefix") << u"colour:red"_s << base;
        QTest::newRow("empty") << QString() << base;
        QTest::newRow("only colons") << u":::"_s << base;
        QTest::newRow("list prefix without rest") << u"term:"_s << base;
    }

    void removeChip()
    {
        QFETCH(QString, id);
        QFETCH(QuerySpec, expected);
        QuerySpec spec = removalBase();
        spec.remove(id);
        QCOMPARE(spec, expected);
    }

    void textNeedles()
    {
        QuerySpec spec;
        spec.phrases = { QStringLiteral("p") };
        spec.terms = { QStringLiteral("t"), QStringLiteral("p") };
        // Phrases come first, then terms, each in list order. The "p" found in both is kept twice,
        // so callers cannot count on distinct needles.
        QCOMPARE(spec.textNeedles(),
            QStringList({ QStringLiteral("p"), QStringLiteral("t"), QStringLiteral("p") }));
    }

    void placeTexts_data()
    {
        QTest::addColumn<Place>("place");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QStringList>("prefixes");

        // Wrapped in Place because the bare enumerator has another type than the column and would
        // be refused when the row is filled.
        QTest::newRow("desktop") << Place(Place::desktop) << u"On Desktop"_s
                                 << QStringList { u"/home/u/Desktop/"_s };
        QTest::newRow("downloads") << Place(Place::downloads) << u"In Downloads"_s
                                   << QStringList { u"/home/u/Downloads/"_s };
        QTest::newRow("movies") << Place(Place::movies) << u"In Movies"_s
                                << QStringList { u"/home/u/Movies/"_s };
        QTest::newRow("icloud") << Place(Place::icloud) << u"In the cloud"_s
                                << QStringList {
                                       u"/home/u/Library/Mobile Documents/com~apple~CloudDocs/"_s
                                   };
        // One place can stand for several roots, which is why prefixes are a list.
        QTest::newRow("external") << Place(Place::external) << u"On external drives"_s
                                  << QStringList { u"/media/"_s, u"/run/media/"_s, u"/mnt/"_s };
        QTest::newRow("folder with slash")
            << Place::folderAt(QStringLiteral("/data/Tax Papers/")) << u"In Tax Papers"_s
            << QStringList { u"/data/Tax Papers/"_s };
        // Gives the same prefix as the row above. The closing slash keeps the prefix from also
        // covering a neighbour such as "/data/Tax Papers 2".
        QTest::newRow("folder without slash")
            << Place::folderAt(QStringLiteral("/data/Tax Papers")) << u"In Tax Papers"_s
            << QStringList { u"/data/Tax Papers/"_s };
    }

    void placeTexts()
    {
        QFETCH(Place, place);
        QFETCH(QString, label);
        QFETCH(QStringList, prefixes);
        QCOMPARE(place.label(), label);
        // The fixed names: no user-dirs.dirs of the machine's user names other folders.
        const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
        // The empty folder has no user-dirs.dirs, so the lookup falls back to the fixed names. It
        // must outlive the pathPrefixes call, since its destructor deletes it.
        QTemporaryDir noUserDirs;
        qputenv("XDG_CONFIG_HOME", noUserDirs.path().toUtf8());
        QCOMPARE(place.pathPrefixes(QStringLiteral("/home/u")), prefixes);
        // A null array means the variable was not set at all, which differs from set but empty;
        // the two cases are restored differently.
        if (savedConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", savedConfig);
        QCOMPARE(Place::fromJson(place.toJson()), place);
    }

    // A standard place is the folder the desktop's user-dirs.dirs names, taken relative
    // to the home folder (so a scratch home finds it in the same place); an unnamed one,
    // or one naming the home folder itself, keeps its fixed name.
    void placesFollowUserDirs_data()
    {
        QTest::addColumn<Place>("place");
        QTest::addColumn<QString>("home");
        QTest::addColumn<QStringList>("prefixes");
        const QString real = u"/home/u"_s;
        QTest::newRow("movies are Videos")
            << Place(Place::movies) << real << QStringList { u"/home/u/Videos/"_s };
        QTest::newRow("translated pictures")
            << Place(Place::pictures) << real << QStringList { u"/home/u/Bilder/"_s };
        QTest::newRow("music") << Place(Place::music) << real
                               << QStringList { u"/home/u/Music/"_s };
        // The file written by the test has no line for documents, so the fixed name is used.
        QTest::newRow("not named")
            << Place(Place::documents) << real << QStringList { u"/home/u/Documents/"_s };
        QTest::newRow("the home itself")
            << Place(Place::desktop) << real << QStringList { u"/home/u/Desktop/"_s };
        // A folder that is not below the home is taken as it stands, with no part made relative.
        QTest::newRow("outside the home")
            << Place(Place::downloads) << real << QStringList { u"/data/dl/"_s };
        // HOME is /home/u while the home passed in is /scratch/h. The entry "$HOME/Videos" is cut
        // down to "Videos" against the first and joined to the second, giving /scratch/h/Videos/.
        QTest::newRow("scratch home")
            << Place(Place::movies) << u"/scratch/h"_s << QStringList { u"/scratch/h/Videos/"_s };
    }

    void placesFollowUserDirs()
    {
        QFETCH(Place, place);
        QFETCH(QString, home);
        QFETCH(QStringList, prefixes);
        const QByteArray savedHome = qgetenv("HOME");
        const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
        QTemporaryDir config;
        QFile dirs(config.filePath(u"user-dirs.dirs"_s));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write("# written by xdg-user-dirs-update\n"
                   "XDG_DESKTOP_DIR=\"$HOME/\"\n"
                   "XDG_DOWNLOAD_DIR=\"/data/dl\"\n"
                   "XDG_VIDEOS_DIR=\"$HOME/Videos\"\n"
                   "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"
                   "XDG_MUSIC_DIR=\"$HOME/Music\"\n");
        // Writes go through a buffer, so the file is closed before the lookup opens it by path.
        dirs.close();
        // Set to a fixed path because the entries in the file refer to $HOME, and the expected
        // prefixes are written for /home/u.
        qputenv("HOME", "/home/u");
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        const QStringList found = place.pathPrefixes(home);
        qputenv("HOME", savedHome);
        if (savedConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", savedConfig);
        // Compared only after the environment is restored, because a failing QCOMPARE leaves the
        // slot at once.
        QCOMPARE(found, prefixes);
        QCOMPARE(place.label(), Place(place.kind()).label()); // the words stay the same
    }

    void sourceLabels_data()
    {
        QTest::addColumn<SourceFilter>("source");
        QTest::addColumn<QString>("label");
        // Only the exact spelling "Apple" turns into iPhone; the next row shows that "apple" is
        // shown as given.
        QTest::newRow("camera Apple")
            << SourceFilter::camera(QStringLiteral("Apple")) << u"From iPhone"_s;
        QTest::newRow("camera apple")
            << SourceFilter::camera(QStringLiteral("apple")) << u"From apple"_s;
        QTest::newRow("camera samsung")
            << SourceFilter::camera(QStringLiteral("samsung")) << u"From samsung"_s;
        QTest::newRow("domain") << SourceFilter::domain(QStringLiteral("example.com"))
                                << u"From example.com"_s;
        QTest::newRow("brand") << SourceFilter::brand(QStringLiteral("gmail")) << u"From Gmail"_s;
        QTest::newRow("brand by kind") << SourceFilter::brand(QStringLiteral("x")) << u"From X"_s;
        // A brand without a known display name falls back to its raw text, so the label is never
        // left without a name.
        QTest::newRow("unknown brand")
            << SourceFilter::brand(QStringLiteral("zzz")) << u"From zzz"_s;
        QTest::newRow("any download") << SourceFilter::anyDownload() << u"Downloaded"_s;
    }

    void sourceLabels()
    {
        QFETCH(SourceFilter, source);
        QFETCH(QString, label);
        QCOMPARE(source.label(), label);
    }

    void rawValues()
    {
        QStringList presets;
        for (const DatePreset preset : DatePreset::allCases()) {
            presets << preset.rawValue();
            QCOMPARE(DatePreset::fromRawValue(preset.rawValue()), preset);
        }
        // Fixes the number of presets, so adding or removing one has to be matched here.
        QCOMPARE(presets.size(), 10);
        QCOMPARE(
            DatePreset(DatePreset::olderThan1Year).label(), QStringLiteral("Older than a year"));
        // Raw values are matched with regard to case; an unknown one gives an empty optional, not
        // a default preset.
        QVERIFY(!DatePreset::fromRawValue(u"Today"));
        QStringList titles;
        for (const ResultSort sort : ResultSort::allCases())
            titles << sort.title();
        QCOMPARE(titles,
            QStringList({ u"Newest"_s, u"Oldest"_s, u"Largest"_s, u"Smallest"_s, u"Name"_s,
                u"Recently opened"_s }));
        QVERIFY(!ResultSort::fromRawValue(u"recently"));
    }
};

// Runs the slots under QCoreApplication, so no display is needed. The moc file is included below
// because the class with Q_OBJECT is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(TestQuerySpec)
#include "tst_queryrecord.moc"
