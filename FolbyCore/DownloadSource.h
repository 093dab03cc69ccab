#pragma once

#include <QByteArray>
#include <QHashFunctions>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace folby {

// Where a downloaded file came from: a known service or channel, a web host, or
// another application.
struct DownloadSource
{
    // A brand's kind ("gmail", "airdrop", …), "web", or "app:" + the lower-cased agent.
    QString kind;
    // Shown to the user: the brand's name, the web host, or the agent as recorded.
    QString name;
    // The lower-cased host (without a leading "www.") that decided a brand or web
    // match; absent for agent matches and application sources.
    std::optional<QString> domain;

    friend bool operator==(const DownloadSource &, const DownloadSource &) = default;

    // Keyed form: "kind", "name", then "domain" only when present, in that order.
    QByteArray toJson() const;
    // Throws Error when "kind" or "name" is missing or a value is not a string.
    static DownloadSource fromJson(const QJsonObject &object);
    static DownloadSource fromJson(const QByteArray &json);
};

size_t qHash(const DownloadSource &source, size_t seed = 0) noexcept;

} // namespace folby
