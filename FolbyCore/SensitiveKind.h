#pragma once

#include <QHashFunctions>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringView>

#include <optional>

namespace folby {

// The kinds of sensitive content found in a file. A file's kinds are stored as
// their raw values (the case names), sorted and joined with ",".
class SensitiveKind
{
public:
    enum Value : quint8 { password, privateKey, apiKey, card, aadhaar, pan, passport, otp, bank };

    constexpr SensitiveKind() = default;
    constexpr SensitiveKind(Value value)
        : m_value(value)
    { }
    constexpr operator Value() const { return m_value; }
    constexpr Value value() const { return m_value; }

    QString rawValue() const;
    // Exactly the nine raw values, case-sensitive; anything else gives none.
    static std::optional<SensitiveKind> fromRawValue(QStringView text);
    // Like fromRawValue, but a text that is no raw value throws Error.
    static SensitiveKind decode(QStringView text);

    QString title() const;
    QString shortTitle() const;
    QString symbol() const;

    static const QList<SensitiveKind> &allCases();

    // The filters of the sensitive-files screen.
    class Group
    {
    public:
        enum Value : quint8 { all, secrets, identity, money };

        constexpr Group() = default;
        constexpr Group(Value value)
            : m_value(value)
        { }
        constexpr operator Value() const { return m_value; }
        constexpr Value value() const { return m_value; }

        QString rawValue() const;
        static std::optional<Group> fromRawValue(QStringView text);
        static const QList<Group> &allCases();

        QString title() const;
        QSet<SensitiveKind> kinds() const;

    private:
        Value m_value = all;
    };

private:
    Value m_value = password;
};

// Hashing is fed the raw value.
inline size_t qHash(SensitiveKind kind, size_t seed = 0) noexcept
{
    return ::qHash(kind.rawValue(), seed);
}

inline size_t qHash(SensitiveKind::Group group, size_t seed = 0) noexcept
{
    return ::qHash(int(group.value()), seed);
}

} // namespace folby
