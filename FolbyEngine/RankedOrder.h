#pragma once

#include <QtGlobal>

#include <vector>

namespace folby {

// A file of a list from the names in memory, with what orders it: whether it comes after
// the names holding the needle (`later`), the date or the size the list is ordered by,
// and its id.
struct Ranked
{
    bool later = false;
    qint64 value = 0;
    quint32 id = 0;
    quint32 slot = 0;
};

// Whether `a` comes before `b`: the files not `later` first, then by value, then by id,
// both the same way.
inline bool rankedBefore(const Ranked &a, const Ranked &b, bool descending)
{
    if (a.later != b.later)
        return b.later;
    if (a.value != b.value)
        return descending ? a.value > b.value : a.value < b.value;
    return descending ? a.id > b.id : a.id < b.id;
}

// Sorts the files as rankedBefore() orders them (the order of equal ones, same id, is
// left as it comes). A long list is sorted a byte of its keys at a time, which costs a
// few passes over it where comparing pairs costs a guess the processor gets wrong half
// the time, many times a file.
void sortRanked(std::vector<Ranked> &ranked, bool descending);

} // namespace folby
