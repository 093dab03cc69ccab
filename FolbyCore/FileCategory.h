#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace folby {

// The coarse class stored with every file. Its raw value (the case name) is the
// text the database and every coded form hold.
class FileCategory
{
public:
    enum Value : quint8 { images, videos, music, documents, archives, apps, other };

    constexpr FileCategory() = default;
    constexpr FileCategory(Value value)
        : m_value(value)
    { }
    constexpr operator Value() const { return m_value; }
    constexpr Value value() const { return m_value; }

    QString rawValue() const;
    // The case whose raw value equals the text exactly (case-sensitive), else none.
    static std::optional<FileCategory> fromRawValue(QStringView text);
    // Like fromRawValue, but a text that is no raw value throws Error.
    static FileCategory decode(QStringView text);

    QString title() const;
    QString symbol() const;

    static const QList<FileCategory> &allCases();
    // Every case but other, in order: the categories shown as shelves.
    static const QList<FileCategory> &shelves();

    // The category of a file from its extension (any case) and whether it is a
    // package (a folder presented as one file). Never fails.
    static FileCategory classify(QStringView ext, bool isPackage);

private:
    Value m_value = other;
};

inline size_t qHash(FileCategory category, size_t seed = 0) noexcept
{
    return ::qHash(int(category.value()), seed);
}

} // namespace folby
