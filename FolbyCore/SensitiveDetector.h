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
// only: the matched text is never returned or logged (withoutSecrets blanks it out
// for the uses that show or store a file's text). Pure; callable from any thread.
class SensitiveDetector
{
public:
    SensitiveDetector() = delete;

    // `fileName` is the last path component.
    static QSet<SensitiveKind> scan(const QString &text, const QString &fileName);

    // The text with what the text rules found sensitive blanked out with spaces: a
    // private-key block, an access token, a password field with its value, the numbers
    // of a one-time code, card, Aadhaar, PAN, passport or bank account. Line breaks stay,
    // and so does everything else. Titles are drawn from this text only.
    static QString withoutSecrets(const QString &text);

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
