/*
 * Maps each kind and filter group to its stored text and display texts, and stored text back to a
 * value. Two constant tables hold the texts, with the enum value as the row index: lookups by
 * value read a row directly, while lookups by text walk the rows and turn the matching index back
 * into a value. Groups then select sets of kinds. The tables are constant and the returned strings
 * are copies of their texts.
 */
#include "FolbyCore/SensitiveKind.h"

#include "FolbyCore/Error.h"

namespace folby {

namespace {
struct KindInfo
{
    const char16_t *raw;
    const char16_t *shortTitle;
    const char16_t *title;
    const char16_t *symbol;
};

// Rows must stay in the order of SensitiveKind::Value, because m_value indexes them: card is 3 and
// reads the fourth row. A row moved or left out would give kinds the wrong texts. The first column
// is also the stored form, so changing an entry makes kinds stored earlier unreadable.
constexpr KindInfo kKinds[] = {
    { u"password", u"Password", u"Passwords & logins", u"key" },
    { u"privateKey", u"Private key", u"Private keys", u"key.horizontal" },
    { u"apiKey", u"API key", u"API keys & tokens", u"chevron.left.forwardslash.chevron.right" },
    { u"card", u"Card", u"Card numbers", u"creditcard" },
    { u"aadhaar", u"Aadhaar", u"Aadhaar", u"person.text.rectangle" },
    { u"pan", u"PAN", u"PAN", u"person.text.rectangle" },
    { u"passport", u"Passport", u"Passport", u"globe.asia.australia" },
    { u"otp", u"OTP", u"One-time codes", u"number.circle" },
    { u"bank", u"Bank", u"Bank details", u"building.columns" },
};

struct GroupInfo
{
    const char16_t *raw;
    const char16_t *title;
};

// Row order follows Group::Value, for the same reason as in kKinds.
constexpr GroupInfo kGroups[] = {
    { u"all", u"All" },
    { u"secrets", u"Passwords & keys" },
    { u"identity", u"ID documents" },
    { u"money", u"Cards & banking" },
};
} // namespace

QString SensitiveKind::rawValue() const { return QString::fromUtf16(kKinds[m_value].raw); }

std::optional<SensitiveKind> SensitiveKind::fromRawValue(QStringView text)
{
    for (int i = 0; i < int(std::size(kKinds)); ++i) {
        if (text == QStringView(kKinds[i].raw))
            return SensitiveKind(Value(i));
    }
    return std::nullopt;
}

SensitiveKind SensitiveKind::decode(QStringView text)
{
    if (const auto kind = fromRawValue(text))
        return *kind;
    throw Error(QStringLiteral("Cannot decode SensitiveKind from invalid value \"%1\"")
                    .arg(text.toString()));
}

QString SensitiveKind::title() const { return QString::fromUtf16(kKinds[m_value].title); }

QString SensitiveKind::shortTitle() const { return QString::fromUtf16(kKinds[m_value].shortTitle); }

QString SensitiveKind::symbol() const { return QString::fromUtf16(kKinds[m_value].symbol); }

const QList<SensitiveKind> &SensitiveKind::allCases()
{
    static const QList<SensitiveKind> cases
        = { password, privateKey, apiKey, card, aadhaar, pan, passport, otp, bank };
    return cases;
}

QString SensitiveKind::Group::rawValue() const { return QString::fromUtf16(kGroups[m_value].raw); }

std::optional<SensitiveKind::Group> SensitiveKind::Group::fromRawValue(QStringView text)
{
    for (int i = 0; i < int(std::size(kGroups)); ++i) {
        if (text == QStringView(kGroups[i].raw))
            return Group(Value(i));
    }
    return std::nullopt;
}

const QList<SensitiveKind::Group> &SensitiveKind::Group::allCases()
{
    static const QList<Group> cases = { all, secrets, identity, money };
    return cases;
}

QString SensitiveKind::Group::title() const { return QString::fromUtf16(kGroups[m_value].title); }

// The three narrower groups split the nine kinds without overlap: four, three and two. A new kind
// needs a place in one of them, or it appears under all alone.
QSet<SensitiveKind> SensitiveKind::Group::kinds() const
{
    switch (m_value) {
    case all: {
        const auto &cases = SensitiveKind::allCases();
        return QSet<SensitiveKind>(cases.begin(), cases.end());
    }
    case secrets:
        return { SensitiveKind::password, SensitiveKind::privateKey, SensitiveKind::apiKey,
            SensitiveKind::otp };
    case identity:
        return { SensitiveKind::aadhaar, SensitiveKind::pan, SensitiveKind::passport };
    case money:
        return { SensitiveKind::card, SensitiveKind::bank };
    }
    // Reached only if m_value holds none of the four enumerators.
    return {};
}

} // namespace folby
