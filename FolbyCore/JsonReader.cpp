/*
 * Reads typed values out of JSON objects and throws as soon as one does not fit. The typed readers
 * first fetch the key through one of two local helpers, which settle what absent or null means,
 * and then check the type before converting, because Qt's own conversions would quietly return a
 * default. Tagged variants are read in two steps: singleAlternative finds the key that is present,
 * then payload or emptyPayload reads the value under it. The message helpers always throw, so the
 * code after a failed check never runs.
 */
#include "FolbyCore/JsonReader.h"

#include "FolbyCore/Error.h"

#include <QVariant>

#include <cmath>

namespace folby {

QString JsonReader::typeName(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("a boolean");
    case QJsonValue::Double:
        return QStringLiteral("a number");
    case QJsonValue::String:
        return QStringLiteral("a string");
    case QJsonValue::Array:
        return QStringLiteral("an array");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    case QJsonValue::Undefined:
        break;
    }
    // Undefined ends up here; it is what QJsonObject::value returns for an absent key.
    return QStringLiteral("nothing");
}

void JsonReader::missing(const QString &key)
{
    throw Error(QStringLiteral("No value for the key \"%1\".").arg(key));
}

void JsonReader::mismatch(const QString &expected, const QJsonValue &found, const QString &key)
{
    // All three texts go in through one arg call, so a key that contains something like "%3" is
    // not itself taken for a placeholder.
    throw Error(
        QStringLiteral("Expected %1 for \"%2\" but found %3.").arg(expected, key, typeName(found)));
}

void JsonReader::unknownValue(const QString &type, const QString &value)
{
    throw Error(QStringLiteral("\"%1\" is not a %2 value.").arg(value, type));
}

QJsonObject JsonReader::object(const QJsonValue &value, const QString &what)
{
    // The caller's text for what stands where the message otherwise names a key. An empty object
    // is accepted.
    if (!value.isObject())
        mismatch(QStringLiteral("an object"), value, what);
    return value.toObject();
}

namespace {

QJsonValue required(const QJsonObject &object, const QString &key)
{
    // A single read is enough to tell an absent key from a null one, and both count as missing
    // here.
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        JsonReader::missing(key);
    return value;
}

std::optional<QJsonValue> optional(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return value;
}

} // namespace

QJsonArray JsonReader::requiredArray(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = required(object, key);
    if (!value.isArray())
        mismatch(QStringLiteral("an array"), value, key);
    return value.toArray();
}

bool JsonReader::requiredBool(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = required(object, key);
    if (!value.isBool())
        mismatch(QStringLiteral("a boolean"), value, key);
    return value.toBool();
}

QString JsonReader::requiredString(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = required(object, key);
    if (!value.isString())
        mismatch(QStringLiteral("a string"), value, key);
    return value.toString();
}

std::optional<QString> JsonReader::optionalString(const QJsonObject &object, const QString &key)
{
    const auto value = optional(object, key);
    if (!value)
        return std::nullopt;
    // A value that is present but of the wrong type throws; it does not read as nothing.
    if (!value->isString())
        mismatch(QStringLiteral("a string"), *value, key);
    return value->toString();
}

std::optional<qint64> JsonReader::optionalInt64(const QJsonObject &object, const QString &key)
{
    const auto value = optional(object, key);
    if (!value)
        return std::nullopt;
    // True for every JSON number, whole or fractional, so the finer checks follow below.
    if (!value->isDouble())
        mismatch(QStringLiteral("an integer"), *value, key);
    // A number written without fraction or exponent is kept exactly; any other
    // number must be a whole value inside the signed 64-bit range.
    const QVariant variant = value->toVariant();
    // Going through double would lose digits above 2^53: 9007199254740993 would come back as
    // 9007199254740992.
    if (variant.typeId() == QMetaType::LongLong || variant.typeId() == QMetaType::Int)
        return variant.toLongLong();
    const double d = value->toDouble();
    // The bounds are -2^63, which fits, and 2^63, which is one too many, hence < on one side and
    // >= on the other. The largest qint64 has no exact double, so it cannot serve as the limit.
    // The cast below is undefined outside this range. A value such as 1.5 fails the trunc test.
    if (!std::isfinite(d) || d != std::trunc(d) || d < -9223372036854775808.0
        || d >= 9223372036854775808.0)
        throw Error(
            QStringLiteral("The number for \"%1\" does not fit a 64-bit integer.").arg(key));
    return qint64(d);
}

std::optional<double> JsonReader::optionalDouble(const QJsonObject &object, const QString &key)
{
    const auto value = optional(object, key);
    if (!value)
        return std::nullopt;
    if (!value->isDouble())
        mismatch(QStringLiteral("a number"), *value, key);
    return value->toDouble();
}

QStringList JsonReader::strings(const QJsonArray &array, const QString &key)
{
    QStringList list;
    list.reserve(array.size());
    // The first element that is not a string ends the whole read. The message names the array's
    // key, not the position.
    for (const QJsonValue &element : array) {
        if (!element.isString())
            mismatch(QStringLiteral("a string"), element, key);
        list << element.toString();
    }
    return list;
}

QString JsonReader::singleAlternative(const QJsonObject &object, const QStringList &alternatives)
{
    QString found;
    int count = 0;
    for (const QString &name : alternatives) {
        // Presence alone counts, even with a null value; the payload readers then reject the null.
        // The names in alternatives must differ, since a repeated one would be counted twice.
        if (object.contains(name)) {
            found = name;
            ++count;
        }
    }
    if (count != 1)
        throw Error(QStringLiteral("Invalid number of keys found, expected one."));
    return found;
}

QString JsonReader::payload(const QJsonObject &object, const QString &alternative)
{
    // With alternative "tag", the object {"tag": {"_0": "x"}} gives "x". If "_0" is absent, the
    // error names "_0" and not the alternative.
    const QJsonObject inner = JsonReader::object(object.value(alternative), alternative);
    return requiredString(inner, QStringLiteral("_0"));
}

void JsonReader::emptyPayload(const QJsonObject &object, const QString &alternative)
{
    // Called for its check alone; the object it returns is dropped, so keys inside it are ignored.
    JsonReader::object(object.value(alternative), alternative);
}

} // namespace folby
