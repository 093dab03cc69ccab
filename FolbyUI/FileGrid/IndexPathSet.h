#pragma once

#include "FolbyUI/FileGrid/IndexPath.h"

#include <QList>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <vector>

namespace folby {

// A set of grid positions held as one bit a cell, section by section. Selecting every
// cell of a long list, comparing two selections and asking whether a cell is selected
// cost no hashing, and the cells come out in grid order.
class IndexPathSet
{
public:
    IndexPathSet() = default;
    IndexPathSet(std::initializer_list<IndexPath> paths)
    {
        for (const IndexPath &p : paths)
            insert(p);
    }
    // Empty, with room for sections of these sizes.
    static IndexPathSet sized(const QList<int> &counts)
    {
        IndexPathSet set;
        set.m_bits.resize(counts.size());
        for (qsizetype s = 0; s < counts.size(); ++s)
            set.m_bits[s].resize(size_t(std::max(0, counts[s])));
        return set;
    }
    // Every cell of sections of these sizes.
    static IndexPathSet all(const QList<int> &counts)
    {
        IndexPathSet set;
        set.m_bits.resize(counts.size());
        for (qsizetype s = 0; s < counts.size(); ++s) {
            set.m_bits[s].assign(size_t(std::max(0, counts[s])), true);
            set.m_count += std::max(0, counts[s]);
        }
        return set;
    }

    bool isEmpty() const { return m_count == 0; }
    qsizetype size() const { return m_count; }
    bool contains(const IndexPath &p) const
    {
        if (p.section < 0 || p.item < 0 || size_t(p.section) >= m_bits.size())
            return false;
        const std::vector<bool> &bits = m_bits[size_t(p.section)];
        return size_t(p.item) < bits.size() && bits[size_t(p.item)];
    }
    void insert(const IndexPath &p)
    {
        if (p.section < 0 || p.item < 0)
            return;
        if (size_t(p.section) >= m_bits.size())
            m_bits.resize(size_t(p.section) + 1);
        std::vector<bool> &bits = m_bits[size_t(p.section)];
        if (size_t(p.item) >= bits.size())
            bits.resize(std::max(size_t(p.item) + 1, bits.size() * 2));
        if (!bits[size_t(p.item)]) {
            bits[size_t(p.item)] = true;
            ++m_count;
        }
    }
    void remove(const IndexPath &p)
    {
        if (contains(p)) {
            m_bits[size_t(p.section)][size_t(p.item)] = false;
            --m_count;
        }
    }
    void clear()
    {
        m_bits.clear();
        m_count = 0;
    }
    // Leaves out the cells past sections of these sizes.
    void keepWithin(const QList<int> &counts)
    {
        if (m_bits.size() > size_t(counts.size()))
            m_bits.resize(size_t(counts.size()));
        m_count = 0;
        for (size_t s = 0; s < m_bits.size(); ++s) {
            std::vector<bool> &bits = m_bits[s];
            if (bits.size() > size_t(std::max(0, counts[qsizetype(s)])))
                bits.resize(size_t(std::max(0, counts[qsizetype(s)])));
            m_count += std::count(bits.cbegin(), bits.cend(), true);
        }
    }

    // Calls `f` with each cell, in grid order.
    template <typename F> void forEach(F f) const
    {
        if (m_count == 0)
            return;
        for (size_t s = 0; s < m_bits.size(); ++s) {
            const std::vector<bool> &bits = m_bits[s];
            for (size_t i = 0; i < bits.size(); ++i) {
                if (bits[i])
                    f(IndexPath { int(s), int(i) });
            }
        }
    }
    std::optional<IndexPath> first() const
    {
        for (size_t s = 0; s < m_bits.size() && m_count; ++s) {
            const auto &bits = m_bits[s];
            const auto it = std::find(bits.cbegin(), bits.cend(), true);
            if (it != bits.cend())
                return IndexPath { int(s), int(it - bits.cbegin()) };
        }
        return std::nullopt;
    }
    QList<IndexPath> toList() const
    {
        QList<IndexPath> list;
        list.reserve(m_count);
        forEach([&list](const IndexPath &p) { list.append(p); });
        return list;
    }

    friend bool operator==(const IndexPathSet &a, const IndexPathSet &b)
    {
        if (a.m_count != b.m_count)
            return false;
        // Two sets of no paths are equal whatever their sizes: a new list's empty selection
        // is compared with the grid's without a walk over a bit per cell.
        if (a.m_count == 0)
            return true;
        const size_t sections = std::max(a.m_bits.size(), b.m_bits.size());
        static const std::vector<bool> none;
        for (size_t s = 0; s < sections; ++s) {
            const std::vector<bool> &x = s < a.m_bits.size() ? a.m_bits[s] : none;
            const std::vector<bool> &y = s < b.m_bits.size() ? b.m_bits[s] : none;
            const std::vector<bool> &shorter = x.size() <= y.size() ? x : y;
            const std::vector<bool> &longer = x.size() <= y.size() ? y : x;
            if (!std::equal(shorter.cbegin(), shorter.cend(), longer.cbegin()))
                return false;
            if (std::find(longer.cbegin() + qsizetype(shorter.size()), longer.cend(), true)
                != longer.cend())
                return false;
        }
        return true;
    }

private:
    std::vector<std::vector<bool>> m_bits;
    qsizetype m_count = 0;
};

} // namespace folby
