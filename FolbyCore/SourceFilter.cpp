/*
 * Labels, serialises and compares source filters. Writing and reading JSON share one name list
 * indexed by Kind, and equality and hashing share one text normalisation. Each pair has to change
 * together, or stored filters and hashed lookups stop matching.
 */
#include "FolbyCore/SourceFilter.h"

#include "FolbyCore/JsonReader.h"
#include "FolbyCore/SourceResolver.h"

#include <QHashFunctions>

namespace folby {

namespace {

// The order must follow Kind: toJson reads by the enum's number and fromJson casts the index back,
// so "camera" at 2 is Kind::camera.
const QStringList &alternativeNames()
{
    static const QStringList names = { QStringLiteral("brand"), QStringLiteral("domain"),
        QStringLiteral("camera"), QStringLiteral("anyDownload") };
    return names;
}

QString nfc(const QString &text) { return text.normalized(QString::NormalizationForm_C); }

} // namespace

QString SourceFilter::label() const
{
    const QString from = QStringLiteral("From ");
    switch (m_kind) {
    case Kind::brand:
        for (const SourceResolver::Brand &brand : SourceResolver::brands()) {
            if (brand.kind == m_payload)
                return from + brand.name;
        }
        // A brand kind missing from the table is shown as it is stored.
        return from + m_payload;
    case Kind::domain:
        return from + m_payload;
    case Kind::camera:
        return m_payload == u"Apple" ? QStringLiteral("From iPhone") : from + m_payload;
    case Kind::anyDownload:
        break;
    }
    return QStringLiteral("Downloaded");
}

QJsonObject SourceFilter::toJson() const
{
    QJsonObject inner;
    if (m_kind != Kind::anyDownload)
        inner.insert(QStringLiteral("_0"), m_payload);
    return QJsonObject { { alternativeNames().at(int(m_kind)), inner } };
}

SourceFilter SourceFilter::fromJson(const QJsonValue &value)
{
    const QJsonObject object = JsonReader::object(value, QStringLiteral("sources"));
    const QString name = JsonReader::singleAlternative(object, alternativeNames());
    const auto kind = Kind(alternativeNames().indexOf(name));
    if (kind == Kind::anyDownload) {
        JsonReader::emptyPayload(object, name);
        return anyDownload();
    }
    return SourceFilter(kind, JsonReader::payload(object, name));
}

bool operator==(const SourceFilter &a, const SourceFilter &b)
{
    // The plain comparison comes first and spares the normalising when it succeeds.
    return a.m_kind == b.m_kind
        && (a.m_payload == b.m_payload || nfc(a.m_payload) == nfc(b.m_payload));
}

// Hashes the NFC form because equal filters must hash alike: é as one character and as e plus a
// combining accent compare equal.
size_t qHash(const SourceFilter &filter, size_t seed)
{
    return qHashMulti(seed, int(filter.kind()), nfc(filter.payload()));
}

} // namespace folby
