#pragma once

#include <QString>

namespace folby {

// A text matched literally by "LIKE ? ESCAPE '\'": its wildcards and the escape
// character itself escaped. A typed "_" is a character of the name, not "any one".
inline QString likeLiteral(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size() + 8);
    for (QChar c : text) {
        if (c == u'\\' || c == u'%' || c == u'_')
            escaped += u'\\';
        escaped += c;
    }
    return escaped;
}

} // namespace folby
