#include "FolbyCore/QuerySpec.h"

#include "FolbyCore/Error.h"
#include "FolbyCore/JsonReader.h"

#include <QJsonArray>
#include <QJsonDocument>


namespace folby {

namespace {

QString nfc(const QString &text)
{
    return text.normalized(QString::NormalizationForm_C);
}

bool sameText(const QString &a, const QString &b)
{
    return a == b || nfc(a) == nfc(b);
}

bool sameTexts(const QStringList &a, const QStringList &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!sameText(a.at(i), b.at(i)))
            return false;
    }
    return true;
}

QSet<QString> nfcSet(const QSet<QString> &set)
{
    QSet<QString> result;
    result.reserve(set.size());
    for (const QString &text : set)
        result.insert(nfc(text));
    return result;
}

template <typename T>
QJsonArray rawValues(const QSet<T> &set)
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
        const auto value = T::fromRawValue(raw);
        if (!value)
            JsonReader::unknownValue(typeName, raw);
        set.insert(*value);
    }
    return set;
}

template <typename T>
QList<T> decodeList(const QJsonObject &object, const QString &key)
{
    QList<T> list;
    for (const QJsonValue &element : JsonReader::requiredArray(object, key))
        list << T::fromJson(element);
    return list;
}

template <typename T>
QJsonArray encodeList(const QList<T> &list)
{
    QJsonArray array;
    for (const T &element : list)
        array.append(element.toJson());
    return array;
}

} // namespace

bool QuerySpec::isEmpty() const
{
    return kinds.isEmpty() && extensions.isEmpty() && categories.isEmpty() && !date && !minSize
        && !maxSize && sources.isEmpty() && places.isEmpty() && phrases.isEmpty()
        && terms.isEmpty() && !neverOpened && !sort && sensitiveKinds.isEmpty() && !anySensitive;
}

QStringList QuerySpec::textNeedles() const
{
    return phrases + terms;
}

QJsonObject QuerySpec::toJson() const
{
    QJsonObject object;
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
    return QJsonDocument(toJson()).toJson(QJsonDocument::Compact);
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
    spec.categories = decodeSet<FileCategory>(object, QStringLiteral("categories"),
                                              QStringLiteral("FileCategory"));
    const QJsonValue date = object.value(QStringLiteral("date"));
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
    if (const auto raw = JsonReader::optionalString(object, QStringLiteral("sort"))) {
        spec.sort = ResultSort::fromRawValue(*raw);
        if (!spec.sort)
            JsonReader::unknownValue(QStringLiteral("ResultSort"), *raw);
    }
    spec.sensitiveKinds = decodeSet<SensitiveKind>(object, QStringLiteral("sensitiveKinds"),
                                                   QStringLiteral("SensitiveKind"));
    spec.anySensitive = JsonReader::requiredBool(object, QStringLiteral("anySensitive"));
    return spec;
}

QuerySpec QuerySpec::fromJsonText(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        throw Error(QStringLiteral("The data is not valid JSON: %1.").arg(error.errorString()));
    if (!document.isObject())
        throw Error(QStringLiteral("Expected a JSON object for the spec."));
    return fromJson(document.object());
}

bool operator==(const QuerySpec &a, const QuerySpec &b)
{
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
    QStringList phrases;
    for (const QString &phrase : spec.phrases)
        phrases << nfc(phrase);
    QStringList terms;
    for (const QString &term : spec.terms)
        terms << nfc(term);
    const QSet<QString> extensions = nfcSet(spec.extensions);
    return qHashMulti(seed, qHashRangeCommutative(spec.kinds.begin(), spec.kinds.end()),
                      qHashRangeCommutative(extensions.begin(), extensions.end()),
                      qHashRangeCommutative(spec.categories.begin(), spec.categories.end()),
                      spec.date ? qHash(*spec.date) : size_t(7), spec.minSize.value_or(-1),
                      spec.minSize.has_value(), spec.maxSize.value_or(-1),
                      spec.maxSize.has_value(),
                      qHashRange(spec.sources.begin(), spec.sources.end()),
                      qHashRange(spec.places.begin(), spec.places.end()), phrases, terms,
                      spec.neverOpened, spec.sort ? int(spec.sort->value()) : -1,
                      qHashRangeCommutative(spec.sensitiveKinds.begin(), spec.sensitiveKinds.end()),
                      spec.anySensitive);
}

} // namespace folby
