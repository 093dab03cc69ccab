/*
 * Tests which kinds of private data SensitiveDetector finds in a file's name and text. Data rows
 * feed one name and one text at a time to scan(), and the resulting set is compared as a sorted,
 * comma-joined string. Helpers build the sample tokens and numbers at run time and work out Luhn
 * and IBAN check digits themselves; the Aadhaar samples take theirs from the detector, whose
 * Verhoeff functions are tested against fixed values further down. The IBAN table is also compared
 * with registry data installed on the machine, and that test is skipped when the data is absent.
 */
#include "FolbyCore/SensitiveDetector.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QtTest>

#include <algorithm>

using namespace folby;
using namespace Qt::StringLiterals;

namespace {

// Token-shaped test strings are assembled at run time from a prefix and filler, so
// no credential-looking literal sits in the source.
QString filler(int length, const QString &alphabet = u"aB3dE5gH7k"_s)
{
    QString out;
    // Starts the alphabet over when it runs out: with the ten default characters, length 12 gives
    // aB3dE5gH7kaB. The alphabet must not be empty, since its size is the divisor.
    for (int i = 0; i < length; ++i)
        out += alphabet.at(i % alphabet.size());
    return out;
}

// The length counts the filler alone, without the prefix: the parts "sk" and "-" with length 24
// give 27 characters.
QString token(std::initializer_list<QString> prefixParts, int length,
    const QString &alphabet = u"aB3dE5gH7k"_s)
{
    QString prefix;
    for (const QString &part : prefixParts)
        prefix += part;
    return prefix + filler(length, alphabet);
}

// The Luhn digit computed here, independently of the detector.
QString withLuhnDigit(const QString &body)
{
    // Tries each digit in last place. That place is never doubled, so ten tries cover every
    // remainder modulo 10 and exactly one fits: for 411111111111111 the other digits add up to 29,
    // and d = 1 makes it 30.
    for (int d = 0; d <= 9; ++d) {
        const QString number = body + QString::number(d);
        int sum = 0;
        for (int i = 0; i < number.size(); ++i) {
            int v = number.at(number.size() - 1 - i).digitValue();
            // Counted from the right, every second digit is doubled, and a two-digit result is
            // reduced to its digit sum by taking 9 off: 8 becomes 16, then 7.
            if (i % 2 == 1)
                v = v * 2 > 9 ? v * 2 - 9 : v * 2;
            sum += v;
        }
        if (sum % 10 == 0)
            return number;
    }
    return {};
}

QString groupsOfFour(const QString &digits, QChar separator = u' ')
{
    QStringList groups;
    // The last group may be shorter, because mid() stops at the end of the text: 22 characters
    // give five groups of four and one of two.
    for (int i = 0; i < digits.size(); i += 4)
        groups << digits.mid(i, 4);
    return groups.join(separator);
}

// An account number (IBAN) of the country whose account part has the registry's
// format ("4!a20!n": 4 letters, then 20 digits; "c" any of both), with its check
// digits computed here, written in groups of four.
QString ibanOf(const QString &country, const QString &format)
{
    static const QRegularExpression piece(u"(\\d+)!([anc])"_s);
    QString account;
    // Position within the whole account, not within one piece of the format, so the generated
    // characters keep varying when a new piece begins.
    int at = 0;
    for (const auto &m : piece.globalMatch(format)) {
        for (int i = m.captured(1).toInt(); i > 0; --i, ++at) {
            const QChar kind = m.captured(2).at(0);
            // For "c" each third position becomes a letter and the others digits, so both sorts
            // occur. For "2!a12!n" the formulas give C and H, then 7, 4, 1, 8 and so on.
            account += kind == u'n' || (kind == u'c' && at % 3 != 0)
                ? QChar(u'0' + (7 * at + 3) % 10)
                : QChar(u'A' + (5 * at + 2) % 26);
        }
    }
    int remainder = 0;
    // The check is taken with the country and the check digits moved to the end, the latter as 00.
    // A letter counts as two digits, A as 10 up to Z as 35, hence the factor 100. Reducing at each
    // step keeps the value small enough for an int.
    for (const QChar c : account + country + u"00"_s) {
        if (c.isDigit())
            remainder = (remainder * 10 + c.digitValue()) % 97;
        else
            remainder = (remainder * 100 + (c.unicode() - u'A' + 10)) % 97;
    }
    // The remainder lies between 0 and 96, so the check number lies between 2 and 98 and is padded
    // to two places, as in 02.
    return groupsOfFour(country + u"%1"_s.arg(98 - remainder, 2, 10, QChar(u'0')) + account);
}

// Countries registered after the registry data of the Debian release the tests run
// on, with their account formats as the registry gives them.
const QMap<QString, QString> &laterRegistrations()
{
    static const QMap<QString, QString> formats = {
        { u"FK"_s, u"2!a12!n"_s },
        { u"HN"_s, u"4!a20!n"_s },
        { u"MN"_s, u"4!n12!n"_s },
        { u"NI"_s, u"4!a20!n"_s },
        { u"OM"_s, u"3!n16!c"_s },
        { u"SO"_s, u"4!n3!n12!n"_s },
        { u"YE"_s, u"4!a4!n18!c"_s },
    };
    return formats;
}

// The account formats of the IBAN registry, as python3-stdnum ships them; empty when
// the package is not installed.
QMap<QString, QString> registryFormats()
{
    QFile file(u"/usr/lib/python3/dist-packages/stdnum/iban.dat"_s);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // Picks the country code at the start of a line and the quoted account format after it. Lines
    // of another shape do not match and are skipped.
    static const QRegularExpression entry(u"^([A-Z]{2}) .*bban=\"([^\"]*)\""_s);
    QMap<QString, QString> formats;
    while (!file.atEnd()) {
        const auto m = entry.match(QString::fromUtf8(file.readLine()));
        if (m.hasMatch())
            formats.insert(m.captured(1), m.captured(2));
    }
    return formats;
}

// Turns an account format into the length of the whole number. The count starts at 4 for the
// country code and the check digits, so "5!n5!n11!n2!n" gives 4 + 5 + 5 + 11 + 2 = 27.
int ibanLengthOf(const QString &format)
{
    static const QRegularExpression count(u"(\\d+)!"_s);
    int length = 4;
    for (const auto &m : count.globalMatch(format))
        length += m.captured(1).toInt();
    return length;
}

QString kinds(const QSet<SensitiveKind> &set)
{
    QStringList raw;
    for (SensitiveKind kind : set)
        raw << kind.rawValue();
    // A QSet has no fixed order of iteration, so without sorting the same result could compare
    // unequal from one run to the next. Expected strings must be sorted in the same way, with
    // "passport" before "password".
    std::sort(raw.begin(), raw.end());
    return raw.join(u',');
}

// Only the tail of an armour line. Rows put their own beginning before it, while the "union" row
// passes the tail alone and still expects privateKey.
const QString kArmourEnd = u"PRIVATE"_s + u" KEY"_s + u"-----"_s;

} // namespace

// Each function whose name ends in _data fills the table for the test of the same name, which
// QtTest then runs once per row. The column names and types must match the QFETCH lines there.
class TestSensitiveDetector : public QObject
{
    Q_OBJECT
private slots:
    void scan_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // sorted raw values joined with ","

        const QString validCard = withLuhnDigit(u"411111111111111"_s);
        QString wrongCard = validCard;
        // Raises the last of the 16 digits by one, with 9 wrapping to 0. A change of one digit
        // always breaks the Luhn sum, so this number differs from the valid one only in its check.
        wrongCard[15] = QChar(u'0' + (validCard.at(15).digitValue() + 1) % 10);
        const QString aadhaarBody = u"23456789012"_s;
        // Uses the detector's own function, so these samples are only as good as
        // verhoeffCheckDigit(), which is tested below against fixed digits.
        const QString aadhaar
            = aadhaarBody + QString::number(SensitiveDetector::verhoeffCheckDigit(aadhaarBody));
        QString wrongAadhaar = aadhaar;
        wrongAadhaar[11] = QChar(u'0' + (aadhaar.at(11).digitValue() + 1) % 10);
        // The check digit is right for this body, so the leading 1 is the only reason left for
        // scan() to refuse the number.
        const QString lowAadhaarBody = u"13456789012"_s;
        const QString lowAadhaar = lowAadhaarBody
            + QString::number(SensitiveDetector::verhoeffCheckDigit(lowAadhaarBody));

        // The file name.
        QTest::newRow("neutral, empty") << u"notes.txt"_s << QString() << QString();
        // An application name silences everything: both the keyword in the name and the armour in
        // the text, which gives privateKey in the "PEM block" row. The ending is recognised in
        // capitals too.
        QTest::newRow("application bundle")
            << u"Password Manager.APP"_s << u"-----BEGIN RSA "_s + kArmourEnd << QString();
        QTest::newRow("single-file application")
            << u"Secret-Vault-2fa.AppImage"_s << u"-----BEGIN RSA "_s + kArmourEnd << QString();
        QTest::newRow("keyword inside a word")
            << u"tokenizer notes.txt"_s << QString() << u"apiKey"_s;
        // The name is judged twice, by its keywords and by its extension, and the kinds from both
        // are joined.
        QTest::newRow("keyword and key file")
            << u"tokenizer.pem"_s << QString() << u"apiKey,privateKey"_s;
        QTest::newRow("key file in capitals") << u"SERVER.PEM"_s << QString() << u"privateKey"_s;
        // The only dot is the first character, so "gpg" is the name itself and not the extension
        // of a key file.
        QTest::newRow("hidden name is no extension") << u".gpg"_s << QString() << QString();
        QTest::newRow("several keywords")
            << u"2FA backup codes - bank statement.txt"_s << QString() << u"bank,password"_s;
        // "PAN-card" gives pan but not card, and the spelling "Aadhar" counts as well.
        QTest::newRow("identity keywords")
            << u"Aadhar and PAN-card and passport.jpg"_s << QString() << u"aadhaar,pan,passport"_s;
        QTest::newRow("ssh key name") << u"id_ed25519"_s << QString() << u"privateKey"_s;
        // A name never yields the otp kind; tables() checks that no file name keyword carries it.
        QTest::newRow("no keyword for codes") << u"otp.txt"_s << QString() << QString();
        QTest::newRow("card keyword") << u"Debit Card front.jpg"_s << QString() << u"card"_s;

        // Armour.
        QTest::newRow("PEM block")
            << u"key.txt"_s << u"-----BEGIN EC "_s + kArmourEnd + u"\nMHcCAQEE"_s
            << u"privateKey"_s;
        QTest::newRow("OpenSSH begin words")
            << u"a.txt"_s << u"BEGIN OPENSSH "_s + u"PRIVATE KEY"_s << u"privateKey"_s;
        // Here the word BLOCK stands between KEY and the dashes, so a rule that wants the dashes
        // right after KEY would miss it.
        QTest::newRow("OpenPGP block")
            << u"a.txt"_s << u"-----BEGIN PGP "_s + u"PRIVATE KEY BLOCK-----"_s << u"privateKey"_s;
        QTest::newRow("public key") << u"a.txt"_s << u"-----BEGIN PUBLIC KEY-----"_s << QString();
        QTest::newRow("armour in lower case") << u"a.txt"_s << kArmourEnd.toLower() << QString();

        // API tokens.
        QTest::newRow("OpenAI form")
            << u"a.txt"_s << u"key "_s + token({ u"sk"_s, u"-"_s }, 24) << u"apiKey"_s;
        QTest::newRow("Anthropic form")
            << u"a.txt"_s << token({ u"sk"_s, u"-ant-"_s }, 30) << u"apiKey"_s;
        QTest::newRow("GitHub form")
            << u"a.txt"_s << token({ u"gh"_s, u"p_"_s }, 36) << u"apiKey"_s;
        // The filler alphabet is limited to capitals and digits, since the default one with its
        // small letters does not fit this form.
        QTest::newRow("AWS form") << u"a.txt"_s
                                  << u"id="_s + token({ u"AK"_s, u"IA"_s }, 16, u"Q7X2"_s)
                                  << u"apiKey"_s;
        QTest::newRow("Slack form")
            << u"a.txt"_s << token({ u"xo"_s, u"xb-"_s }, 24) << u"apiKey"_s;
        QTest::newRow("Google form")
            << u"a.txt"_s << token({ u"AI"_s, u"za"_s }, 35) << u"apiKey"_s;
        QTest::newRow("Stripe form")
            << u"a.txt"_s << token({ u"rk"_s, u"_live_"_s }, 24) << u"apiKey"_s;
        // 19 characters after the prefix are refused and 24 are accepted above, so the lower limit
        // lies in between.
        QTest::newRow("too short") << u"a.txt"_s << token({ u"sk"_s, u"-"_s }, 19) << QString();
        // The text does contain "sk-" and enough characters after it, but the letter in front
        // means that no token starts there.
        QTest::newRow("prefix inside a word")
            << u"a.txt"_s << token({ u"ask"_s, u"-"_s }, 30) << QString();
        // One character more than the 16 accepted above. A form of fixed length must not match the
        // beginning of a longer run; the next row checks the same with 36 against 35.
        QTest::newRow("AWS form runs on")
            << u"a.txt"_s << token({ u"AK"_s, u"IA"_s }, 17, u"Q7X2"_s) << QString();
        QTest::newRow("Google form runs on")
            << u"a.txt"_s << token({ u"AI"_s, u"za"_s }, 36) << QString();
        QTest::newRow("Stripe test mode")
            << u"a.txt"_s << token({ u"rk"_s, u"_test_"_s }, 24) << QString();

        // Passwords.
        QTest::newRow("password field")
            << u"a.txt"_s << u"WiFi\nPassword: hunter22"_s << u"password"_s;
        QTest::newRow("pin too short") << u"a.txt"_s << u"pin: 12"_s << QString();
        QTest::newRow("login label alone") << u"a.txt"_s << u"Username: alice"_s << QString();
        // Neither line is enough by itself: the first has the word without a value, the second a
        // login label as in the row above. Together they count as a password.
        QTest::newRow("login label and the word")
            << u"a.txt"_s << u"the PASSWORD is on the back\nEmail = alice@example.com"_s
            << u"password"_s;
        QTest::newRow("recovery codes") << u"a.txt"_s << u"Your Recovery Codes"_s << u"password"_s;

        // One-time codes.
        QTest::newRow("otp") << u"a.txt"_s << u"Your OTP is 482913"_s << u"otp"_s;
        QTest::newRow("otp without a number") << u"a.txt"_s << u"Your OTP is ready"_s << QString();
        QTest::newRow("one-time code, number first")
            << u"a.txt"_s << u"48291377 is your one-time code"_s << u"otp"_s;
        // Nine digits are too many for a one-time code, while the rows here and in "union" accept
        // four, six and eight.
        QTest::newRow("code too long")
            << u"a.txt"_s << u"verification code 123456789"_s << QString();

        // Cards.
        QTest::newRow("card") << u"a.txt"_s << u"Card "_s + groupsOfFour(validCard) << u"card"_s;
        QTest::newRow("card with hyphens")
            << u"a.txt"_s << groupsOfFour(validCard, u'-') << u"card"_s;
        QTest::newRow("card failing Luhn") << u"a.txt"_s << groupsOfFour(wrongCard) << QString();
        // Sixteen zeros pass the Luhn check, as the "zeros" row of luhn_data() shows, so scan()
        // has to refuse repeated digits by a separate rule.
        QTest::newRow("repeated digit") << u"a.txt"_s << u"0000 0000 0000 0000"_s << QString();

        // Aadhaar.
        QTest::newRow("aadhaar") << u"a.txt"_s << groupsOfFour(aadhaar) << u"aadhaar"_s;
        QTest::newRow("aadhaar failing Verhoeff")
            << u"a.txt"_s << groupsOfFour(wrongAadhaar) << QString();
        QTest::newRow("aadhaar starting with 1")
            << u"a.txt"_s << groupsOfFour(lowAadhaar) << QString();

        // PAN, passports, banks.
        QTest::newRow("pan") << u"a.txt"_s << u"PAN ABCPE1234F"_s << u"pan"_s;
        // The number must be in capitals; even the word "pan" beside it does not make up for small
        // letters.
        QTest::newRow("pan in lower case") << u"a.txt"_s << u"pan abcpe1234f"_s << QString();
        // Differs from the accepted ABCPE1234F in the fourth letter alone, D in place of P.
        QTest::newRow("pan with a wrong holder letter")
            << u"a.txt"_s << u"ABCDE1234F"_s << QString();
        QTest::newRow("passport zone")
            << u"a.txt"_s << u"P<INDSHARMA<<RAHUL<<<<<<<<<<<<"_s << u"passport"_s;
        QTest::newRow("passport word and number")
            << u"a.txt"_s << u"Passport No. K1234567"_s << u"passport"_s;
        // A letter with seven digits is too common a pattern to count alone, and so is the word in
        // the next row; the row above has both.
        QTest::newRow("passport number alone") << u"a.txt"_s << u"K1234567"_s << QString();
        QTest::newRow("passport word alone") << u"a.txt"_s << u"my passport"_s << QString();
        QTest::newRow("iban alone") << u"a.txt"_s << u"IBAN"_s << QString();
        // The number is no IBAN. The word together with nine digits in one run is enough, even
        // across a line break.
        QTest::newRow("iban and a number") << u"a.txt"_s << u"iban\n123456789"_s << u"bank"_s;
        QTest::newRow("ifsc code") << u"a.txt"_s << u"IFSC: HDFC0001234"_s << u"bank"_s;
        // An IBAN as written (in groups of four, or all in one) with a valid mod-97 check.
        QTest::newRow("iban in groups")
            << u"a.txt"_s << u"IBAN DE89 3704 0044 0532 0130 00"_s << u"bank"_s;
        QTest::newRow("iban with letters in a pdf")
            << u"letter.pdf"_s << u"IBAN GB82 WEST 1234 5698 7654 32"_s << u"bank"_s;
        QTest::newRow("iban all in one, no word")
            << u"a.txt"_s << u"Pay to DE89370400440532013000 by Friday"_s << u"bank"_s;
        // The number ends after 16 characters, but PAID looks like one more group of four. The
        // number must still be recognised without it.
        QTest::newRow("iban running into a word")
            << u"a.txt"_s << u"BE68 5390 0754 7034 PAID"_s << u"bank"_s;
        QTest::newRow("iban of a later registration")
            << u"a.txt"_s << u"IBAN: HN41AFSV97545543283997970446"_s << u"bank"_s;
        QTest::newRow("iban failing its check")
            << u"a.txt"_s << u"IBAN DE89 3704 0044 0532 0130 02"_s << QString();
        // The word IBAN is there, but the digits stand in groups of four, so the rule for the word
        // with a long number does not apply either.
        QTest::newRow("iban one character short")
            << u"a.txt"_s << u"IBAN DE89 3704 0044 0532 0130 0"_s << QString();
        QTest::newRow("iban of no country")
            << u"a.txt"_s << u"IBAN ZZ89 3704 0044 0532 0130 00"_s << QString();
        QTest::newRow("account number too short")
            << u"a.txt"_s << u"Account number 12345678"_s << QString();

        // A lone surrogate anywhere leaves every rule working.
        QTest::newRow("card beside a lone low surrogate")
            << u"a.txt"_s << u"Card 4111 1111 1111 1111 "_s + QChar(0xDC00) << u"card"_s;
        QTest::newRow("password after a lone high surrogate")
            << u"a.txt"_s << QString(QChar(0xD800)) + u" password = opensesame"_s << u"password"_s;

        // Everything at once, from the text alone.
        QTest::newRow("union")
            << u"a.txt"_s
            << QStringList { u"password = opensesame"_s, token({ u"gh"_s, u"o_"_s }, 32),
                   kArmourEnd, u"OTP 1234"_s, groupsOfFour(validCard), groupsOfFour(aadhaar),
                   u"ABCPE1234F"_s, u"P<GBRSMITH<<JOHN<<<<<"_s, u"a/c no 123456789012"_s }
                   .join(u'\n')
            << u"aadhaar,apiKey,bank,card,otp,pan,passport,password,privateKey"_s;
    }

    void scan()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // The text comes first here, the reverse of the column order. Both are strings, so
        // swapping them would still compile.
        QCOMPARE(kinds(SensitiveDetector::scan(text, fileName)), expected);
    }

    void cardSearchLooksAtTheFirst200Numbers()
    {
        const QString valid = groupsOfFour(withLuhnDigit(u"411111111111111"_s));
        QString invalid = valid;
        // Index 18 is the last digit, because the 16 digits in groups of four contain three
        // spaces.
        invalid[18] = QChar(u'0' + (valid.at(18).digitValue() + 1) % 10);
        const auto scanWith = [&](int before) {
            QStringList lines(before, invalid);
            lines << valid;
            return SensitiveDetector::scan(lines.join(u'\n'), u"a.txt"_s);
        };
        // Numbers that fail the check use up the limit too. After 199 of them the valid card is
        // the 200th and is found; after 200 it is the 201st and is not looked at.
        QVERIFY(scanWith(199).contains(SensitiveKind::card));
        QVERIFY(!scanWith(200).contains(SensitiveKind::card));
    }

    // Account numbers of countries that joined the registry in its later releases.
    void ibansOfEveryRegisteredCountry_data()
    {
        QTest::addColumn<QString>("iban");
        const QList<QPair<QString, QString>> countries = {
            { u"LY"_s, u"3!n3!n15!n"_s },
            { u"SD"_s, u"2!n12!n"_s },
            { u"RU"_s, u"9!n5!n15!c"_s },
            { u"MN"_s, u"4!n12!n"_s },
            { u"SO"_s, u"4!n3!n12!n"_s },
            { u"FK"_s, u"2!a12!n"_s },
            { u"OM"_s, u"3!n16!c"_s },
            { u"YE"_s, u"4!a4!n18!c"_s },
            { u"DJ"_s, u"5!n5!n11!n2!n"_s },
            { u"BI"_s, u"5!n5!n11!n2!n"_s },
            { u"NI"_s, u"4!a20!n"_s },
        };
        for (const auto &[country, format] : countries)
            QTest::newRow(qPrintable(country)) << ibanOf(country, format);
    }

    void ibansOfEveryRegisteredCountry()
    {
        QFETCH(QString, iban);
        // The text has no word such as IBAN or account, so the bank kind has to come from the
        // number itself.
        const auto found = [](const QString &text) {
            return SensitiveDetector::scan(u"Pay to "_s + text, u"a.txt"_s)
                .contains(SensitiveKind::bank);
        };
        QVERIFY(found(iban));
        // remove() changes the string in place, so it works on a copy; the grouped form is needed
        // again below.
        QVERIFY(found(QString(iban).remove(u' ')));
        // One character short is no account number.
        QVERIFY(!found(iban.chopped(1).trimmed()));
    }

    // The table of countries and lengths is the registry's: every country of the
    // registry data, and the later registrations, with their lengths; no other.
    void ibanTableMatchesTheRegistry()
    {
        QMap<QString, QString> registry = registryFormats();
        // The later registrations are added only after this test, since with them the map would
        // never be empty and the skip would never happen.
        if (registry.isEmpty())
            QSKIP("the IBAN registry data of python3-stdnum is not installed");
        for (auto it = laterRegistrations().cbegin(); it != laterRegistrations().cend(); ++it) {
            // The installed data may already know a later country. Its length must then agree with
            // the list here; the formats themselves are not compared.
            if (registry.contains(it.key()))
                QCOMPARE(ibanLengthOf(registry.value(it.key())), ibanLengthOf(it.value()));
            registry.insert(it.key(), it.value());
        }
        const QHash<QString, int> &table = SensitiveDetector::ibanLengths();
        for (auto it = registry.cbegin(); it != registry.cend(); ++it) {
            QVERIFY2(table.contains(it.key()), qPrintable(it.key() + u" is missing"_s));
            QCOMPARE(table.value(it.key()), ibanLengthOf(it.value()));
            const QString iban = ibanOf(it.key(), it.value());
            QVERIFY2(SensitiveDetector::scan(iban, u"a.txt"_s).contains(SensitiveKind::bank),
                qPrintable(iban));
        }
        // The loop above finds countries that the table lacks or gives a wrong length. This one
        // goes the other way and finds entries that the registry does not have.
        for (auto it = table.cbegin(); it != table.cend(); ++it)
            QVERIFY2(
                registry.contains(it.key()), qPrintable(it.key() + u" is not in the registry"_s));
    }

    void tables()
    {
        // The sizes are fixed on purpose of the test: adding or removing an entry in the detector
        // needs a new number here.
        QCOMPARE(SensitiveDetector::fileNameKeywords().size(), 29);
        QCOMPARE(SensitiveDetector::keyFileExtensions().size(), 9);
        QCOMPARE(SensitiveDetector::tokenPatterns().size(), 7);
        // An invalid QRegularExpression matches nothing, so a mistyped pattern would otherwise
        // show up only as tokens that are not found.
        for (const auto &re : SensitiveDetector::tokenPatterns())
            QVERIFY2(re.isValid(), qPrintable(re.errorString()));
        // Compares iterators from separate calls, which needs fileNameKeywords() to hand out the
        // same container each time.
        const auto otpKeyword = std::find_if(SensitiveDetector::fileNameKeywords().begin(),
            SensitiveDetector::fileNameKeywords().end(),
            [](const auto &pair) { return pair.second == SensitiveKind::otp; });
        QVERIFY(otpKeyword == SensitiveDetector::fileNameKeywords().end());
    }

    void luhn_data()
    {
        QTest::addColumn<QString>("digits");
        QTest::addColumn<bool>("passes");
        // From the right, with every second digit doubled, the sum is 3+2+7+7+9+6+7+4+9+9+7 = 70.
        // Ending in 0 instead, as in the next row, it is 67.
        QTest::newRow("valid") << u"79927398713"_s << true;
        QTest::newRow("last digit changed") << u"79927398710"_s << false;
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("zeros") << u"0000000000000000"_s << true;
        QTest::newRow("letter") << u"7992739871a"_s << false;
        // luhn() wants bare digits: separators make it fail, so groups have to be joined before
        // the call.
        QTest::newRow("space") << u"7992 7398 713"_s << false;
        // The same number as in the first row, in Arabic-Indic digits. Digits count by their
        // value, not by their character code.
        QTest::newRow("other script digits") << u"٧٩٩٢٧٣٩٨٧١٣"_s << true;
    }

    void luhn()
    {
        QFETCH(QString, digits);
        QFETCH(bool, passes);
        QCOMPARE(SensitiveDetector::luhn(digits), passes);
    }

    void verhoeff_data()
    {
        QTest::addColumn<QString>("digits");
        QTest::addColumn<bool>("passes");
        QTest::newRow("236 3") << u"2363"_s << true;
        QTest::newRow("12345 1") << u"123451"_s << true;
        QTest::newRow("123456789012 0") << u"1234567890120"_s << true;
        QTest::newRow("wrong digit") << u"2364"_s << false;
        // The valid 2363 with its first two digits exchanged, an error that the Verhoeff scheme
        // detects for any two neighbours.
        QTest::newRow("swapped neighbours") << u"3263"_s << false;
        QTest::newRow("letter") << u"236x"_s << false;
        QTest::newRow("one zero") << u"0"_s << true;
    }

    void verhoeff()
    {
        QFETCH(QString, digits);
        QFETCH(bool, passes);
        QCOMPARE(SensitiveDetector::verhoeff(digits), passes);
    }

    void verhoeffCheckDigit_data()
    {
        QTest::addColumn<QString>("digits");
        QTest::addColumn<int>("checkDigit");
        QTest::newRow("236") << u"236"_s << 3;
        QTest::newRow("12345") << u"12345"_s << 1;
        QTest::newRow("123456789012") << u"123456789012"_s << 0;
        QTest::newRow("empty") << QString() << 0;
        // A letter is taken as 0 here, so "2x6" must give the digit of "206", whereas verhoeff()
        // refuses letters.
        QTest::newRow("letter counts as 0")
            << u"2x6"_s << SensitiveDetector::verhoeffCheckDigit(u"206");
    }

    void verhoeffCheckDigit()
    {
        QFETCH(QString, digits);
        QFETCH(int, checkDigit);
        QCOMPARE(SensitiveDetector::verhoeffCheckDigit(digits), checkDigit);
        // The check digit completes a valid number.
        if (!digits.contains(u'x'))
            QVERIFY(SensitiveDetector::verhoeff(digits + QString::number(checkDigit)));
    }

    // Passing a check does not prove that there are any digits, so callers have to check the
    // length themselves.
    void emptyTextPassesBothChecks()
    {
        QVERIFY(SensitiveDetector::luhn(QString()));
        QVERIFY(SensitiveDetector::verhoeff(QString()));
    }
};

// Runs without a GUI application, so no display is needed. The class with Q_OBJECT is defined in
// this source file, which is why the moc file is included after it.
QTEST_GUILESS_MAIN(TestSensitiveDetector)
#include "tst_sensitivedetector.moc"
