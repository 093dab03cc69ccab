#include "FolbyEngine/RankedOrder.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace folby {

namespace {

// A file's keys as unsigned numbers that sort upwards in its order: the id, the value
// with its sign bit turned (the negative ones first), each turned over for a descending
// order, then whether it comes later.
struct Keyed
{
    quint64 value;
    quint32 id;
    quint32 slot;
    quint8 later;
};

constexpr int kDigits = 4 + 8 + 1; // bytes of the id, of the value, and the flag

inline unsigned digit(const Keyed &k, int d)
{
    if (d < 4)
        return (k.id >> (8 * d)) & 0xff;
    if (d < 12)
        return unsigned(k.value >> (8 * (d - 4))) & 0xff;
    return k.later;
}

} // namespace

void sortRanked(std::vector<Ranked> &ranked, bool descending)
{
    const size_t n = ranked.size();
    if (n < 256) {
        std::sort(ranked.begin(), ranked.end(), [descending](const Ranked &a, const Ranked &b) {
            return rankedBefore(a, b, descending);
        });
        return;
    }
    thread_local std::vector<Keyed> keys, spare;
    keys.resize(n);
    spare.resize(n);
    const quint64 valueFlip = descending ? ~quint64(0) : 0;
    const quint32 idFlip = descending ? ~quint32(0) : 0;
    // Every byte's counts in one pass; a byte the same in every file is passed over.
    std::array<std::array<quint32, 256>, kDigits> counts {};
    for (size_t i = 0; i < n; ++i) {
        const Ranked &r = ranked[i];
        Keyed &k = keys[i];
        k.value = (quint64(r.value) ^ (quint64(1) << 63)) ^ valueFlip;
        k.id = r.id ^ idFlip;
        k.slot = r.slot;
        k.later = r.later ? 1 : 0;
        for (int d = 0; d < kDigits; ++d)
            ++counts[size_t(d)][digit(k, d)];
    }
    std::vector<Keyed> *from = &keys;
    std::vector<Keyed> *to = &spare;
    for (int d = 0; d < kDigits; ++d) {
        std::array<quint32, 256> &count = counts[size_t(d)];
        if (std::any_of(count.begin(), count.end(), [n](quint32 c) { return c == n; }))
            continue;
        // Each byte value's first place; the files keep their order within it.
        quint32 place = 0;
        for (quint32 &c : count) {
            const quint32 here = c;
            c = place;
            place += here;
        }
        const Keyed *src = from->data();
        Keyed *dst = to->data();
        for (size_t i = 0; i < n; ++i)
            dst[count[digit(src[i], d)]++] = src[i];
        std::swap(from, to);
    }
    for (size_t i = 0; i < n; ++i) {
        const Keyed &k = (*from)[i];
        ranked[i] = { k.later != 0, qint64((k.value ^ valueFlip) ^ (quint64(1) << 63)),
            k.id ^ idFlip, k.slot };
    }
}

} // namespace folby
