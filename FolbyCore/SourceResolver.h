#pragma once

#include "FolbyCore/DownloadSource.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace folby {

// Turns a download's origin addresses (where-froms) into a DownloadSource. Pure
// functions over fixed tables; callable from any thread.
class SourceResolver
{
public:
    SourceResolver() = delete;

    // One known service or channel.
    struct Brand
    {
        QString kind; // stored kind
        QString name; // display name
        // Host patterns, in order: a host ("github.com": that host and every host
        // below it), a host prefix ending in "-0" (every host that begins with it),
        // or a host with a path ("…/docs": only ever searched for as text).
        QStringList hosts;
    };

    // Where-froms are tried in order, each against every brand row and pattern in
    // table order; then a web source named by its host.
    static std::optional<DownloadSource> resolve(const QStringList &whereFroms);

    // The lower-cased host of an address; absent when it does not parse or has none.
    static std::optional<QString> host(const QString &address);

    static const QList<Brand> &brands();
    static const QStringList &deliveryHosts();
};

} // namespace folby
