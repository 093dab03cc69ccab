#include "FolbyCore/Place.h"

#include "FolbyCore/JsonReader.h"
#include "FolbyCore/PathText.h"

#include <QHashFunctions>

namespace folby {

namespace {

struct PlaceRow
{
    Place::Kind kind;
    const char16_t *name;
    const char16_t *label;
    const char16_t *homeFolder; // below the home folder, with both slashes
};

constexpr PlaceRow placeRows[] = {
    { Place::Kind::desktop, u"desktop", u"On Desktop", u"/Desktop/" },
    { Place::Kind::downloads, u"downloads", u"In Downloads", u"/Downloads/" },
    { Place::Kind::documents, u"documents", u"In Documents", u"/Documents/" },
    { Place::Kind::pictures, u"pictures", u"In Pictures", u"/Pictures/" },
    { Place::Kind::movies, u"movies", u"In Movies", u"/Movies/" },
    { Place::Kind::music, u"music", u"In Music", u"/Music/" },
    { Place::Kind::icloud, u"icloud", u"In the cloud",
      u"/Library/Mobile Documents/com~apple~CloudDocs/" },
    { Place::Kind::external, u"external", u"On external drives", nullptr },
    { Place::Kind::folder, u"folder", nullptr, nullptr },
};

const QStringList &alternativeNames()
{
    static const QStringList names = [] {
        QStringList list;
        for (const PlaceRow &row : placeRows)
            list << QString::fromUtf16(row.name);
        return list;
    }();
    return names;
}

QString nfc(const QString &text)
{
    return text.normalized(QString::NormalizationForm_C);
}

} // namespace

QString Place::label() const
{
    if (m_kind == Kind::folder)
        return QStringLiteral("In ") + PathText::lastComponent(m_path);
    return QString::fromUtf16(placeRows[int(m_kind)].label);
}

QStringList Place::pathPrefixes(const QString &home) const
{
    switch (m_kind) {
    case Kind::external:
        return { QStringLiteral("/media/"), QStringLiteral("/run/media/"), QStringLiteral("/mnt/") };
    case Kind::folder:
        return { m_path.endsWith(u'/') ? m_path : m_path + u'/' };
    default:
        return { home + QString::fromUtf16(placeRows[int(m_kind)].homeFolder) };
    }
}

QJsonObject Place::toJson() const
{
    QJsonObject inner;
    if (m_kind == Kind::folder)
        inner.insert(QStringLiteral("_0"), m_path);
    return QJsonObject { { QString::fromUtf16(placeRows[int(m_kind)].name), inner } };
}

Place Place::fromJson(const QJsonValue &value)
{
    const QJsonObject object = JsonReader::object(value, QStringLiteral("places"));
    const QString name = JsonReader::singleAlternative(object, alternativeNames());
    const Kind kind = placeRows[alternativeNames().indexOf(name)].kind;
    if (kind == Kind::folder)
        return folderAt(JsonReader::payload(object, name));
    JsonReader::emptyPayload(object, name);
    return Place(kind);
}

bool operator==(const Place &a, const Place &b)
{
    return a.m_kind == b.m_kind && (a.m_path == b.m_path || nfc(a.m_path) == nfc(b.m_path));
}

size_t qHash(const Place &place, size_t seed)
{
    return qHashMulti(seed, int(place.kind()), nfc(place.path()));
}

} // namespace folby
