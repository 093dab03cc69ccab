/*
 * Builds labelled chips from a search spec, edits the spec by chip id, converts it to and from
 * JSON, and compares and hashes it. chips() writes ids such as "size" or "place:0" and remove()
 * takes the same ids apart, so an id format has to change in both. toJson() and fromJson() are
 * tied together by their key names in the same way. Equality and qHash() both bring text to one
 * Unicode form first, because specs that compare equal must hash alike.
 */
#include "FolbyCore/QuerySpec.h"

#include "FolbyCore/ByteFormat.h"
#include "FolbyCore/DecimalText.h"
#include "FolbyCore/Error.h"
#include "FolbyCore/JsonReader.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace folby {

namespace {

// Composes accents so that equivalent spellings become identical: "e" followed by U+0301 turns
// into the single U+00E9.
QString nfc(const QString &text) { return text.normalized(QString::NormalizationForm_C); }

// The plain comparison comes first, so identical strings skip the cost of normalizing.
bool sameText(const QString &a, const QString &b) { return a == b || nfc(a) == nfc(b); }

bool sameTexts(const QStringList &a, const QStringList &b)
{
    // Checked before the loop because b is read at a's indexes; a shorter b would be read past its
    // end.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!sameText(a.at(i), b.at(i)))
            return false;
    }
    return true;
}

// The result can be smaller than the input: a composed and a decomposed "é" merge into one entry.
QSet<QString> nfcSet(const QSet<QString> &set)
{
    QSet<QString> result;
    result.reserve(set.size());
    for (const QString &text : set)
        result.insert(nfc(text));
    return result;
}

// Text order by Unicode scalar value (QString's own order is by UTF-16 unit,
// which differs above U+FFFF).
bool scalarLess(const QString &a, const QString &b)
{
    // Each surrogate pair becomes one number here. U+1F600 is stored as D83D DE00, so by unit it
    // would sort before U+FF5E; by scalar value it sorts after.
    const QList<uint> ua = a.toUcs4();
    const QList<uint> ub = b.toUcs4();
    return std::lexicographical_compare(ua.begin(), ua.end(), ub.begin(), ub.end());
}

// A QSet has no dependable iteration order, so the values are sorted to give equal sets the same
// chip order each time.
template <typename T> QList<T> sortedByRawValue(const QSet<T> &set)
{
    QList<T> list(set.begin(), set.end());
    std::sort(list.begin(), list.end(), [](T a, T b) { return a.rawValue() < b.rawValue(); });
    return list;
}

struct ChipText
{
    const char16_t *label;
    const char16_t *symbol;
};

// By FileKind, in declaration order.
constexpr ChipText kindChips[] = {
    { u"PDFs", u"doc.richtext" },
    { u"Images", u"photo" },
    { u"Photos", u"photo" },
    { u"Screenshots", u"camera.viewfinder" },
    { u"Videos", u"film" },
    { u"Screen recordings", u"record.circle" },
    { u"Songs & audio", u"music.note" },
    { u"Archives", u"doc.zipper" },
    { u"Disk images", u"externaldrive" },
    { u"Documents", u"doc.text" },
    { u"Spreadsheets", u"tablecells" },
    { u"Presentations", u"rectangle.on.rectangle" },
    { u"Apps", u"app.dashed" },
    { u"Code", u"chevron.left.forwardslash.chevron.right" },
    { u"Text files", u"text.alignleft" },
};

// By FileCategory, in declaration order.
constexpr ChipText categoryChips[] = {
    { u"Images", u"photo" },
    { u"Videos", u"play.rectangle" },
    { u"Music", u"music.note" },
    { u"Documents", u"doc.text" },
    { u"Archives", u"archivebox" },
    { u"Apps", u"square.grid.2x2" },
    { u"Other", u"doc" },
};

QString text(const char16_t *utf16) { return QString::fromUtf16(utf16); }

// Removes the entry at the position the text names; anything else changes nothing.
template <typename List> void removeAt(List &list, const QString &position)
{
    // Text that does not parse, a negative number or a position past the end leaves the list
    // alone: with two entries, "1" removes the second and "2" does nothing.
    const auto index = DecimalText::integer(position);
    if (index && *index >= 0 && *index < list.size())
        list.removeAt(qsizetype(*index));
}

// Stores the raw text and not the numeric value that indexes the chip tables, so reordering an
// enum does not change what stored specs mean.
template <typename T> QJsonArray rawValues(const QSet<T> &set)
{
    QJsonArray array;
    for (const T &value : set)
        array.append(value.rawValue());
    return array;
}

template <typename T>
QSet<T> decodeSet(const QJsonObject &object, const QString &key, const QString &typeName)
{
    QSet<T> set;
    for (const QString &raw : JsonReader::strings(JsonReader::requiredArray(object, key), key)) {
        // unknownValue() has to leave by throwing, since the insert below dereferences the
        // optional without another check. Repeated raw values collapse into one set entry.
        const auto value = T::fromRawValue(raw);
        if (!value)
            JsonReader::unknownValue(typeName, raw);
        set.insert(*value);
    }
    return set;
}

template <typename T> QList<T> decodeList(const QJsonObject &object, const QString &key)
{
    QList<T> list;
    for (const QJsonValue &element : JsonReader::requiredArray(object, key))
        list << T::fromJson(element);
    return list;
}

// Keeps the list order, which matters after reading back: equality compares lists in order and
// chip ids name positions.
template <typename T> QJsonArray encodeList(const QList<T> &list)
{
    QJsonArray array;
    for (const T &element : list)
        array.append(element.toJson());
    return array;
}

} // namespace

bool QuerySpec::isEmpty() const
{
    // The size bounds are tested for presence, not value, so a minimum of 0 already makes the spec
    // non-empty.
    return kinds.isEmpty() && extensions.isEmpty() && categories.isEmpty() && !date && !minSize
        && !maxSize && sources.isEmpty() && places.isEmpty() && phrases.isEmpty() && terms.isEmpty()
        && !neverOpened && !sort && sensitiveKinds.isEmpty() && !anySensitive;
}

QStringList QuerySpec::textNeedles() const { return phrases + terms; }

QString QuerySpec::sizeLabel() const
{
    // Both bounds must be tested first; otherwise a range would be caught by the "Over" case and
    // lose its upper bound.
    if (minSize && maxSize)
        return ByteFormat::shortString(*minSize) + u'–' + ByteFormat::shortString(*maxSize);
    if (minSize)
        return QStringLiteral("Over ") + ByteFormat::shortString(*minSize);
    if (maxSize)
        return QStringLiteral("Under ") + ByteFormat::shortString(*maxSize);
    return QString();
}

QList<QueryChip> QuerySpec::chips() const
{
    using Kind = QueryChip::Kind;
    QList<QueryChip> chips;
    for (const FileKind kind : sortedByRawValue(kinds)) {
        // The enum value is used directly as an index with no range check, so the table needs one
        // row per kind in declaration order. A kind added in the middle without its row would
        // shift the labels of those after it.
        const ChipText &chip = kindChips[kind.value()];
        chips.append({ QStringLiteral("kind:") + kind.rawValue(), Kind::kind, text(chip.label),
            text(chip.symbol) });
    }
    // Extensions are listed as stored, so two spellings that differ only in accent composition get
    // a chip each; remove() on either one drops both.
    QStringList sortedExtensions(extensions.begin(), extensions.end());
    std::sort(sortedExtensions.begin(), sortedExtensions.end(), scalarLess);
    for (const QString &ext : sortedExtensions)
        chips.append(
            { QStringLiteral("ext:") + ext, Kind::kind, u'.' + ext, QStringLiteral("doc") });
    for (const FileCategory category : sortedByRawValue(categories)) {
        const ChipText &chip = categoryChips[category.value()];
        chips.append({ QStringLiteral("cat:") + category.rawValue(), Kind::kind, text(chip.label),
            text(chip.symbol) });
    }
    if (date)
        chips.append(
            { QStringLiteral("date"), Kind::date, date->label, QStringLiteral("calendar") });
    // One chip stands for both bounds, and remove("size") clears them together.
    if (minSize || maxSize)
        chips.append(
            { QStringLiteral("size"), Kind::size, sizeLabel(), QStringLiteral("scalemass") });
    // List chips are identified by position, so the ids hold only for the spec as it is now. After
    // "source:0" is removed, the former "source:1" becomes "source:0", and the chips must be built
    // again before the next removal.
    for (qsizetype i = 0; i < sources.size(); ++i)
        chips.append({ QStringLiteral("source:%1").arg(i), Kind::source, sources.at(i).label(),
            QStringLiteral("arrow.down.circle") });
    for (qsizetype i = 0; i < places.size(); ++i)
        chips.append({ QStringLiteral("place:%1").arg(i), Kind::place, places.at(i).label(),
            QStringLiteral("folder") });
    for (qsizetype i = 0; i < phrases.size(); ++i)
        chips.append({ QStringLiteral("phrase:%1").arg(i), Kind::content,
            QStringLiteral("Containing “") + phrases.at(i) + u'”',
            QStringLiteral("text.viewfinder") });
    for (qsizetype i = 0; i < terms.size(); ++i)
        chips.append({ QStringLiteral("term:%1").arg(i), Kind::term, u'“' + terms.at(i) + u'”',
            QStringLiteral("text.magnifyingglass") });
    if (neverOpened)
        chips.append({ QStringLiteral("never"), Kind::modifier, QStringLiteral("Never opened"),
            QStringLiteral("eye.slash") });
    // The flag and the set share one chip. When kinds are named, the label lists them even if the
    // flag is also set; the flag alone gives plain "Sensitive".
    if (anySensitive || !sensitiveKinds.isEmpty()) {
        QString label = QStringLiteral("Sensitive");
        if (!sensitiveKinds.isEmpty()) {
            QStringList titles;
            for (const SensitiveKind kind : sensitiveKinds)
                titles << kind.shortTitle();
            // Sorted by title because the set yields its kinds in no fixed order, which would let
            // the label change between calls.
            std::sort(titles.begin(), titles.end(), scalarLess);
            label = QStringLiteral("Sensitive: ") + titles.join(QStringLiteral(", "));
        }
        chips.append(
            { QStringLiteral("sensitive"), Kind::modifier, label, QStringLiteral("lock.shield") });
    }
    if (sort)
        chips.append({ QStringLiteral("sort"), Kind::sort, sort->title() + QStringLiteral(" first"),
            QStringLiteral("arrow.up.arrow.down") });
    return chips;
}

void QuerySpec::remove(const QString &chipId)
{
    // Splits at the first colon only, so a rest that itself contains colons stays whole: "ext:a:b"
    // gives "ext" and "a:b".
    const qsizetype colon = chipId.indexOf(u':');
    QStringList pieces;
    if (colon < 0) {
        pieces << chipId;
    } else {
        pieces << chipId.left(colon) << chipId.mid(colon + 1);
    }
    // Empty pieces are dropped, so "kind:" is left with one piece and stops at the size check
    // below, while an empty id leaves none and returns at once.
    pieces.removeAll(QString());
    if (pieces.isEmpty())
        return;
    const QString &prefix = pieces.at(0);
    const QString rest = pieces.size() > 1 ? pieces.at(1) : QString();

    // The prefixes that stand alone come before the check for a second piece; below it, a plain
    // "date" would return without effect.
    if (prefix == u"date") {
        date.reset();
    } else if (prefix == u"size") {
        minSize.reset();
        maxSize.reset();
    } else if (prefix == u"never") {
        neverOpened = false;
    } else if (prefix == u"sensitive") {
        sensitiveKinds.clear();
        anySensitive = false;
    } else if (prefix == u"sort") {
        sort.reset();
    } else if (pieces.size() < 2) {
        return; // the list and set prefixes need a rest
    } else if (prefix == u"kind") {
        // An unknown raw value is ignored here, whereas decodeSet() treats it as an error.
        if (const auto kind = FileKind::fromRawValue(rest))
            kinds.remove(*kind);
    } else if (prefix == u"ext") {
        // The chip's extension however its accents are written.
        const QString wanted = rest.normalized(QString::NormalizationForm_C);
        // Matches are gathered first and removed afterwards, because removing from the set while
        // looping over it would invalidate the iterators.
        QStringList matching;
        for (const QString &ext : std::as_const(extensions)) {
            if (ext.normalized(QString::NormalizationForm_C) == wanted)
                matching << ext;
        }
        for (const QString &ext : std::as_const(matching))
            extensions.remove(ext);
    } else if (prefix == u"cat") {
        if (const auto category = FileCategory::fromRawValue(rest))
            categories.remove(*category);
    } else if (prefix == u"source") {
        removeAt(sources, rest);
    } else if (prefix == u"place") {
        removeAt(places, rest);
    } else if (prefix == u"phrase") {
        removeAt(phrases, rest);
    } else if (prefix == u"term") {
        removeAt(terms, rest);
    }
}

QJsonObject QuerySpec::toJson() const
{
    QJsonObject object;
    // Sets, lists and flags are written even when empty or false, because fromJson() requires
    // their keys. Only the optional fields may be left out.
    object.insert(QStringLiteral("kinds"), rawValues(kinds));
    object.insert(QStringLiteral("extensions"),
        QJsonArray::fromStringList(QStringList(extensions.begin(), extensions.end())));
    object.insert(QStringLiteral("categories"), rawValues(categories));
    if (date)
        object.insert(QStringLiteral("date"), date->toJson());
    if (minSize)
        object.insert(QStringLiteral("minSize"), *minSize);
    if (maxSize)
        object.insert(QStringLiteral("maxSize"), *maxSize);
    object.insert(QStringLiteral("sources"), encodeList(sources));
    object.insert(QStringLiteral("places"), encodeList(places));
    object.insert(QStringLiteral("phrases"), QJsonArray::fromStringList(phrases));
    object.insert(QStringLiteral("terms"), QJsonArray::fromStringList(terms));
    object.insert(QStringLiteral("neverOpened"), neverOpened);
    if (sort)
        object.insert(QStringLiteral("sort"), sort->rawValue());
    object.insert(QStringLiteral("sensitiveKinds"), rawValues(sensitiveKinds));
    object.insert(QStringLiteral("anySensitive"), anySensitive);
    return object;
}

QByteArray QuerySpec::toJsonText() const
{
    // The escape is put into the finished text; placed in the strings beforehand, its backslash
    // would be escaped in turn and read back as literal characters.
    QByteArray json = QJsonDocument(toJson()).toJson(QJsonDocument::Compact);
    // Written raw, a U+FEFF at the start of a string is dropped when read back as a
    // byte-order mark; escaped it reads back as itself. Its UTF-8 bytes can stand for
    // nothing else, and outside strings JSON has no such character.
    json.replace("\xEF\xBB\xBF", "\\ufeff");
    return json;
}

QuerySpec QuerySpec::fromJson(const QJsonValue &value)
{
    const QJsonObject object = JsonReader::object(value, QStringLiteral("spec"));
    QuerySpec spec;
    spec.kinds = decodeSet<FileKind>(object, QStringLiteral("kinds"), QStringLiteral("FileKind"));
    const QString extensionsKey = QStringLiteral("extensions");
    for (const QString &ext :
        JsonReader::strings(JsonReader::requiredArray(object, extensionsKey), extensionsKey))
        spec.extensions.insert(ext);
    spec.categories = decodeSet<FileCategory>(
        object, QStringLiteral("categories"), QStringLiteral("FileCategory"));
    const QJsonValue date = object.value(QStringLiteral("date"));
    // A missing date and an explicit null both mean no date filter; anything else must decode as
    // one.
    if (!date.isUndefined() && !date.isNull())
        spec.date = DateFilter::fromJson(date);
    spec.minSize = JsonReader::optionalInt64(object, QStringLiteral("minSize"));
    spec.maxSize = JsonReader::optionalInt64(object, QStringLiteral("maxSize"));
    spec.sources = decodeList<SourceFilter>(object, QStringLiteral("sources"));
    spec.places = decodeList<Place>(object, QStringLiteral("places"));
    const QString phrasesKey = QStringLiteral("phrases");
    spec.phrases = JsonReader::strings(JsonReader::requiredArray(object, phrasesKey), phrasesKey);
    const QString termsKey = QStringLiteral("terms");
    spec.terms = JsonReader::strings(JsonReader::requiredArray(object, termsKey), termsKey);
    spec.neverOpened = JsonReader::requiredBool(object, QStringLiteral("neverOpened"));
    // A missing sort leaves the field empty, but one that is present must be known, so that a
    // misspelt sort is not silently dropped.
    if (const auto raw = JsonReader::optionalString(object, QStringLiteral("sort"))) {
        spec.sort = ResultSort::fromRawValue(*raw);
        if (!spec.sort)
            JsonReader::unknownValue(QStringLiteral("ResultSort"), *raw);
    }
    spec.sensitiveKinds = decodeSet<SensitiveKind>(
        object, QStringLiteral("sensitiveKinds"), QStringLiteral("SensitiveKind"));
    spec.anySensitive = JsonReader::requiredBool(object, QStringLiteral("anySensitive"));
    return spec;
}

QuerySpec QuerySpec::fromJsonText(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        throw Error(QStringLiteral("The data is not valid JSON: %1.").arg(error.errorString()));
    // Valid JSON can still have an array at the top level, such as "[]", which parses without
    // error and is refused here.
    if (!document.isObject())
        throw Error(QStringLiteral("Expected a JSON object for the query."));
    return fromJson(document.object());
}

bool operator==(const QuerySpec &a, const QuerySpec &b)
{
    // Normalized sets are built only when the exact ones differ. Their sizes are not compared
    // first, since sets of different size can still be equal once equivalent spellings merge.
    return a.kinds == b.kinds
        && (a.extensions == b.extensions || nfcSet(a.extensions) == nfcSet(b.extensions))
        && a.categories == b.categories && a.date == b.date && a.minSize == b.minSize
        && a.maxSize == b.maxSize && a.sources == b.sources && a.places == b.places
        && sameTexts(a.phrases, b.phrases) && sameTexts(a.terms, b.terms)
        && a.neverOpened == b.neverOpened && a.sort == b.sort
        && a.sensitiveKinds == b.sensitiveKinds && a.anySensitive == b.anySensitive;
}

size_t qHash(const QuerySpec &spec, size_t seed)
{
    // Text is normalized before hashing to agree with operator==; hashing the stored form would
    // put equal specs in different buckets. A field added to the comparison may be added here too,
    // but one left out of the comparison must stay out of the hash.
    QStringList phrases;
    for (const QString &phrase : spec.phrases)
        phrases << nfc(phrase);
    QStringList terms;
    for (const QString &term : spec.terms)
        terms << nfc(term);
    const QSet<QString> extensions = nfcSet(spec.extensions);
    // Sets use the commutative hash because equal sets may iterate in different orders, while
    // lists use the ordered one. Each size goes in with its has_value() flag, so an absent bound
    // differs from a stored -1.
    return qHashMulti(seed, qHashRangeCommutative(spec.kinds.begin(), spec.kinds.end()),
        qHashRangeCommutative(extensions.begin(), extensions.end()),
        qHashRangeCommutative(spec.categories.begin(), spec.categories.end()),
        spec.date ? qHash(*spec.date) : size_t(7), spec.minSize.value_or(-1),
        spec.minSize.has_value(), spec.maxSize.value_or(-1), spec.maxSize.has_value(),
        qHashRange(spec.sources.begin(), spec.sources.end()),
        qHashRange(spec.places.begin(), spec.places.end()), phrases, terms, spec.neverOpened,
        spec.sort ? int(spec.sort->value()) : -1,
        qHashRangeCommutative(spec.sensitiveKinds.begin(), spec.sensitiveKinds.end()),
        spec.anySensitive);
}

} // namespace folby
