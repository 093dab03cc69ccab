#pragma once

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <optional>

namespace folby {

// Tells a generic file name (camera, screenshot, scanner or download names that say
// nothing about the content) and builds a better one from the file's text. Pure
// functions; callable from any thread. "Characters" are user-perceived characters
// (grapheme clusters) and words are pieces between space characters.
class TitleGenerator
{
public:
    TitleGenerator() = delete;

    // Lower-case name prefixes that mark a generic name, in order.
    static const QStringList &genericPrefixes();
    // Lower-case words of application chrome that never make a title on their own.
    static const QSet<QString> &interfaceWords();

    // Whether a file name (with its extension) says nothing about its content.
    static bool isGeneric(const QString &name);

    // A title of at most `maxWords` words drawn from the text, or none when no line
    // is fit. A limit of 0 gives the empty title. What the sensitive-data detector
    // finds in the text is never part of it (SensitiveDetector::withoutSecrets).
    static std::optional<QString> title(const QString &text, bool isScreenshot, int maxWords);

    // The new file name: title (at most 6 words), a date part and the extension of
    // `name`. The date part is "yyyy-MM-dd" for screenshots; otherwise a month and
    // year found in the text, else the date as "MMM yyyy". Dates are written with
    // English month names in `zone`.
    static std::optional<QString> fileName(const QString &name, const QString &text,
        const QDateTime &date, bool isScreenshot,
        const QTimeZone &zone = QTimeZone::systemTimeZone());

    // The steps, usable on their own.
    static QStringList splitLines(const QString &text);
    static std::optional<QString> cleanLine(const QString &line);
    // The score of a line (as read) and its cleaned text at `index` among the candidates.
    static double lineScore(const QString &line, const QString &cleaned, int index);
    // The first "Month 20yy" in the text as "Mmm 20yy".
    static std::optional<QString> monthYear(const QString &text);
};

} // namespace folby
