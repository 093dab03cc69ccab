#include "FolbyCore/SensitiveDetector.h"

#include "FolbyCore/PathText.h"
#include "FolbyCore/UnicodeText.h"

#include <algorithm>
#include <array>

#include <QHash>

using namespace Qt::StringLiterals;

namespace folby {

namespace {

// \b, \d and \s with their Unicode meaning.
QRegularExpression pattern(const QString &source,
    QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption)
{
    QRegularExpression re(source, options | QRegularExpression::UseUnicodePropertiesOption);
    re.optimize();
    return re;
}

bool matches(const QRegularExpression &re, const QString &text)
{
    return re.match(text).hasMatch();
}

// The Verhoeff tables: multiplication in the dihedral group D5, the position
// permutations and the inverses.
constexpr std::array<std::array<quint8, 10>, 10> kMultiply = { {
    { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 },
    { 1, 2, 3, 4, 0, 6, 7, 8, 9, 5 },
    { 2, 3, 4, 0, 1, 7, 8, 9, 5, 6 },
    { 3, 4, 0, 1, 2, 8, 9, 5, 6, 7 },
    { 4, 0, 1, 2, 3, 9, 5, 6, 7, 8 },
    { 5, 9, 8, 7, 6, 0, 4, 3, 2, 1 },
    { 6, 5, 9, 8, 7, 1, 0, 4, 3, 2 },
    { 7, 6, 5, 9, 8, 2, 1, 0, 4, 3 },
    { 8, 7, 6, 5, 9, 3, 2, 1, 0, 4 },
    { 9, 8, 7, 6, 5, 4, 3, 2, 1, 0 },
} };

constexpr std::array<std::array<quint8, 10>, 8> kPermute = { {
    { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 },
    { 1, 5, 7, 6, 2, 8, 3, 0, 9, 4 },
    { 5, 8, 0, 3, 7, 9, 6, 1, 4, 2 },
    { 8, 9, 1, 6, 0, 4, 3, 5, 2, 7 },
    { 9, 4, 5, 3, 1, 2, 6, 8, 7, 0 },
    { 4, 2, 8, 6, 5, 7, 3, 9, 0, 1 },
    { 2, 7, 9, 3, 8, 0, 6, 4, 1, 5 },
    { 7, 0, 4, 6, 9, 1, 3, 2, 5, 8 },
} };

constexpr std::array<quint8, 10> kInverse = { 0, 4, 3, 2, 1, 5, 6, 7, 8, 9 };

// The decimal digit values of a text, last character first; false when a
// character has no digit value.
bool digitsFromEnd(QStringView text, QList<int> &out)
{
    out.clear();
    const QList<uint> codePoints = text.toUcs4();
    for (auto it = codePoints.crbegin(); it != codePoints.crend(); ++it) {
        const int value = QChar::digitValue(char32_t(*it));
        if (value < 0)
            return false;
        out << value;
    }
    return true;
}

// Spaces and hyphens dropped.
QString digitsOnly(const QString &candidate)
{
    QString out;
    out.reserve(candidate.size());
    for (QChar c : candidate) {
        if (c != u' ' && c != u'-')
            out += c;
    }
    return out;
}

bool isOneRepeatedDigit(const QList<uint> &digits)
{
    return !digits.isEmpty()
        && std::all_of(digits.cbegin(), digits.cend(), [&](uint c) { return c == digits.first(); });
}

int ibanLength(QStringView country)
{
    return SensitiveDetector::ibanLengths().value(country.toString(), 0);
}

// Whether an account number written as found (groups of four apart by single spaces,
// or all in one) opens with a whole IBAN of its country's length that passes the
// mod-97 check. A written number may run on into a following word of four letters.
bool opensWithIban(const QString &written)
{
    const QString compact = digitsOnly(written);
    const int length = ibanLength(QStringView(compact).left(2));
    if (length == 0 || compact.size() < length)
        return false;
    const bool grouped = written.contains(u' ');
    if (compact.size() != length && (!grouped || length % 4 != 0))
        return false;
    // The first four characters move to the end; letters count 10 to 35.
    const QString rearranged = compact.mid(4, length - 4) + compact.left(4);
    int remainder = 0;
    for (const QChar c : rearranged) {
        const ushort u = c.unicode();
        if (u >= u'0' && u <= u'9')
            remainder = (remainder * 10 + (u - u'0')) % 97;
        else if (u >= u'A' && u <= u'Z')
            remainder = (remainder * 100 + (u - u'A' + 10)) % 97;
        else
            return false;
    }
    return remainder == 1;
}

// The text with the spans (start and length) blanked out with spaces. Line breaks of
// every kind stay, so the lines around a blanked piece stay apart.
QString blanked(QString text, const QList<std::pair<qsizetype, qsizetype>> &spans)
{
    static const QString breaks = u"\n\x0B\f\r\u0085\u2028\u2029"_s;
    for (const auto &[start, length] : spans) {
        for (qsizetype i = start; i < start + length; ++i) {
            if (!breaks.contains(text.at(i)))
                text[i] = u' ';
        }
    }
    return text;
}

struct TextRules
{
    // Closing words of every PEM private-key label (begin and end lines, any
    // algorithm word, the OpenSSH form too), the OpenSSH begin line, and the
    // OpenPGP private-key block's begin line.
    QStringList armour
        = { u"PRIVATE KEY-----"_s, u"BEGIN OPENSSH PRIVATE KEY"_s, u"BEGIN PGP PRIVATE"_s };
    QRegularExpression passwordField
        = pattern(u"\\b(password|passcode|passwd|pass|pwd|pin)\\s*[:=]\\s*\\S{3,}"_s);
    QRegularExpression loginLabel = pattern(u"\\b(username|user id|login|email)\\s*[:=]"_s);
    QRegularExpression passwordWord = pattern(u"\\bpass(word)?\\b"_s);
    QRegularExpression recoveryCodes = pattern(u"\\b(recovery|backup) codes?\\b"_s);
    QRegularExpression otpWord
        = pattern(u"\\b(otp|one[- ]time (password|code)|verification code|security code)\\b"_s);
    QRegularExpression otpNumber = pattern(u"\\b\\d{4,8}\\b"_s);
    QRegularExpression card = pattern(u"\\b(?:\\d[ -]?){13,19}\\b"_s);
    QRegularExpression aadhaar = pattern(u"\\b[2-9]\\d{3}[ -]?\\d{4}[ -]?\\d{4}\\b"_s);
    QRegularExpression pan = pattern(u"\\b[A-Z]{3}[ABCFGHLJPT][A-Z]\\d{4}[A-Z]\\b"_s);
    QRegularExpression passportZone = pattern(u"P<[A-Z<]{3}[A-Z<]{10,}"_s);
    QRegularExpression passportNumber = pattern(u"\\b[A-Z][0-9]{7}\\b"_s);
    QRegularExpression bankWord
        = pattern(u"\\b(ifsc|account (no|number)|a/c (no|number)|iban)\\b"_s);
    QRegularExpression bankNumber = pattern(u"\\b\\d{9,18}\\b|\\b[A-Z]{4}0[A-Z0-9]{6}\\b"_s);
    // Country code, check digits, then the account in groups of four (the last may be
    // shorter) or written all in one.
    QRegularExpression iban = pattern(
        u"\\b[A-Z]{2}[0-9]{2}(?:(?: [A-Z0-9]{4})+(?: [A-Z0-9]{1,3})?|[A-Z0-9]{11,30})\\b"_s);

    // For blanking out, in the text as written (the rules above that read lower case
    // would give places in the lower-cased text, which may be longer).
    QRegularExpression passwordFieldAnyCase
        = pattern(passwordField.pattern(), QRegularExpression::CaseInsensitiveOption);
    // A whole armoured private-key block, up to its end line (or the end of the text).
    QRegularExpression keyBlock = pattern(
        u"-----BEGIN [A-Z0-9 ]*PRIVATE KEY[A-Z ]*-----[\\s\\S]*?(?:-----END [A-Z0-9 ]*-----|$)"_s);
    QRegularExpression armourLine = pattern(u"^.*(?:PRIVATE KEY-----|BEGIN OPENSSH PRIVATE KEY|"
                                            "BEGIN PGP PRIVATE).*$"_s,
        QRegularExpression::MultilineOption);
};

const TextRules &rules()
{
    static const TextRules instance;
    return instance;
}

} // namespace

const QHash<QString, int> &SensitiveDetector::ibanLengths()
{
    // The countries of the IBAN registry and the length of their account numbers.
    static const QHash<QString, int> lengths = {
        { u"AD"_s, 24 },
        { u"AE"_s, 23 },
        { u"AL"_s, 28 },
        { u"AT"_s, 20 },
        { u"AZ"_s, 28 },
        { u"BA"_s, 20 },
        { u"BE"_s, 16 },
        { u"BG"_s, 22 },
        { u"BH"_s, 22 },
        { u"BI"_s, 27 },
        { u"BR"_s, 29 },
        { u"BY"_s, 28 },
        { u"CH"_s, 21 },
        { u"CR"_s, 22 },
        { u"CY"_s, 28 },
        { u"CZ"_s, 24 },
        { u"DE"_s, 22 },
        { u"DJ"_s, 27 },
        { u"DK"_s, 18 },
        { u"DO"_s, 28 },
        { u"EE"_s, 20 },
        { u"EG"_s, 29 },
        { u"ES"_s, 24 },
        { u"FI"_s, 18 },
        { u"FK"_s, 18 },
        { u"FO"_s, 18 },
        { u"FR"_s, 27 },
        { u"GB"_s, 22 },
        { u"GE"_s, 22 },
        { u"GI"_s, 23 },
        { u"GL"_s, 18 },
        { u"GR"_s, 27 },
        { u"GT"_s, 28 },
        { u"HR"_s, 21 },
        { u"HN"_s, 28 },
        { u"HU"_s, 28 },
        { u"IE"_s, 22 },
        { u"IL"_s, 23 },
        { u"IQ"_s, 23 },
        { u"IS"_s, 26 },
        { u"IT"_s, 27 },
        { u"JO"_s, 30 },
        { u"KW"_s, 30 },
        { u"KZ"_s, 20 },
        { u"LB"_s, 28 },
        { u"LC"_s, 32 },
        { u"LI"_s, 21 },
        { u"LT"_s, 20 },
        { u"LU"_s, 20 },
        { u"LV"_s, 21 },
        { u"LY"_s, 25 },
        { u"MC"_s, 27 },
        { u"MD"_s, 24 },
        { u"ME"_s, 22 },
        { u"MK"_s, 19 },
        { u"MN"_s, 20 },
        { u"MR"_s, 27 },
        { u"MT"_s, 31 },
        { u"MU"_s, 30 },
        { u"NI"_s, 28 },
        { u"NL"_s, 18 },
        { u"NO"_s, 15 },
        { u"OM"_s, 23 },
        { u"PK"_s, 24 },
        { u"PL"_s, 28 },
        { u"PS"_s, 29 },
        { u"PT"_s, 25 },
        { u"QA"_s, 29 },
        { u"RO"_s, 24 },
        { u"RS"_s, 22 },
        { u"RU"_s, 33 },
        { u"SA"_s, 24 },
        { u"SC"_s, 31 },
        { u"SD"_s, 18 },
        { u"SE"_s, 24 },
        { u"SI"_s, 19 },
        { u"SK"_s, 24 },
        { u"SM"_s, 27 },
        { u"SO"_s, 23 },
        { u"ST"_s, 25 },
        { u"SV"_s, 28 },
        { u"TL"_s, 23 },
        { u"TN"_s, 24 },
        { u"TR"_s, 26 },
        { u"UA"_s, 29 },
        { u"VA"_s, 22 },
        { u"VG"_s, 24 },
        { u"XK"_s, 20 },
        { u"YE"_s, 30 },
    };
    return lengths;
}

const QList<QPair<QString, SensitiveKind>> &SensitiveDetector::fileNameKeywords()
{
    using K = SensitiveKind;
    static const QList<QPair<QString, SensitiveKind>> keywords = {
        { u"password"_s, K::password },
        { u"passwd"_s, K::password },
        { u"credential"_s, K::password },
        { u"login"_s, K::password },
        { u"recovery code"_s, K::password },
        { u"recovery-code"_s, K::password },
        { u"backup code"_s, K::password },
        { u"backup-code"_s, K::password },
        { u"2fa"_s, K::password },
        { u"secret"_s, K::apiKey },
        { u"api key"_s, K::apiKey },
        { u"api-key"_s, K::apiKey },
        { u"apikey"_s, K::apiKey },
        { u"token"_s, K::apiKey },
        { u"id_rsa"_s, K::privateKey },
        { u"id_ed25519"_s, K::privateKey },
        { u"private key"_s, K::privateKey },
        { u"private-key"_s, K::privateKey },
        { u"aadhaar"_s, K::aadhaar },
        { u"aadhar"_s, K::aadhaar },
        { u"pan card"_s, K::pan },
        { u"pancard"_s, K::pan },
        { u"pan-card"_s, K::pan },
        { u"passport"_s, K::passport },
        { u"bank statement"_s, K::bank },
        { u"bank-statement"_s, K::bank },
        { u"cheque"_s, K::bank },
        { u"credit card"_s, K::card },
        { u"debit card"_s, K::card },
    };
    return keywords;
}

const QStringList &SensitiveDetector::keyFileExtensions()
{
    static const QStringList extensions = { u"pem"_s, u"p12"_s, u"pfx"_s, u"ppk"_s, u"keystore"_s,
        u"jks"_s, u"kdbx"_s, u"asc"_s, u"gpg"_s };
    return extensions;
}

const QList<QRegularExpression> &SensitiveDetector::tokenPatterns()
{
    static const QList<QRegularExpression> patterns = {
        // OpenAI secret keys.
        pattern(u"\\bsk-[A-Za-z0-9_-]{20,}"_s),
        // Anthropic API keys (the form above already covers them).
        pattern(u"\\bsk-ant-[A-Za-z0-9_-]{20,}"_s),
        // GitHub tokens: personal, OAuth, user-to-server, server-to-server, refresh.
        pattern(u"\\bgh[pousr]_[A-Za-z0-9]{30,}"_s),
        // AWS access-key identifiers.
        pattern(u"\\bAKIA[A-Z0-9]{16}\\b"_s),
        // Slack tokens: app, bot, user, refresh.
        pattern(u"\\bxox[abpr]-[A-Za-z0-9-]{10,}"_s),
        // Google API keys.
        pattern(u"\\bAIza[A-Za-z0-9_-]{35}\\b"_s),
        // Stripe live secret and restricted keys.
        pattern(u"\\b(?:sk|rk)_live_[A-Za-z0-9]{20,}"_s),
    };
    return patterns;
}

QStringList SensitiveDetector::allMatches(
    const QRegularExpression &re, const QString &text, int limit)
{
    QStringList out;
    if (!re.isValid())
        return out;
    QRegularExpressionMatchIterator it = re.globalMatch(text);
    while (out.size() < limit && it.hasNext())
        out << it.next().captured(0);
    return out;
}

bool SensitiveDetector::luhn(QStringView digits)
{
    QList<int> values;
    if (!digitsFromEnd(digits, values))
        return false;
    int sum = 0;
    for (qsizetype i = 0; i < values.size(); ++i) {
        int value = values.at(i);
        if (i % 2 == 1) {
            value *= 2;
            if (value > 9)
                value -= 9;
        }
        sum += value;
    }
    return sum % 10 == 0;
}

bool SensitiveDetector::verhoeff(QStringView digits)
{
    QList<int> values;
    if (!digitsFromEnd(digits, values))
        return false;
    int check = 0;
    for (qsizetype i = 0; i < values.size(); ++i)
        check = kMultiply[check][kPermute[i % 8][values.at(i)]];
    return check == 0;
}

int SensitiveDetector::verhoeffCheckDigit(QStringView digits)
{
    int check = 0;
    const QList<uint> codePoints = digits.toUcs4();
    qsizetype i = 0;
    for (auto it = codePoints.crbegin(); it != codePoints.crend(); ++it, ++i) {
        const int value = qMax(0, QChar::digitValue(char32_t(*it)));
        check = kMultiply[check][kPermute[(i + 1) % 8][value]];
    }
    return kInverse[check];
}

QString SensitiveDetector::withoutSecrets(const QString &rawText)
{
    const QString text = UnicodeText::withoutLoneSurrogates(rawText);
    if (text.isEmpty())
        return text;
    const TextRules &r = rules();
    QList<std::pair<qsizetype, qsizetype>> spans; // start and length in `text`
    const auto blankAll = [&](const QRegularExpression &re, auto &&keep) {
        QRegularExpressionMatchIterator it = re.globalMatch(text);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            if (keep(m.captured(0)))
                spans.append({ m.capturedStart(0), m.capturedLength(0) });
        }
    };
    const auto any = [](const QString &) { return true; };

    if (std::any_of(r.armour.cbegin(), r.armour.cend(),
            [&](const QString &fragment) { return text.contains(fragment); })) {
        blankAll(r.keyBlock, any);
        blankAll(r.armourLine, any);
    }
    for (const QRegularExpression &token : tokenPatterns())
        blankAll(token, any);
    blankAll(r.passwordFieldAnyCase, any);
    blankAll(r.passportZone, any);
    // The other rules find numbers, or words with digits: a text without a digit holds
    // none (a long line of words costs no more passes over it).
    if (std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit(); }))
        return blanked(text, spans);
    const QString lower = text.toLower();
    if (matches(r.otpWord, lower))
        blankAll(r.otpNumber, any);
    blankAll(r.card, [](const QString &candidate) {
        const QString digits = digitsOnly(candidate);
        const QList<uint> codePoints = digits.toUcs4();
        return codePoints.size() >= 13 && codePoints.size() <= 19 && luhn(digits)
            && !isOneRepeatedDigit(codePoints);
    });
    blankAll(r.aadhaar, [](const QString &candidate) { return verhoeff(digitsOnly(candidate)); });
    blankAll(r.pan, any);
    if (lower.contains(u"passport"))
        blankAll(r.passportNumber, any);
    if (matches(r.bankWord, lower))
        blankAll(r.bankNumber, any);
    blankAll(r.iban, [](const QString &candidate) { return opensWithIban(candidate); });
    return blanked(text, spans);
}

QSet<SensitiveKind> SensitiveDetector::scan(const QString &rawText, const QString &fileName)
{
    // A lone surrogate makes the text invalid UTF-16, and no regular expression would
    // match anything in it.
    const QString text = UnicodeText::withoutLoneSurrogates(rawText);
    QSet<SensitiveKind> found;
    const QString name = UnicodeText::withoutLoneSurrogates(fileName).toLower();

    // Applications are never sensitive: bundles and, on Linux, AppImages.
    if (name.endsWith(u".app") || name.endsWith(u".appimage"))
        return found;

    for (const auto &[keyword, kind] : fileNameKeywords()) {
        if (name.contains(keyword))
            found.insert(kind);
    }
    if (keyFileExtensions().contains(PathText::extension(name)))
        found.insert(SensitiveKind::privateKey);

    if (text.isEmpty())
        return found;

    const TextRules &r = rules();
    const QString lower = text.toLower();

    for (const QString &fragment : r.armour) {
        if (text.contains(fragment)) {
            found.insert(SensitiveKind::privateKey);
            break;
        }
    }

    for (const QRegularExpression &token : tokenPatterns()) {
        if (matches(token, text)) {
            found.insert(SensitiveKind::apiKey);
            break;
        }
    }

    if (matches(r.passwordField, lower))
        found.insert(SensitiveKind::password);
    if (matches(r.loginLabel, lower) && matches(r.passwordWord, lower))
        found.insert(SensitiveKind::password);
    if (matches(r.recoveryCodes, lower))
        found.insert(SensitiveKind::password);

    if (matches(r.otpWord, lower) && matches(r.otpNumber, text))
        found.insert(SensitiveKind::otp);

    for (const QString &candidate : allMatches(r.card, text)) {
        const QString digits = digitsOnly(candidate);
        const QList<uint> codePoints = digits.toUcs4();
        const qsizetype count = codePoints.size();
        if (count >= 13 && count <= 19 && luhn(digits) && !isOneRepeatedDigit(codePoints)) {
            found.insert(SensitiveKind::card);
            break;
        }
    }

    for (const QString &candidate : allMatches(r.aadhaar, text)) {
        if (verhoeff(digitsOnly(candidate))) {
            found.insert(SensitiveKind::aadhaar);
            break;
        }
    }

    // The unchanged text: a PAN is written in capitals.
    if (matches(r.pan, text))
        found.insert(SensitiveKind::pan);

    if (matches(r.passportZone, text)
        || (lower.contains(u"passport") && matches(r.passportNumber, text)))
        found.insert(SensitiveKind::passport);

    if (matches(r.bankWord, lower) && matches(r.bankNumber, text))
        found.insert(SensitiveKind::bank);
    // The unchanged text: an IBAN is written in capitals.
    if (!found.contains(SensitiveKind::bank)) {
        for (const QString &candidate : allMatches(r.iban, text)) {
            if (opensWithIban(candidate)) {
                found.insert(SensitiveKind::bank);
                break;
            }
        }
    }

    return found;
}

} // namespace folby
