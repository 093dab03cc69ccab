#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace folby {

// Something found in a file's text that the inspector offers as a chip: a web link, an
// e-mail address, a phone number or a parcel tracking number. `value` is the text shown
// and acted on: an address without "mailto:", a number exactly as the text has it.
struct DetectedChips
{
    enum class Kind { link, email, phone, tracking };

    Kind kind = Kind::link;
    QString value;

    friend bool operator==(const DetectedChips &, const DetectedChips &) = default;

    // At most this many chips come back, and only this much of a text is scanned.
    static constexpr int maxChips = 8;
    static constexpr qsizetype maxScannedLength = 100'000;

    // The chips found in `text`, at most `maxChips` and never two with the same value:
    // links, addresses and phone numbers (eight digits or more) in the order they appear,
    // then tracking numbers. Phone numbers are read with the conventions of `region`
    // (an ISO 3166 code); by default the region of the user's locale.
    static QList<DetectedChips> detect(const QString &text);
    static QList<DetectedChips> detect(const QString &text, const QString &region);
    // The region phone numbers are read with by default: the locale's territory, or
    // "US" for a locale without one (the C locale).
    static QString defaultRegion();

    // The chip's title: a link's host (the value itself when it has none), else the value.
    QString title() const;
    QString symbol() const;
    // Where a click goes for a link or an address: an http or https address (a
    // scheme-less host gets "https://"), or "mailto:" and a bare address. None for
    // anything else, and for phone and tracking chips (they are copied instead).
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
