#pragma once

#include "FolbyCore/Calendar.h"
#include "FolbyCore/FileKind.h"
#include "FolbyCore/QuerySpec.h"
#include "FolbyCore/ResultSort.h"
#include "FolbyCore/SensitiveKind.h"
#include "FolbyCore/TokenCursor.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace folby {

// Turns what the user types into a QuerySpec. Quoted phrases are taken out
// first, the rest is cut into lower-case tokens, and a loop offers the tokens
// at each position to nine steps in a fixed order (content phrase, never
// opened, date, size, source, place, sensitive, kind, sort); a word no step
// takes becomes a term unless it is a stop word, a preposition or a repeat.
// Parsing never fails. Relative dates are computed from `now` in `calendar`,
// so one parser gives the same answer for the same text. Any thread may parse;
// the word tables are built once and only read afterwards.
class QueryParser
{
public:
    QueryParser(const QDateTime &now, const Calendar &calendar);
    // A parser for this moment in the user's calendar; build one just before parsing.
    static QueryParser current();

    const QDateTime &now() const { return m_now; }
    const Calendar &calendar() const { return m_calendar; }

    QuerySpec parse(const QString &text) const;

    // Stage 2 of parse(): the lower-case tokens of a text without its quoted phrases.
    static QStringList tokenize(const QString &text);

    // --- Cursor helpers -----------------------------------------------------------
    // True when the tokens from the cursor's position on start with the words.
    static bool matchesWords(const QStringList &words, const TokenCursor &cursor);
    // The first of the sequences that matches at the cursor.
    static const QStringList *firstMatch(
        const QList<QStringList> &sequences, const TokenCursor &cursor);
    // The token at the cursor's position + offset, or nothing past either end.
    static std::optional<QString> tokenAt(const TokenCursor &cursor, qsizetype offset);

    // --- Steps: true after recording a constraint and moving past its words;
    // false with nothing changed. ----------------------------------------------------
    static bool parseContent(TokenCursor &cursor, QuerySpec &spec);
    // The same, with the NFC forms of the query's phrases so far (kept up to date).
    static bool parseContent(TokenCursor &cursor, QuerySpec &spec, QSet<QString> &seenPhrases);
    static bool parseNeverOpened(TokenCursor &cursor, QuerySpec &spec);
    bool parseDate(TokenCursor &cursor, QuerySpec &spec) const;
    static bool parseSize(TokenCursor &cursor, QuerySpec &spec);
    static bool parseSource(TokenCursor &cursor, QuerySpec &spec);
    static bool parsePlace(TokenCursor &cursor, QuerySpec &spec);
    static bool parseSensitive(TokenCursor &cursor, QuerySpec &spec);
    static bool parseKind(TokenCursor &cursor, QuerySpec &spec);
    static bool parseSort(TokenCursor &cursor, QuerySpec &spec);

    struct SizeAmount
    {
        qint64 bytes;
        int tokens; // 1 or 2
    };
    // An amount such as "1.5gb" or "2 gigs" starting at +offset. Nothing when the
    // byte count is not a finite number inside the signed 64-bit range.
    static std::optional<SizeAmount> parseSizeAmount(const TokenCursor &cursor, qsizetype offset);

    // A whole decimal count with an optional sign, else a number word ("few" is 3).
    // Counts beyond ±2147483647 are no count.
    static std::optional<qint64> parseCount(const std::optional<QString> &token);
    // A four-character year from 1990 to 2100.
    static std::optional<int> parseYear(const std::optional<QString> &token);

    struct MonthOrYear
    {
        QDateTime start;
        QDateTime end;
        QString label;
        int tokens; // 1 or 2
    };
    // "march", "march 2024" or "2024" at +offset; a bare "may" counts only when allowed.
    std::optional<MonthOrYear> parseMonthOrYear(
        const TokenCursor &cursor, qsizetype offset, bool allowBareMay) const;
    std::optional<std::pair<QDateTime, QDateTime>> monthInterval(int month, int year) const;
    std::optional<std::pair<QDateTime, QDateTime>> yearInterval(int year) const;

    // --- Word tables ----------------------------------------------------------------
    static const QSet<QString> &stopWords();
    static const QSet<QString> &prepositions();
    static const QList<QStringList> &contentWords();
    static const QSet<QString> &phraseEndWords();
    static const QList<QStringList> &neverOpenedPhrases();
    static const QList<QStringList> &sizeAtLeastPhrases();
    static const QList<QStringList> &sizeAtMostPhrases();
    static const QHash<QString, qint64> &sizeUnits();
    static const QList<std::pair<QStringList, FileKind>> &kindPhrases();
    static const QHash<QString, FileKind> &kindWords();
    static const QSet<QString> &extensionWords();
    static const QList<std::pair<QStringList, ResultSort>> &sortPhrases();
    static const QSet<QString> &dateLeadWords();
    static const QHash<QString, int> &monthNumbers();
    static const QHash<QString, int> &numberWords();
    static const QHash<QString, Calendar::Unit> &calendarUnits();
    static const QHash<QString, QString> &sourceAliases();
    static const QHash<QString, QString> &moreSourceAliases();
    static const QList<std::pair<QStringList, QSet<SensitiveKind>>> &sensitivePhrases();

private:
    QDateTime m_now;
    Calendar m_calendar;
};

} // namespace folby
