#pragma once

#include <QHashFunctions>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringView>

#include <optional>

namespace folby {

// The finer class that search, filters and display use. Never stored: computed
// from a file's extension and its screen-capture flag.
class FileKind
{
public:
    enum Value : quint8 {
        pdf,
        image,
        photo,
        screenshot,
        video,
        screenRecording,
        audio,
        archive,
        diskImage,
        document,
        spreadsheet,
        presentation,
        app,
        code,
        text,
    };

    constexpr FileKind() = default;
    constexpr FileKind(Value value)
        : m_value(value)
    { }
    constexpr operator Value() const { return m_value; }
    constexpr Value value() const { return m_value; }

    QString rawValue() const;
    static std::optional<FileKind> fromRawValue(QStringView text);
    // Like fromRawValue, but a text that is no raw value throws Error.
    static FileKind decode(QStringView text);

    QString title() const;
    QString singularTitle() const;
    QString symbol() const;

    static const QList<FileKind> &allCases();

    // The lower-case extensions that belong to the kind; a kind filter tests a
    // file's extension against this set. Unlike of(), document holds "pdf", the
    // screen-capture kinds hold short fixed lists and diskImage holds installers.
    QSet<QString> extensions() const;

    // The kind of a file from its extension (any case) and screen-capture flag.
    static std::optional<FileKind> of(QStringView ext, bool isScreenshot);

private:
    Value m_value = pdf;
};

inline size_t qHash(FileKind kind, size_t seed = 0) noexcept
{
    return ::qHash(int(kind.value()), seed);
}

} // namespace folby
