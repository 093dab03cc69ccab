#pragma once

#include "FolbyCore/SensitiveKind.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

namespace folby {

// Finds the kinds of sensitive data a file holds from its name and its text. A fixed,
// ordered series of rules; each rule that fires adds one kind. It reports kinds
// only: the matched text is never returned or logged. Pure; callable from any thread.
class SensitiveDetector
{
public:
    SensitiveDetector() = delete;

    // `fileName` is the last path component.
    static QSet<SensitiveKind> scan(const QString &text, const QString &fileName);

    // Check-digit tests over decimal digit texts; any other character fails them.
    static bool luhn(QStringView digits);
    static bool verhoeff(QStringView digits);
    // The Verhoeff digit (0 to 9) to append; a character that is no digit counts as 0.
    static int verhoeffCheckDigit(QStringView digits);

    // The fixed tables, in the order they are tried.
    static const QList<QPair<QString, SensitiveKind>> &fileNameKeywords();
    static const QStringList &keyFileExtensions();
    static const QList<QRegularExpression> &tokenPatterns();
    // The length of an account number (IBAN), by the two-letter code of each country
    // in the IBAN registry.
    static const QHash<QString, int> &ibanLengths();

    // The texts of the first `limit` matches of a pattern, in text order.
    static QStringList allMatches(
        const QRegularExpression &pattern, const QString &text, int limit = 200);
};

} // namespace folby
