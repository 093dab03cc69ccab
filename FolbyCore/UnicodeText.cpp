/*
 * Answers questions about single code points through ICU and repairs UTF-16 text by overwriting
 * unpaired surrogates. The title code repairs a text first, then passes each character's first
 * code point to the property tests.
 */
#include "FolbyCore/UnicodeText.h"

#include <unicode/uchar.h>

#include <algorithm>

namespace folby::UnicodeText {

bool isLetter(char32_t c) { return u_hasBinaryProperty(UChar32(c), UCHAR_ALPHABETIC); }

bool isNumeric(char32_t c)
{
    return u_getIntPropertyValue(UChar32(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isUpperCase(char32_t c) { return u_hasBinaryProperty(UChar32(c), UCHAR_UPPERCASE); }

bool isDecimalDigit(char32_t c) { return u_charType(UChar32(c)) == U_DECIMAL_DIGIT_NUMBER; }

char32_t firstCodePoint(QStringView text)
{
    if (text.isEmpty())
        return 0;
    // The size test guards at(1) for a one-unit text. An unpaired surrogate falls through and
    // comes back as its own value.
    if (text.size() > 1 && text.at(0).isHighSurrogate() && text.at(1).isLowSurrogate())
        return QChar::surrogateToUcs4(text.at(0), text.at(1));
    return text.at(0).unicode();
}

namespace {

// The index of the first lone surrogate at or after `from`, or -1.
qsizetype nextLoneSurrogate(QStringView text, qsizetype from)
{
    const qsizetype n = text.size();
    for (qsizetype i = from; i < n; ++i) {
        const QChar c = text.at(i);
        if (!c.isSurrogate())
            continue;
        // Steps over the low half too, which would otherwise be taken for a lone surrogate on the
        // next turn.
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            ++i; // a pair
            continue;
        }
        return i;
    }
    return -1;
}

} // namespace

QString withoutLoneSurrogates(const QString &text)
{
    // Nearly every text holds no surrogate at all: one plain pass over its units tells.
    const QChar *units = text.constData();
    if (std::none_of(units, units + text.size(), [](QChar c) { return c.isSurrogate(); }))
        return text;
    qsizetype at = nextLoneSurrogate(text, 0);
    if (at < 0)
        return text;
    QString out = text;
    // Detaches the copy, so the caller's text stays as it was. U+FFFD fills one unit, like the
    // surrogate it replaces, so the pointer and later indices hold.
    QChar *data = out.data();
    while (at >= 0) {
        data[at] = QChar::ReplacementCharacter;
        at = nextLoneSurrogate(out, at + 1);
    }
    return out;
}

} // namespace folby::UnicodeText
