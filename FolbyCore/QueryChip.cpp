/*
 * Turns a chip's kind into its text through a table that follows enum order.
 */
#include "FolbyCore/QueryChip.h"

namespace folby {

QString QueryChip::rawValue(Kind kind)
{
    static const char16_t *const names[] = { u"kind", u"date", u"size", u"source", u"place",
        u"content", u"term", u"modifier", u"sort" };
    return QString::fromUtf16(names[int(kind)]);
}

} // namespace folby
