#include "FolbyCore/DecimalText.h"

#include <charconv>
#include <cmath>
#include <string>

namespace folby::DecimalText {

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

std::optional<qint64> integer(QStringView text)
{
    qsizetype i = 0;
    if (!text.isEmpty() && (text[0] == u'+' || text[0] == u'-'))
        i = 1;
    if (i == text.size() || text.size() > 40)
        return std::nullopt;
    std::string ascii;
    if (text[0] == u'-')
        ascii.push_back('-');
    for (; i < text.size(); ++i) {
        if (!isDigit(text[i]))
            return std::nullopt;
        ascii.push_back(char(text[i].unicode()));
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
    if (text.isEmpty() || text.size() > 400)
        return std::nullopt;
    std::string ascii;
    qsizetype i = 0;
    if (text[0] == u'+' || text[0] == u'-') {
        if (text[0] == u'-')
            ascii.push_back('-');
        i = 1;
    }
    int mantissaDigits = 0;
    for (; i < text.size() && isDigit(text[i]); ++i, ++mantissaDigits)
        ascii.push_back(char(text[i].unicode()));
    if (i < text.size() && text[i] == u'.') {
        ascii.push_back('.');
        for (++i; i < text.size() && isDigit(text[i]); ++i, ++mantissaDigits)
            ascii.push_back(char(text[i].unicode()));
    }
    if (mantissaDigits == 0)
        return std::nullopt;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        ascii.push_back('e');
        ++i;
        if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
            ascii.push_back(char(text[i++].unicode()));
        int exponentDigits = 0;
        for (; i < text.size() && isDigit(text[i]); ++i, ++exponentDigits)
            ascii.push_back(char(text[i].unicode()));
        if (exponentDigits == 0)
            return std::nullopt;
    }
    if (i != text.size())
        return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    // A value beyond the range of a double (either way) is no number.
    if (error != std::errc() || end != ascii.data() + ascii.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace folby::DecimalText
