/*
 * Looks a search word up in a fixed table, whatever its case, and falls back to the word itself,
 * so the list handed back is never empty.
 */
#include "FolbyCore/Synonyms.h"

namespace folby {

using namespace Qt::StringLiterals;

const QHash<QString, QStringList> &Synonyms::table()
{
    // Rows work one way and are not followed further: "invoice" lists "bill", but "bill" has no
    // row and yields only itself. Keys must be lower case, because alternatives() lower-cases the
    // word before the lookup.
    static const QHash<QString, QStringList> rows = {
        { u"password"_s,
            { u"password"_s, u"pass"_s, u"passwd"_s, u"pwd"_s, u"passcode"_s, u"pw"_s } },
        { u"wifi"_s, { u"wifi"_s, u"wi-fi"_s, u"wlan"_s, u"ssid"_s, u"network"_s } },
        { u"invoice"_s, { u"invoice"_s, u"bill"_s, u"receipt"_s, u"tax invoice"_s } },
        { u"receipt"_s, { u"receipt"_s, u"invoice"_s, u"order"_s, u"payment"_s } },
        { u"otp"_s, { u"otp"_s, u"one time password"_s, u"verification code"_s, u"code"_s } },
        { u"address"_s, { u"address"_s, u"addr"_s } },
        { u"phone"_s, { u"phone"_s, u"mobile"_s, u"tel"_s, u"contact"_s } },
        { u"email"_s, { u"email"_s, u"e-mail"_s, u"mail"_s } },
        { u"username"_s, { u"username"_s, u"user"_s, u"login"_s, u"user id"_s } },
        { u"account"_s, { u"account"_s, u"a/c"_s, u"acct"_s } },
    };
    return rows;
}

QStringList Synonyms::alternatives(const QString &word)
{
    const auto row = table().constFind(word.toLower());
    if (row != table().cend())
        return *row;
    return { word };
}

} // namespace folby
