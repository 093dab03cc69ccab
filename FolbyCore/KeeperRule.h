#pragma once

#include "FolbyCore/FileItem.h"

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace folby {

// A preference that decides which copy of a group of duplicates stays.
class KeeperRule
{
public:
    enum Value : quint8 { preferredFolder, highestResolution, oldest, cleanName };

    constexpr KeeperRule() = default;
    constexpr KeeperRule(Value value)
        : m_value(value)
    { }
    constexpr operator Value() const { return m_value; }
    constexpr Value value() const { return m_value; }

    QString rawValue() const;
    static std::optional<KeeperRule> fromRawValue(QStringView text);
    // Like fromRawValue, but a text that is no raw value throws Error.
    static KeeperRule decode(QStringView text);
    QString title() const;
    static const QList<KeeperRule> &allCases();

    // The file to keep: the one with the greatest row of rule scores (first rule
    // first); among equals the one whose path sorts first (Unicode scalar order of
    // the NFC form), and among identical paths the earliest. None for no files.
    // home is the home folder without a trailing "/".
    static std::optional<FileItem> keeper(
        const QList<FileItem> &files, const QList<KeeperRule> &rules, const QString &home);

private:
    Value m_value = preferredFolder;
};

inline size_t qHash(KeeperRule rule, size_t seed = 0) noexcept
{
    return ::qHash(int(rule.value()), seed);
}

} // namespace folby
