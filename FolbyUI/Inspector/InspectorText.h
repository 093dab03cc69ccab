#pragma once

#include "FolbyUI/Rules/DetectedChips.h"

#include <QFuture>
#include <QList>
#include <QLocale>
#include <QString>

namespace folby {

// Pure helpers behind the text section: word counting, the "Show all" length test and
// chip detection. analysis() runs on a worker and memoises its result per file id and
// text, so a reselected file is served from memory.
class InspectorText
{
public:
    InspectorText() = delete;

    // Six lines are shown until "Show all"; more non-empty lines or characters than
    // these make a text long.
    static constexpr int shortLines = 6;
    static constexpr int shortCharacters = 320;
    // Texts up to this many code units are analysed at once; longer ones on a worker.
    static constexpr qsizetype inlineLength = 4000;

    struct Analysis
    {
        qint64 words = 0;
        bool isLong = false;
        QList<DetectedChips> chips;
    };

    // Pieces between whitespace of any kind.
    static qint64 wordCount(const QString &text);
    // The count with the locale's grouping, then " words" (one word included).
    static QString wordCountPhrase(qint64 words, const QLocale &locale = QLocale());
    // More than six non-empty lines (any line break; CR LF is one), or more than 320
    // user-perceived characters.
    static bool isLong(const QString &text);
    static Analysis analyse(const QString &text);

    // The analysis of a file's text: at once from the memo, else worked out on the
    // user-initiated pool (short texts at once) and remembered. GUI thread.
    static QFuture<Analysis> analysis(qint64 fileID, const QString &text);
    // The remembered analysis, or none.
    static std::optional<Analysis> remembered(qint64 fileID, const QString &text);
    static void forget();
};

} // namespace folby
