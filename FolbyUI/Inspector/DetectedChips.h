#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace folby {

// A link, mail address, phone number or parcel number picked out of a file's text.
// `value` keeps the characters from the text (a mail address without its "mailto:").
struct DetectedChips
{
    enum class Kind { link, email, phone, tracking };

    Kind kind = Kind::link;
    QString value;

    friend bool operator==(const DetectedChips &, const DetectedChips &) = default;

    // Caps on the result and on how much text one scan reads.
    static constexpr int maxChips = 8;
    static constexpr qsizetype maxScannedLength = 100'000;

    // Scans `text` once; duplicates by value are dropped and parcel numbers come last.
    // `region` (ISO 3166) decides how local phone numbers parse; the default is the
    // user's locale.
    static QList<DetectedChips> detect(const QString &text);
    static QList<DetectedChips> detect(const QString &text, const QString &region);
    // The locale's territory; "US" under the C locale, which has none.
    static QString defaultRegion();

    // Short label: the host for links that have one, otherwise the value.
    QString title() const;
    QString symbol() const;
    // The URL to open, for web links (https:// added when the scheme is missing) and
    // bare mail addresses only; phone and parcel numbers are copied, never opened.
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
