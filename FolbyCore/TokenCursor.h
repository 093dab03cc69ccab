#pragma once

#include <QStringList>

namespace folby {

// The parse state every step of the query parser receives: the lower-case
// tokens of the text (never changed) and the position of the next one to read
// (only ever grows).
struct TokenCursor
{
    QStringList tokens;
    qsizetype index = 0;
};

} // namespace folby
