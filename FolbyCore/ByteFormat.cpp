/*
 * Writes byte counts as short decimal text. shortString() and string() share formatted() and
 * differ only at zero, while parts() splits the finished text, so a number shown apart from its
 * unit is rounded the same way.
 */
#include "FolbyCore/ByteFormat.h"

#include <cmath>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace folby {

namespace {
struct Unit
{
    const char16_t *name;
    int fractionDigits;
};

// Ordered by size, each unit 1000 times the one before, because formatted() steps the index and
// the divisor together.
constexpr Unit kUnits[] = {
    { u"KB", 0 },
    { u"MB", 1 },
    { u"GB", 2 },
    { u"TB", 2 },
    { u"PB", 2 },
    { u"EB", 2 },
};

QString formatted(qint64 bytes)
{
    const bool negative = bytes < 0;
    // The magnitude as an unsigned value, so that the most negative count works too.
    const quint64 magnitude = negative ? quint64(0) - quint64(bytes) : quint64(bytes);
    const QString sign = negative ? u"-"_s : QString();
    if (magnitude < 1000)
        return sign + QString::number(magnitude) + (magnitude == 1 ? u" byte"_s : u" bytes"_s);

    int unit = 0;
    double divisor = 1000.0;
    // Stops at the last unit. 1,250,000 bytes gives MB with a divisor of 1,000,000, and the value
    // 1.25 is then rounded to 1.3.
    while (unit + 1 < int(std::size(kUnits)) && double(magnitude) >= divisor * 1000.0) {
        ++unit;
        divisor *= 1000.0;
    }
    double value = double(magnitude) / divisor;
    double scale = std::pow(10.0, kUnits[unit].fractionDigits);
    double rounded = std::round(value * scale) / scale;
    // A value that rounds up to 1000 is written in the next unit ("1 MB", not "1000 KB").
    if (rounded >= 1000.0 && unit + 1 < int(std::size(kUnits))) {
        ++unit;
        value /= 1000.0;
        scale = std::pow(10.0, kUnits[unit].fractionDigits);
        rounded = std::round(value * scale) / scale;
    }
    QString number = QString::number(rounded, 'f', kUnits[unit].fractionDigits);
    // Without a decimal point the zeros count: 100 KB must not shrink to 1 KB.
    if (number.contains(u'.')) {
        while (number.endsWith(u'0'))
            number.chop(1);
        if (number.endsWith(u'.'))
            number.chop(1);
    }
    return sign + number + u' ' + QString::fromUtf16(kUnits[unit].name);
}
} // namespace

QString ByteFormat::shortString(qint64 bytes) { return formatted(bytes); }

QString ByteFormat::string(qint64 bytes)
{
    if (bytes == 0)
        return u"Zero KB"_s;
    return formatted(bytes);
}

ByteFormat::Parts ByteFormat::parts(qint64 bytes)
{
    const QString text = shortString(bytes);
    // The number itself holds no space, so the cut falls just before the unit and a minus sign
    // stays with the number.
    const qsizetype space = text.lastIndexOf(u' ');
    if (space < 0)
        return { text, QString() };
    return { text.left(space), text.mid(space + 1) };
}

} // namespace folby
