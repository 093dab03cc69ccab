#include "FolbyCore/Place.h"

#include "FolbyCore/JsonReader.h"
#include "FolbyCore/PathText.h"

#include <QDir>
#include <QFile>
#include <QHashFunctions>
#include <QStandardPaths>

namespace folby {

namespace {

struct PlaceRow
{
    Place::Kind kind;
    const char16_t *name;
    const char16_t *label;
    const char16_t *homeFolder; // below the home folder, with both slashes
    const char *xdgKey; // its line in user-dirs.dirs, if the desktop names it
    QStandardPaths::StandardLocation location;
};

constexpr PlaceRow placeRows[] = {
    { Place::Kind::desktop, u"desktop", u"On Desktop", u"/Desktop/", "XDG_DESKTOP_DIR",
        QStandardPaths::DesktopLocation },
    { Place::Kind::downloads, u"downloads", u"In Downloads", u"/Downloads/", "XDG_DOWNLOAD_DIR",
        QStandardPaths::DownloadLocation },
    { Place::Kind::documents, u"documents", u"In Documents", u"/Documents/", "XDG_DOCUMENTS_DIR",
        QStandardPaths::DocumentsLocation },
    { Place::Kind::pictures, u"pictures", u"In Pictures", u"/Pictures/", "XDG_PICTURES_DIR",
        QStandardPaths::PicturesLocation },
    { Place::Kind::movies, u"movies", u"In Movies", u"/Movies/", "XDG_VIDEOS_DIR",
        QStandardPaths::MoviesLocation },
    { Place::Kind::music, u"music", u"In Music", u"/Music/", "XDG_MUSIC_DIR",
        QStandardPaths::MusicLocation },
    { Place::Kind::icloud, u"icloud", u"In the cloud",
        u"/Library/Mobile Documents/com~apple~CloudDocs/", nullptr, QStandardPaths::HomeLocation },
    { Place::Kind::external, u"external", u"On external drives", nullptr, nullptr,
        QStandardPaths::HomeLocation },
    { Place::Kind::folder, u"folder", nullptr, nullptr, nullptr, QStandardPaths::HomeLocation },
};

// The folder of a place below `home` as the desktop's user directories name it
// (user-dirs.dirs, resolved by QStandardPaths), else its fixed name. A user directory
// is taken relative to the real home folder, so a scratch home finds it in the same
// place; one outside the home folder is taken as it is; one that is the home folder
// itself means "not set".
QString homeFolderPrefix(const PlaceRow &row, const QString &home)
{
    const QString fixed = home + QString::fromUtf16(row.homeFolder);
    if (!row.xdgKey)
        return fixed;
    // QStandardPaths answers a default name for a key the file leaves out: only a key
    // the file sets counts.
    QFile file(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/user-dirs.dirs"));
    if (!file.open(QIODevice::ReadOnly))
        return fixed;
    const QByteArray key = QByteArray(row.xdgKey) + '=';
    bool named = false;
    while (!file.atEnd() && !named)
        named = file.readLine().trimmed().startsWith(key);
    if (!named)
        return fixed;
    const QString realHome = QDir::cleanPath(QDir::homePath());
    const QString folder = QDir::cleanPath(QStandardPaths::writableLocation(row.location));
    if (folder.isEmpty() || folder == realHome)
        return fixed;
    if (folder.startsWith(realHome + u'/'))
        return home + folder.mid(realHome.size()) + u'/';
    return folder + u'/';
}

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

QString nfc(const QString &text) { return text.normalized(QString::NormalizationForm_C); }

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
        return { QStringLiteral("/media/"), QStringLiteral("/run/media/"),
            QStringLiteral("/mnt/") };
    case Kind::folder:
        return { m_path.endsWith(u'/') ? m_path : m_path + u'/' };
    default:
        return { homeFolderPrefix(placeRows[int(m_kind)], home) };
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
