#pragma once

#include <QString>

namespace folby {

// The one way a media duration is written for the user.
class DurationFormat
{
public:
    DurationFormat() = delete;

    // "m:ss" below an hour, "h:mm:ss" from an hour on, after rounding to whole
    // seconds (halves away from zero). A negative or non-finite duration is "0:00".
    static QString clock(double seconds);
};

} // namespace folby
