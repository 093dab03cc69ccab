/*
 * Builds the main window's destinations and gives each its title, symbol name, tint, debug text,
 * equality and hash. An item is a kind plus at most one payload, filled in by the factories: a
 * category, a clean-up kind, a source's kind and name, or an id. Title, symbol and tint switch on
 * the kind, and for categories and clean-up kinds pass the payload to the lookup functions at the
 * top. Equality and hashing read only the payload that belongs to the kind, so their two switches
 * must change together.
 */
#include "FolbyUI/Model/SidebarItem.h"

#include <QHashFunctions>

namespace folby {

namespace {

// The accent, warning and category colours of the visual theme.
const DynamicColor &accent()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and no global has to be constructed at load time.
    static const DynamicColor c = DynamicColor::fromHex("#0E9F86", "#3FD6B4");
    return c;
}

const DynamicColor &warning()
{
    static const DynamicColor c = DynamicColor::fromHex("#D97706", "#F5B041");
    return c;
}

// The break for other leaves the switch and reaches the grey pair after it, which is also the
// result for a value with no case here, so every input gets a colour.
DynamicColor categoryColor(FileCategory category)
{
    switch (category.value()) {
    case FileCategory::images:
        return DynamicColor::fromHex("#7C5CFA", "#9D85FF");
    case FileCategory::videos:
        return DynamicColor::fromHex("#E5487F", "#FF7AA6");
    case FileCategory::music:
        return DynamicColor::fromHex("#F09B12", "#FFB940");
    case FileCategory::documents:
        return DynamicColor::fromHex("#2F7CF6", "#67A3FF");
    case FileCategory::archives:
        return DynamicColor::fromHex("#EE6B2E", "#FF925E");
    case FileCategory::apps:
        return DynamicColor::fromHex("#0FA3C2", "#4FD0EA");
    case FileCategory::other:
        break;
    }
    return DynamicColor::fromHex("#8C9A96", "#6F7C78");
}

// Duplicates, old screenshots, forgotten downloads and large files get the same pairs as the
// matching destinations in tint(). They are separate literals, so a colour changed in one place
// has to be changed in the other to keep them alike.
DynamicColor cleanupColor(CleanupKind kind)
{
    switch (kind.value()) {
    case CleanupKind::duplicates:
        return DynamicColor::fromHex("#7C5CFA", "#9D85FF");
    case CleanupKind::oldInstallers:
        return DynamicColor::fromHex("#EE6B2E", "#FF925E");
    case CleanupKind::forgottenDownloads:
        return DynamicColor::fromHex("#2F7CF6", "#67A3FF");
    case CleanupKind::oldScreenshots:
        return DynamicColor::fromHex("#E5487F", "#FF7AA6");
    case CleanupKind::bigOldVideos:
        return DynamicColor::fromHex("#D9443A", "#FF6B60");
    case CleanupKind::unusedApps:
        return DynamicColor::fromHex("#0FA3C2", "#4FD0EA");
    case CleanupKind::largeFiles:
        break;
    }
    return DynamicColor::fromHex("#F09B12", "#FFB940");
}

QString categoryTitle(FileCategory c)
{
    switch (c.value()) {
    case FileCategory::images:
        return QStringLiteral("Images");
    case FileCategory::videos:
        return QStringLiteral("Videos");
    case FileCategory::music:
        return QStringLiteral("Music");
    case FileCategory::documents:
        return QStringLiteral("Documents");
    case FileCategory::archives:
        return QStringLiteral("Archives");
    case FileCategory::apps:
        return QStringLiteral("Apps");
    case FileCategory::other:
        break;
    }
    return QStringLiteral("Other");
}

QString categorySymbol(FileCategory c)
{
    switch (c.value()) {
    case FileCategory::images:
        return QStringLiteral("photo");
    case FileCategory::videos:
        return QStringLiteral("play.rectangle");
    case FileCategory::music:
        return QStringLiteral("music.note");
    case FileCategory::documents:
        return QStringLiteral("doc.text");
    case FileCategory::archives:
        return QStringLiteral("archivebox");
    case FileCategory::apps:
        return QStringLiteral("square.grid.2x2");
    case FileCategory::other:
        break;
    }
    return QStringLiteral("doc");
}

QString cleanupTitle(CleanupKind k)
{
    switch (k.value()) {
    case CleanupKind::duplicates:
        return QStringLiteral("Duplicates");
    case CleanupKind::oldInstallers:
        return QStringLiteral("Old installers");
    case CleanupKind::forgottenDownloads:
        return QStringLiteral("Forgotten downloads");
    case CleanupKind::oldScreenshots:
        return QStringLiteral("Old screenshots");
    case CleanupKind::bigOldVideos:
        return QStringLiteral("Big old videos");
    case CleanupKind::unusedApps:
        return QStringLiteral("Unused apps");
    case CleanupKind::largeFiles:
        break;
    }
    return QStringLiteral("Large files");
}

// As with the colours, the names for duplicates, old screenshots, forgotten downloads and large
// files repeat the ones symbol() gives the matching destinations.
QString cleanupSymbol(CleanupKind k)
{
    switch (k.value()) {
    case CleanupKind::duplicates:
        return QStringLiteral("square.on.square");
    case CleanupKind::oldInstallers:
        return QStringLiteral("shippingbox");
    case CleanupKind::forgottenDownloads:
        return QStringLiteral("arrow.down.circle");
    case CleanupKind::oldScreenshots:
        return QStringLiteral("camera.viewfinder");
    case CleanupKind::bigOldVideos:
        return QStringLiteral("film.stack");
    case CleanupKind::unusedApps:
        return QStringLiteral("app.badge.checkmark");
    case CleanupKind::largeFiles:
        break;
    }
    return QStringLiteral("scalemass");
}

} // namespace

SidebarItem SidebarItem::forCategory(FileCategory category)
{
    // The qualified name is needed: the parameter hides the enumerator, so a bare category would
    // mean the FileCategory argument.
    SidebarItem item(SidebarItem::category);
    item.m_category = category;
    return item;
}

// Both strings are part of the identity: the same name under two kinds makes two different
// destinations, though title() shows only the name.
SidebarItem SidebarItem::forSource(const QString &kind, const QString &name)
{
    SidebarItem item(SidebarItem::source);
    item.m_sourceKind = kind;
    item.m_sourceName = name;
    return item;
}

SidebarItem SidebarItem::forCleanupKind(CleanupKind kind)
{
    SidebarItem item(SidebarItem::cleanupKind);
    item.m_cleanupKind = kind;
    return item;
}

// Shelves and locations share m_id, so an id means nothing without the kind: shelf 3 and location
// 3 are unequal because operator== compares the kind first.
SidebarItem SidebarItem::forSmartShelf(qint64 savedSearchID)
{
    SidebarItem item(SidebarItem::smartShelf);
    item.m_id = savedSearchID;
    return item;
}

SidebarItem SidebarItem::forLocation(qint64 rootID)
{
    SidebarItem item(SidebarItem::location);
    item.m_id = rootID;
    return item;
}

// Smart shelves and locations get a generic word, since the item holds their id and no name. A
// source item made with the plain constructor has an empty m_sourceName and so an empty title.
QString SidebarItem::title() const
{
    // There is no default label, so a compiler that checks enum switches can point out a Kind that
    // was added but not handled. The search case leaves by break and takes the value after the
    // switch.
    switch (m_kind) {
    case home:
        return QStringLiteral("Home");
    case recents:
        return QStringLiteral("Recents");
    case category:
        return categoryTitle(m_category);
    case screenshots:
        return QStringLiteral("Screenshots");
    case largeFiles:
        return QStringLiteral("Large Files");
    case neverOpened:
        return QStringLiteral("Never Opened");
    case downloadedFrom:
        return QStringLiteral("Downloaded From");
    case source:
        return m_sourceName;
    case sensitive:
        return QStringLiteral("Sensitive");
    case autoName:
        return QStringLiteral("Auto-name");
    case cleanup:
        return QStringLiteral("Clean Up");
    case cleanupKind:
        return cleanupTitle(m_cleanupKind);
    case duplicates:
        return QStringLiteral("Duplicates");
    case history:
        return QStringLiteral("History");
    case smartShelf:
        return QStringLiteral("Smart Shelf");
    case location:
        return QStringLiteral("Location");
    case search:
        break;
    }
    return QStringLiteral("Search");
}

QString SidebarItem::symbol() const
{
    switch (m_kind) {
    case home:
        return QStringLiteral("house");
    case recents:
        return QStringLiteral("clock");
    case category:
        return categorySymbol(m_category);
    case screenshots:
        return QStringLiteral("camera.viewfinder");
    case largeFiles:
        return QStringLiteral("scalemass");
    case neverOpened:
        return QStringLiteral("eye.slash");
    // A single source looks like the downloadedFrom destination: the two share the symbol here and
    // the colour in tint(), and only the title tells them apart.
    case downloadedFrom:
    case source:
        return QStringLiteral("arrow.down.circle");
    case sensitive:
        return QStringLiteral("lock.shield");
    case autoName:
        return QStringLiteral("character.cursor.ibeam");
    case cleanup:
        return QStringLiteral("sparkles");
    case cleanupKind:
        return cleanupSymbol(m_cleanupKind);
    case duplicates:
        return QStringLiteral("square.on.square");
    case history:
        return QStringLiteral("clock.arrow.circlepath");
    case smartShelf:
        return QStringLiteral("line.3.horizontal.decrease.circle");
    case location:
        return QStringLiteral("folder");
    case search:
        break;
    }
    return QStringLiteral("magnifyingglass");
}

DynamicColor SidebarItem::tint() const
{
    switch (m_kind) {
    case home:
    case cleanup:
    case search:
        return accent();
    case recents:
    case smartShelf:
        return DynamicColor::fromHex("#6366F1", "#8B8FF8");
    case category:
        return categoryColor(m_category);
    case screenshots:
        return DynamicColor::fromHex("#E5487F", "#FF7AA6");
    case largeFiles:
        return DynamicColor::fromHex("#F09B12", "#FFB940");
    case neverOpened:
        return DynamicColor::fromHex("#8B5CF6", "#A78BFA");
    case downloadedFrom:
    case source:
        return DynamicColor::fromHex("#2F7CF6", "#67A3FF");
    case sensitive:
        return warning();
    case autoName:
        return DynamicColor::fromHex("#0FA3C2", "#4FD0EA");
    case cleanupKind:
        return cleanupColor(m_cleanupKind);
    case duplicates:
        return DynamicColor::fromHex("#7C5CFA", "#9D85FF");
    case history:
        return DynamicColor::fromHex("#64748B", "#94A3B8");
    case location:
        break;
    }
    return DynamicColor::fromHex("#3B82F6", "#7FB0EA");
}

// The text is the kind's name, followed by the payload in brackets where there is one:
// forLocation(7) gives "location(7)", and a source gives its kind and name separated by a comma.
QString SidebarItem::debugName() const
{
    // Indexed by the numeric value of Kind, so the order must match the enum exactly: location is
    // 15 and names[15] is "location". A kind added to the enum needs its name at the same
    // position, or the lookup below returns the wrong text or reads past the end.
    static const char *const names[] = { "home", "recents", "category", "screenshots", "largeFiles",
        "neverOpened", "downloadedFrom", "source", "sensitive", "autoName", "cleanup",
        "cleanupKind", "duplicates", "history", "smartShelf", "location", "search" };
    QString name = QLatin1StringView(names[m_kind]);
    switch (m_kind) {
    case category:
        return name + u'(' + m_category.rawValue() + u')';
    case cleanupKind:
        return name + u'(' + m_cleanupKind.rawValue() + u')';
    case source:
        return name + u'(' + m_sourceKind + QStringLiteral(", ") + m_sourceName + u')';
    case smartShelf:
    case location:
        return name + u'(' + QString::number(m_id) + u')';
    default:
        return name;
    }
}

bool operator==(const SidebarItem &a, const SidebarItem &b)
{
    if (a.m_kind != b.m_kind)
        return false;
    // Only the payload of this kind is compared. The default covers kinds that carry no value,
    // where equal kinds are enough; a new kind with a value needs its own case, or all its items
    // would compare equal.
    switch (a.m_kind) {
    case SidebarItem::category:
        return a.m_category == b.m_category;
    case SidebarItem::cleanupKind:
        return a.m_cleanupKind == b.m_cleanupKind;
    case SidebarItem::source:
        return a.m_sourceKind == b.m_sourceKind && a.m_sourceName == b.m_sourceName;
    case SidebarItem::smartShelf:
    case SidebarItem::location:
        return a.m_id == b.m_id;
    default:
        return true;
    }
}

// Equal items must give equal hashes, so each case mixes in the same fields that operator==
// compares. It reads them through the public accessors because, unlike operator==, it is not a
// friend of the class.
size_t qHash(const SidebarItem &item, size_t seed)
{
    // Mixing in the kind first separates items whose payloads coincide, such as shelf 3 and
    // location 3, which reach the same case below.
    seed = qHashMulti(seed, int(item.kind()));
    switch (item.kind()) {
    case SidebarItem::category:
        return qHashMulti(seed, item.categoryValue().rawValue());
    case SidebarItem::cleanupKind:
        return qHashMulti(seed, item.cleanupKindValue().rawValue());
    case SidebarItem::source:
        return qHashMulti(seed, item.sourceKind(), item.sourceName());
    case SidebarItem::smartShelf:
    case SidebarItem::location:
        return qHashMulti(seed, item.id());
    default:
        return seed;
    }
}

} // namespace folby
