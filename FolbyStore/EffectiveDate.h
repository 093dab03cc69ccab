#pragma once

#include <QString>

namespace folby {

// When a file arrived where it is: added to its folder, else created, else last
// modified. Every query that filters or orders by it (search, clean-up, the store's
// own lists) spells it through sql(), so the index over this very expression
// ("files_effective") serves them all: SQLite matches an indexed expression only when
// the query writes it the same way.
struct EffectiveDate
{
    static QString sql() { return QStringLiteral("COALESCE(added_at, created_at, modified_at)"); }
    static QString indexName() { return QStringLiteral("files_effective"); }
};

} // namespace folby
