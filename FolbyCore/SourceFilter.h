#pragma once

#include <QJsonObject>
#include <QString>

namespace folby {

// Where the files of a search came from: a brand of the download-source table
// (by its kind), a web host, a camera make, or any download.
class SourceFilter
{
public:
    enum class Kind { brand, domain, camera, anyDownload };

    static SourceFilter brand(const QString &brandKind) { return { Kind::brand, brandKind }; }
    static SourceFilter domain(const QString &host) { return { Kind::domain, host }; }
    static SourceFilter camera(const QString &make) { return { Kind::camera, make }; }
    static SourceFilter anyDownload() { return { Kind::anyDownload, QString() }; }

    Kind kind() const { return m_kind; }
    // The brand kind, host or camera make; empty for anyDownload.
    const QString &payload() const { return m_payload; }

    // "From Gmail", "From example.com", "From iPhone", "Downloaded".
    QString label() const;

    // {"brand":{"_0":k}}, {"domain":{"_0":h}}, {"camera":{"_0":m}}, {"anyDownload":{}}.
    QJsonObject toJson() const;
    // Throws folby::Error when the value does not follow that form.
    static SourceFilter fromJson(const QJsonValue &value);

    friend bool operator==(const SourceFilter &a, const SourceFilter &b);
    friend bool operator!=(const SourceFilter &a, const SourceFilter &b) { return !(a == b); }

private:
    SourceFilter(Kind kind, QString payload)
        : m_kind(kind)
        , m_payload(std::move(payload))
    { }

    Kind m_kind;
    QString m_payload;
};

size_t qHash(const SourceFilter &filter, size_t seed = 0);

} // namespace folby
