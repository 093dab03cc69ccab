/*
 * Copies a text and puts break points into the words longer than a limit, leaving spaces and
 * shorter words as they are.
 */
#include "FolbyUI/Inspector/BreakAnywhere.h"

namespace folby {

QString breakAnywhere(const QString &text, int run)
{
    static constexpr QChar zeroWidthSpace(0x200B);
    QString out;
    // At most one break point follows each character, so twice the length is enough room.
    out.reserve(text.size() * 2);
    qsizetype start = 0;
    const auto flush = [&](qsizetype end) {
        const QStringView word = QStringView(text).sliced(start, end - start);
        if (word.size() <= run) {
            out += word;
            return;
        }
        for (qsizetype i = 0; i < word.size(); ++i) {
            out += word[i];
            // Never inside a surrogate pair, nor before a combining mark.
            const bool last = i + 1 == word.size();
            // With run = 3, "abcd" gets three break points and "abc" none; nothing is added after
            // a word's last character.
            if (!last && !word[i].isHighSurrogate() && !word[i + 1].isMark())
                out += zeroWidthSpace;
        }
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isSpace()) {
            flush(i);
            out += text[i];
            start = i + 1;
        }
    }
    flush(text.size());
    return out;
}

} // namespace folby
