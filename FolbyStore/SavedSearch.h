#pragma once

#include "FolbyCore/QuerySpec.h"

#include <QString>

namespace folby {

// A search the user kept as a smart shelf: its name, the text typed and the parsed
// query that runs again.
struct SavedSearch
{
    qint64 id = 0;
    QString name;
    QString queryText;
    QuerySpec spec;

    friend bool operator==(const SavedSearch &a, const SavedSearch &b)
    {
        return a.id == b.id && a.name == b.name && a.queryText == b.queryText && a.spec == b.spec;
    }
    friend bool operator!=(const SavedSearch &a, const SavedSearch &b) { return !(a == b); }
};

inline size_t qHash(const SavedSearch &search, size_t seed = 0)
{
    return qHashMulti(seed, search.id, search.name, search.queryText, qHash(search.spec));
}

} // namespace folby
