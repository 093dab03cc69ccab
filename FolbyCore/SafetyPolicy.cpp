#include "FolbyCore/SafetyPolicy.h"

#include "FolbyCore/FileExtensions.h"
#include "FolbyCore/PathText.h"

using namespace Qt::StringLiterals;

namespace folby {

QString SafetyPolicy::Refusal::reason() const
{
    switch (m_value) {
    case systemLocation:
        return u"It's part of the system."_s;
    case insidePackage:
        return u"It's inside an app or package."_s;
    case protectedLibrary:
        return u"It belongs to the Photos, Mail or Music library."_s;
    case userLibrary:
        return u"It's in your Library folder."_s;
    case outsideScope:
        return u"It's outside the folders Folby can see."_s;
    case folbyData:
        return u"It's Folby's own data."_s;
    case trashFolder:
        return u"It's in the Trash."_s;
    }
    return QString();
}

const QStringList &SafetyPolicy::temporaryPrefixes()
{
    static const QStringList prefixes = { u"/tmp/"_s, u"/var/tmp/"_s, u"/dev/shm/"_s };
    return prefixes;
}

const QStringList &SafetyPolicy::removableMediaPrefixes()
{
    static const QStringList prefixes = { u"/run/media/"_s };
    return prefixes;
}

const QStringList &SafetyPolicy::systemPrefixes()
{
    static const QStringList prefixes = {
        u"/usr/"_s,
        u"/bin/"_s,
        u"/sbin/"_s,
        u"/lib/"_s,
        u"/lib32/"_s,
        u"/lib64/"_s,
        u"/libx32/"_s,
        u"/etc/"_s,
        u"/boot/"_s,
        u"/proc/"_s,
        u"/sys/"_s,
        u"/dev/"_s,
        u"/run/"_s,
        u"/var/"_s,
        u"/opt/"_s,
        u"/srv/"_s,
        u"/snap/"_s,
    };
    return prefixes;
}

const QSet<QString> &SafetyPolicy::packageExtensions()
{
    static const QSet<QString> set = { u"app"_s, u"bundle"_s, u"framework"_s, u"photoslibrary"_s,
        u"musiclibrary"_s, u"tvlibrary"_s, u"plugin"_s, u"kext"_s, u"xcarchive"_s, u"pkg"_s,
        u"rtfd"_s, u"fcpbundle"_s, u"logicx"_s, u"band"_s, u"imovielibrary"_s, u"aplibrary"_s,
        u"theater"_s, u"photolibrary"_s, u"migratedphotolibrary"_s };
    return set;
}

const QSet<QString> &SafetyPolicy::libraryExtensions()
{
    static const QSet<QString> set = { u"photoslibrary"_s, u"musiclibrary"_s, u"tvlibrary"_s,
        u"imovielibrary"_s, u"aplibrary"_s, u"migratedphotolibrary"_s, u"photolibrary"_s };
    return set;
}

const QStringList &SafetyPolicy::libraryAllowlist()
{
    static const QStringList list;
    return list;
}

const QStringList &SafetyPolicy::mailFolders()
{
    static const QStringList list = { u".thunderbird"_s, u".local/share/evolution/mail"_s };
    return list;
}

static bool startsWithAny(const QString &text, const QStringList &prefixes)
{
    for (const QString &prefix : prefixes) {
        if (text.startsWith(prefix))
            return true;
    }
    return false;
}

static QString nfc(const QString &text) { return text.normalized(QString::NormalizationForm_C); }

bool SafetyPolicy::isVolumeTrashName(const QString &component)
{
    // Compared without regard to case: on a file system that ignores it (FAT, exFAT)
    // ".TRASH-1000" is the very folder ".Trash-1000".
    if (component.compare(u".Trash"_s, Qt::CaseInsensitive) == 0)
        return true;
    static const QString prefix = u".Trash-"_s;
    if (!component.startsWith(prefix, Qt::CaseInsensitive) || component.size() == prefix.size())
        return false;
    for (qsizetype i = prefix.size(); i < component.size(); ++i) {
        const char16_t c = component.at(i).unicode();
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

std::optional<SafetyPolicy::Refusal> SafetyPolicy::check(const QString &path,
    const QStringList &roots, const QString &home, const QString &dataDir,
    const QStringList &trashFolders)
{
    const QString p = nfc(PathText::standardized(path));
    const QString h = nfc(home);
    const QString data = nfc(dataDir);

    if (p == u"/")
        return Refusal::systemLocation;

    // The prefixes end with "/": a system folder itself ("/etc") is judged as what
    // lies inside it. The temporary folders themselves stay open; the removable media
    // folder only below it.
    const QString folder = p + u'/';
    if (!startsWithAny(folder, temporaryPrefixes()) && !startsWithAny(p, removableMediaPrefixes())
        && startsWithAny(folder, systemPrefixes()))
        return Refusal::systemLocation;

    if (!data.isEmpty() && (p.startsWith(data + u'/') || p == data))
        return Refusal::folbyData;

    // Every folder on the way: a media library or a package decides.
    const QStringList components = p.split(u'/', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i + 1 < components.size(); ++i) {
        const QString ext = PathText::extension(components.at(i)).toLower();
        if (libraryExtensions().contains(ext))
            return Refusal::protectedLibrary;
        if (packageExtensions().contains(ext))
            return Refusal::insidePackage;
    }
    // A library as a whole is protected; an app or package as a whole is not.
    if (libraryExtensions().contains(PathText::extension(p).toLower()))
        return Refusal::protectedLibrary;

    // A trash holds what it records: a file put there, or taken out, by anything but
    // the trash itself leaves a record without its file or a file without its record.
    for (const QString &component : components) {
        if (isVolumeTrashName(component))
            return Refusal::trashFolder;
    }
    for (const QString &trashText : trashFolders + QStringList { h + u"/.local/share/Trash"_s }) {
        const QString trash = nfc(PathText::standardized(trashText));
        if (!trash.isEmpty() && trash != u"/" && (p == trash || p.startsWith(trash + u'/')))
            return Refusal::trashFolder;
    }

    // The hidden configuration folders of the home folder play the part of the
    // user's Library folder.
    const QString hidden = h + u"/."_s;
    if (p.startsWith(hidden)) {
        for (const QString &mail : mailFolders()) {
            if (p.startsWith(h + u'/' + mail))
                return Refusal::protectedLibrary;
        }
        bool allowed = false;
        for (const QString &entry : libraryAllowlist()) {
            if (p.startsWith(h + u'/' + entry)) {
                allowed = true;
                break;
            }
        }
        if (!allowed)
            return Refusal::userLibrary;
    }

    for (const QString &rootText : roots) {
        const QString root = nfc(rootText);
        const QString prefix = root.endsWith(u'/') ? root : root + u'/';
        // The root folder itself is in scope however the root is written.
        if (p.startsWith(prefix) || p == root || p + u'/' == prefix)
            return std::nullopt;
    }

    // Single-file applications kept in ~/Applications may be acted on without a root.
    if (p.startsWith(h + u"/Applications/"_s)
        && appExtensions().contains(PathText::extension(p).toLower()))
        return std::nullopt;

    return Refusal::outsideScope;
}

} // namespace folby
