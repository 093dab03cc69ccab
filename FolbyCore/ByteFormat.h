#pragma once

#include <QString>

namespace folby {

// The one way a byte count is written for the user. Decimal units (1 KB = 1000
// bytes) with adaptive precision: whole kilobytes, one decimal for megabytes, two
// from gigabytes on, trailing zeros dropped ("1 KB", "1.2 MB", "4.25 GB").
class ByteFormat
{
public:
    ByteFormat() = delete;

    struct Parts
    {
        QString number;
        QString unit;
        friend bool operator==(const Parts &, const Parts &) = default;
    };

    // The compact size text of lists, cards and summaries; zero is "0 bytes".
    static QString shortString(qint64 bytes);
    // The default wording of the inspector: like shortString, but zero is "Zero KB".
    static QString string(qint64 bytes);
    // shortString cut at its last space into number and unit; a text without a
    // space is all number with an empty unit.
    static Parts parts(qint64 bytes);
};

} // namespace folby
