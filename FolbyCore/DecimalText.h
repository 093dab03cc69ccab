#pragma once

#include <QStringView>

#include <optional>

namespace folby {

// Numbers typed by the user, read the same way in every locale (ASCII digits,
// "." as the decimal point; never the C library's locale-dependent readers).
namespace DecimalText {

// A whole decimal number with an optional leading "+" or "-": digits only, no
// blanks, any number of leading zeros; nothing when it does not fit a signed 64-bit
// integer.
std::optional<qint64> integer(QStringView text);
// An optional sign, digits with an optional fraction (or a fraction alone) and
// an optional exponent; no blanks. Nothing for any other text or for a value
// too large for a double; a value too small for one is zero.
std::optional<double> number(QStringView text);

} // namespace DecimalText

} // namespace folby
