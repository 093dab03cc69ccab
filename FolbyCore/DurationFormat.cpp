/*
 * Formats a duration in seconds as clock text, rounding before it picks the form, so 3599.6
 * becomes "1:00:00".
 */
#include "FolbyCore/DurationFormat.h"

#include <cmath>
#include <limits>

namespace folby {

QString DurationFormat::clock(double seconds)
{
    qint64 s = 0;
    if (std::isfinite(seconds) && seconds > 0) {
        const double rounded = std::round(seconds);
        // Converting a double beyond the range of qint64 is undefined, so huge values are capped
        // first.
        s = rounded >= 9.2e18 ? std::numeric_limits<qint64>::max() : qint64(rounded);
    }
    const qint64 minutes = (s % 3600) / 60;
    const qint64 secs = s % 60;
    if (s < 3600)
        return QStringLiteral("%1:%2").arg(minutes).arg(secs, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600)
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(secs, 2, 10, QLatin1Char('0'));
}

} // namespace folby
