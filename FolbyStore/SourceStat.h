#pragma once

#include <QHashFunctions>
#include <QString>

namespace folby {

// The files that came from one download source: every web site on its own, every
// other source kind as one.
struct SourceStat
{
    QString kind;
    QString name;
    qint64 count = 0;
    qint64 bytes = 0;

    // "web:" + name for a web site, else the kind.
    QString id() const
    {
        return kind == QLatin1String("web") ? QStringLiteral("web:") + name : kind;
    }

    friend bool operator==(const SourceStat &, const SourceStat &) = default;
};

inline size_t qHash(const SourceStat &stat, size_t seed = 0) noexcept
{
    return qHashMulti(seed, stat.kind, stat.name, stat.count, stat.bytes);
}

} // namespace folby
