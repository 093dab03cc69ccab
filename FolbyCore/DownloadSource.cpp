/*
 * Writes a download's source as compact JSON, reads it back, and hashes it in line with its
 * equality. The object is put together by hand because QJsonObject sorts its keys, which would put
 * "domain" first.
 */
#include "FolbyCore/DownloadSource.h"

#include "FolbyCore/Error.h"
#include "FolbyCore/JsonReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

using namespace Qt::StringLiterals;

namespace folby {

namespace {

// A string as JSON text, quotes and escapes included.
QByteArray jsonString(const QString &text)
{
    // The array serves as a wrapper for a single string: a"b is written as ["a\"b"], and cutting
    // the outer characters leaves the quoted, escaped string.
    const QByteArray array = QJsonDocument(QJsonArray { text }).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2); // drop "[" and "]"
}

} // namespace

QByteArray DownloadSource::toJson() const
{
    QByteArray out = "{\"kind\":" + jsonString(kind) + ",\"name\":" + jsonString(name);
    if (domain)
        out += ",\"domain\":" + jsonString(*domain);
    out += '}';
    return out;
}

DownloadSource DownloadSource::fromJson(const QJsonObject &object)
{
    return DownloadSource { JsonReader::requiredString(object, u"kind"_s),
        JsonReader::requiredString(object, u"name"_s),
        JsonReader::optionalString(object, u"domain"_s) };
}

DownloadSource DownloadSource::fromJson(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw Error(QStringLiteral("Download source: not a JSON object"));
    return fromJson(document.object());
}

size_t qHash(const DownloadSource &source, size_t seed) noexcept
{
    // Hashing has_value() as well lets an absent domain differ from an empty one, as equality
    // does.
    return qHashMulti(seed, source.kind, source.name, source.domain.has_value(),
        source.domain.value_or(QString()));
}

} // namespace folby
