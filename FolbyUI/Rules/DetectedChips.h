#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace folby {

// One match found by detect(): what kind it is and the matched characters (for a
// "mailto:" address, what follows the scheme).
struct DetectedChips
{
    enum class Kind { link, email, phone, tracking };

    Kind kind = Kind::link;
    QString value;

    friend bool operator==(const DetectedChips &, const DetectedChips &) = default;

    // Limits of one detect() call: values returned, characters read.
    static constexpr int maxChips = 8;
    static constexpr qsizetype maxScannedLength = 100'000;

    // One pass over `text`; a repeated value is returned once, tracking matches after
    // the rest. `region` is the ISO 3166 code for numbers written without a country
    // prefix (by default the locale's).
    static QList<DetectedChips> detect(const QString &text);
    static QList<DetectedChips> detect(const QString &text, const QString &region);
    // The locale's territory code, or "US" when there is none (the C locale).
    static QString defaultRegion();

    // The pill's text: a link's host if it has one, else the value.
    QString title() const;
    QString symbol() const;
    // Set for web links (https:// prefixed when written without a scheme) and bare
    // mail addresses; empty for numbers.
    std::optional<QUrl> url() const;

    // Whether `text` is one bare e-mail address (no query, no spaces, no "mailto:").
    static bool isBareAddress(const QString &text);
    // Whether a URL's scheme is http or https, in any case.
    static bool isWebScheme(const QString &scheme);
};

inline size_t qHash(const DetectedChips &chip, size_t seed = 0) noexcept
{
    return qHashMulti(seed, int(chip.kind), chip.value);
}

} // namespace folby
