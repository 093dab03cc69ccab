#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace folby {

// Strict reading of JSON values for the stored records: a required key that is
// missing or null, or a value of the wrong type, throws folby::Error with a
// message naming the key. An optional key that is missing or null reads as
// nothing. Keys the reader does not ask for are ignored.
class JsonReader
{
public:
    static QJsonObject object(const QJsonValue &value, const QString &what);
    static QJsonArray requiredArray(const QJsonObject &object, const QString &key);
    static bool requiredBool(const QJsonObject &object, const QString &key);
    static QString requiredString(const QJsonObject &object, const QString &key);
    static std::optional<QString> optionalString(const QJsonObject &object, const QString &key);
    static std::optional<qint64> optionalInt64(const QJsonObject &object, const QString &key);
    static std::optional<double> optionalDouble(const QJsonObject &object, const QString &key);
    // The elements of an array that must all be strings.
    static QStringList strings(const QJsonArray &array, const QString &key);

    // The one key of a tagged-variant object that names an alternative (other
    // keys are ignored); none or several throw "Invalid number of keys found,
    // expected one.".
    static QString singleAlternative(const QJsonObject &object, const QStringList &alternatives);
    // The string payload of an alternative: the inner object's "_0".
    static QString payload(const QJsonObject &object, const QString &alternative);
    // An alternative without payload: the inner value must be an object.
    static void emptyPayload(const QJsonObject &object, const QString &alternative);

    // "an array", "a string", "null", … for messages.
    static QString typeName(const QJsonValue &value);
    [[noreturn]] static void missing(const QString &key);
    [[noreturn]] static void mismatch(
        const QString &expected, const QJsonValue &found, const QString &key);
    [[noreturn]] static void unknownValue(const QString &type, const QString &value);
};

} // namespace folby
