#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace folby {

// The seven kinds of clean-up suggestion, in the order their cards are shown.
class CleanupKind
{
public:
    enum Value : quint8 {
        duplicates,
        oldInstallers,
        forgottenDownloads,
        oldScreenshots,
        bigOldVideos,
        unusedApps,
        largeFiles,
    };

    constexpr CleanupKind() = default;
    constexpr CleanupKind(Value value)
        : m_value(value)
    { }
    constexpr operator Value() const { return m_value; }
    constexpr Value value() const { return m_value; }

    // The case name; also the kind's id.
    QString rawValue() const;
    QString id() const { return rawValue(); }
    static std::optional<CleanupKind> fromRawValue(QStringView text);

    // Display name, the one line that says what qualifies, and the symbol drawn with it.
    QString title() const;
    QString rule() const;
    QString symbol() const;

    static const QList<CleanupKind> &allCases();

private:
    Value m_value = duplicates;
};

inline size_t qHash(CleanupKind kind, size_t seed = 0) noexcept
{
    return ::qHash(int(kind.value()), seed);
}

} // namespace folby
