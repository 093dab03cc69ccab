#include "FolbyCore/DownloadSource.h"

#include "FolbyCore/Error.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace folby {

namespace {

// A string as JSON text, quotes and escapes included.
QByteArray jsonString(const QString &text)
{
    const QByteArray array = QJsonDocument(QJsonArray { text }).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2); // drop "[" and "]"
}

QString requiredString(const QJsonObject &object, QLatin1StringView key)
{
    const auto it = object.constFind(key);
    if (it == object.constEnd())
        throw Error(QStringLiteral("Download source: missing key \"%1\"").arg(key));
    if (!it->isString())
        throw Error(QStringLiteral("Download source: \"%1\" is not a string").arg(key));
    return it->toString();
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

QJsonObject DownloadSource::toJsonObject() const
{
    QJsonObject object { { QStringLiteral("kind"), kind }, { QStringLiteral("name"), name } };
    if (domain)
        object.insert(QStringLiteral("domain"), *domain);
    return object;
}

DownloadSource DownloadSource::fromJson(const QJsonObject &object)
{
    DownloadSource source;
    source.kind = requiredString(object, QLatin1StringView("kind"));
    source.name = requiredString(object, QLatin1StringView("name"));
    const auto domain = object.constFind(QLatin1StringView("domain"));
    if (domain != object.constEnd() && !domain->isNull()) {
        if (!domain->isString())
            throw Error(QStringLiteral("Download source: \"domain\" is not a string"));
        source.domain = domain->toString();
    }
    return source;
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
    return qHashMulti(seed, source.kind, source.name, source.domain.has_value(),
        source.domain.value_or(QString()));
}

} // namespace folby
