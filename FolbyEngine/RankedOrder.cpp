#include "FolbyEngine/RankedOrder.h"

#include <algorithm>
#include <array>

namespace folby {

namespace {

constexpr int kDigits = 4 + 8 + 1; // bytes of the id, of the value, and the flag

// Byte `d` of a file's keys read as unsigned numbers that sort upwards in its order: the
// id, then the value with its sign bit turned (the negative ones first), each turned over
// for a descending order, then whether it comes later.
inline unsigned digit(const Ranked &r, int d, bool descending)
{
    if (d < 4)
        return ((descending ? ~r.id : r.id) >> (8 * d)) & 0xff;
    if (d < 12) {
        const quint64 value = quint64(r.value) ^ (quint64(1) << 63);
        return unsigned((descending ? ~value : value) >> (8 * (d - 4))) & 0xff;
    }
    return r.later ? 1 : 0;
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
    // Every byte's counts in one pass; a byte the same in every file is passed over.
    std::array<std::array<quint32, 256>, kDigits> counts {};
    for (const Ranked &r : ranked) {
        for (int d = 0; d < kDigits; ++d)
            ++counts[size_t(d)][digit(r, d, descending)];
    }
    thread_local std::vector<Ranked> spare;
    spare.resize(n);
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
        for (const Ranked &r : ranked)
            spare[count[digit(r, d, descending)]++] = r;
        // The sorted files are the caller's; its old storage is the next pass's.
        ranked.swap(spare);
    }
}

} // namespace folby
