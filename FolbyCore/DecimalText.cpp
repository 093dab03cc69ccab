#include "FolbyCore/DecimalText.h"

#include <charconv>
#include <cmath>
#include <string>

namespace folby::DecimalText {

namespace {

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

} // namespace

std::optional<qint64> integer(QStringView text)
{
    qsizetype i = 0;
    const bool negative = !text.isEmpty() && text[0] == u'-';
    if (!text.isEmpty() && (text[0] == u'+' || text[0] == u'-'))
        i = 1;
    if (i == text.size())
        return std::nullopt;
    // Leading zeros, however many, add nothing.
    qsizetype first = i;
    while (first + 1 < text.size() && text[first] == u'0')
        ++first;
    std::string ascii;
    if (negative)
        ascii.push_back('-');
    for (qsizetype j = i; j < text.size(); ++j) {
        if (!isDigit(text[j]))
            return std::nullopt;
        if (j >= first) {
            ascii.push_back(char(text[j].unicode()));
            if (ascii.size() > 21) // beyond any 64-bit value
                return std::nullopt;
        }
    }
    qint64 value = 0;
    const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (error != std::errc() || end != ascii.data() + ascii.size())
        return std::nullopt;
    return value;
}

std::optional<double> number(QStringView text)
{
    // Checked by hand first, so that from_chars sees exactly the accepted form.
    if (text.isEmpty())
        return std::nullopt;
    std::string ascii;
    qsizetype i = 0;
    bool negative = false;
    if (text[0] == u'+' || text[0] == u'-') {
        negative = text[0] == u'-';
        if (negative)
            ascii.push_back('-');
        i = 1;
    }
    int mantissaDigits = 0;
    // The power of ten of the first significant digit, for telling an underflow from
    // an overflow; zero digits before it are left out of the text converted.
    qint64 leadingPower = 0;
    bool significant = false;
    qint64 integerDigits = 0;
    for (; i < text.size() && isDigit(text[i]); ++i, ++mantissaDigits) {
        if (!significant && text[i] == u'0')
            continue;
        significant = true;
        ++integerDigits;
        ascii.push_back(char(text[i].unicode()));
    }
    if (!significant)
        ascii.push_back('0');
    leadingPower = integerDigits - 1;
    if (i < text.size() && text[i] == u'.') {
        ascii.push_back('.');
        qint64 zeros = 0;
        for (++i; i < text.size() && isDigit(text[i]); ++i, ++mantissaDigits) {
            if (!significant && text[i] == u'0')
                ++zeros;
            else if (!significant) {
                significant = true;
                leadingPower = -zeros - 1;
            }
            ascii.push_back(char(text[i].unicode()));
        }
    }
    if (mantissaDigits == 0)
        return std::nullopt;
    qint64 exponent = 0;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        ascii.push_back('e');
        ++i;
        bool negativeExponent = false;
        if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
            negativeExponent = text[i] == u'-';
            ascii.push_back(char(text[i++].unicode()));
        }
        int exponentDigits = 0;
        for (; i < text.size() && isDigit(text[i]); ++i, ++exponentDigits) {
            ascii.push_back(char(text[i].unicode()));
            // Saturates: far beyond the range of a double either way.
            exponent = std::min<qint64>(exponent * 10 + (text[i].unicode() - u'0'), 1'000'000'000);
        }
        if (exponentDigits == 0)
            return std::nullopt;
        if (negativeExponent)
            exponent = -exponent;
    }
    if (i != text.size())
        return std::nullopt;
    if (!significant)
        return negative ? -0.0 : 0.0;
    double value = 0;
    const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (error == std::errc::result_out_of_range && leadingPower + exponent < 0)
        return negative ? -0.0 : 0.0; // too small for a double: zero, still a number
    // A value beyond the range of a double is no number.
    if (error != std::errc() || end != ascii.data() + ascii.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace folby::DecimalText
