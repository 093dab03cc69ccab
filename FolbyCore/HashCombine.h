#pragma once

#include <QHashFunctions>

#include <optional>

namespace folby {

// Folds values into one hash, in order; an absent optional hashes apart from any
// present value.
class HashCombine
{
public:
    explicit HashCombine(size_t seed)
        : m_seed(seed)
    { }

    template <typename T> HashCombine &operator<<(const T &value)
    {
        m_seed = QtPrivate::QHashCombine()(m_seed, value);
        return *this;
    }

    template <typename T> HashCombine &operator<<(const std::optional<T> &value)
    {
        *this << value.has_value();
        if (value)
            *this << *value;
        return *this;
    }

    size_t value() const { return m_seed; }

private:
    size_t m_seed;
};

} // namespace folby
