#pragma once

#include <QString>
#include <QStringView>

namespace folby {

// Character properties and repairs of UTF-16 text that Qt's own QChar does not
// offer: the Unicode properties (not the general categories) of a code point, and
// the replacement of unpaired surrogates that would make the text invalid.
namespace UnicodeText {

// The Alphabetic property: letters, letter numbers and other alphabetic marks such
// as circled letters.
bool isLetter(char32_t c);
// Any numeric value (Numeric_Type not None): digits, fractions, Roman numerals and
// numeric ideographs such as 一 and 三.
bool isNumeric(char32_t c);
// The Uppercase property: upper-case letters and symbols such as Ⓐ.
bool isUpperCase(char32_t c);
// A decimal digit of any script (general category Nd).
bool isDecimalDigit(char32_t c);

// The first code point of a text (a surrogate pair read as one); 0 for an empty text.
char32_t firstCodePoint(QStringView text);

// The text with every lone surrogate replaced by U+FFFD, so that regular expressions,
// normalisation and UTF-8 conversion see a valid text. Pairs are kept; a text without
// lone surrogates comes back unchanged (and unshared work is avoided).
QString withoutLoneSurrogates(const QString &text);

} // namespace UnicodeText

} // namespace folby
