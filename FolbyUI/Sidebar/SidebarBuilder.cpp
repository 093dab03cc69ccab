/*
 * Turns the model's figures into the ordered sections that the sidebar shows. SidebarSnapshot::of
 * reads the needed values from the model in one go, and SidebarBuilder::build then works from the
 * snapshot alone. Each row starts from its item's own title and symbol, which build replaces for
 * saved searches and locations. Count and size figures below 1 are dropped, so an empty
 * destination shows no number instead of a zero.
 */
#include "FolbyUI/Sidebar/SidebarBuilder.h"

#include "FolbyCore/ByteFormat.h"
#include "FolbyCore/IndexRoot.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Rules/LocationSymbol.h"

using namespace Qt::StringLiterals;

namespace folby {

namespace {

SidebarRowSpec row(const SidebarItem &item, SidebarTrailing trailing = {})
{
    return { item, item.title(), item.symbol(), std::move(trailing), SidebarRowSpec::Menu::none,
        {} };
}

SidebarTrailing countOf(qint64 n)
{
    return n >= 1 ? SidebarTrailing::makeCount(n) : SidebarTrailing::makeNone();
}

SidebarTrailing bytesOf(qint64 bytes)
{
    return bytes >= 1 ? SidebarTrailing::makeBadge(ByteFormat::shortString(bytes))
                      : SidebarTrailing::makeNone();
}

} // namespace

// build never touches the model, so a new figure for a row has to be read here first.
SidebarSnapshot SidebarSnapshot::of(const AppModel &model)
{
    SidebarSnapshot s;
    s.categoryStats = model.categoryStats();
    s.screenshotCount = model.screenshotCount();
    s.largeCount = model.largeCount();
    s.sourceStats = model.sourceStats();
    s.sensitiveCount = model.sensitiveCount();
    s.reclaimableBytes = model.reclaimableBytes();
    s.exactGroups = model.exactGroups();
    s.renameSuggestionCount = model.renameSuggestionCount();
    s.savedSearches = model.savedSearches();
    s.roots = model.roots();
    return s;
}

QList<SidebarSectionSpec> SidebarBuilder::build(const SidebarSnapshot &s, const QLocale &locale)
{
    QList<SidebarSectionSpec> sections;

    SidebarSectionSpec library { u"Library"_s, {}, false };
    library.rows << row(SidebarItem::home) << row(SidebarItem::recents);
    for (const FileCategory c : FileCategory::shelves()) {
        // A category missing from the statistics looks the same as one with a count of 0: the row
        // stays, without a figure.
        const auto stat = s.categoryStats.constFind(c);
        library.rows << row(SidebarItem::forCategory(c),
            stat == s.categoryStats.cend() ? SidebarTrailing::makeNone() : countOf(stat->count));
    }
    sections << library;

    // One row stands for every source, so sources with 3 and 4 files give a figure of 7.
    qint64 downloads = 0;
    for (const SourceStat &source : s.sourceStats)
        downloads += source.count;
    SidebarSectionSpec smart { u"Smart"_s, {}, false };
    // The sensitive count is the one figure drawn as an attention mark, and its text is made here
    // with the given locale: 1234 reads "1,234" in US English.
    smart.rows << row(SidebarItem::screenshots, countOf(s.screenshotCount))
               << row(SidebarItem::largeFiles, countOf(s.largeCount))
               << row(SidebarItem::downloadedFrom, countOf(downloads))
               << row(SidebarItem::neverOpened)
               << row(SidebarItem::sensitive,
                      s.sensitiveCount >= 1
                          ? SidebarTrailing::makeAttention(locale.toString(s.sensitiveCount))
                          : SidebarTrailing::makeNone());
    sections << smart;

    // Look-alike groups are left out of the sum: an exact group with 2 MB to reclaim and a
    // look-alike group with 5 MB show as 2 MB.
    qint64 duplicateBytes = 0;
    for (const DuplicateGroup &group : s.exactGroups)
        if (!group.isLookAlike)
            duplicateBytes += group.reclaimable();
    SidebarSectionSpec tidy { u"Tidy"_s, {}, false };
    tidy.rows << row(SidebarItem::cleanup, bytesOf(s.reclaimableBytes))
              << row(SidebarItem::duplicates, bytesOf(duplicateBytes))
              << row(SidebarItem::autoName, countOf(s.renameSuggestionCount))
              << row(SidebarItem::history);
    sections << tidy;

    if (!s.savedSearches.isEmpty()) {
        SidebarSectionSpec shelves { u"Smart Shelves"_s, {}, false };
        for (const SavedSearch &search : s.savedSearches) {
            SidebarRowSpec r = row(SidebarItem::forSmartShelf(search.id));
            // The name the user's search carries replaces the item's own title, and the menu kind
            // makes the row offer the shelf actions.
            r.title = search.name;
            r.symbol = u"line.3.horizontal.decrease.circle"_s;
            r.menu = SidebarRowSpec::Menu::smartShelf;
            shelves.rows << r;
        }
        sections << shelves;
    }

    SidebarSectionSpec locations { u"Locations"_s, {}, true };
    for (const IndexRoot &root : s.roots) {
        // A root without an id falls back to location 0, so its row is still built.
        SidebarRowSpec r = row(SidebarItem::forLocation(root.id.value_or(0)));
        r.title = root.name();
        r.symbol = locationSymbol(root);
        r.menu = SidebarRowSpec::Menu::location;
        r.path = root.path;
        locations.rows << r;
    }
    sections << locations;
    return sections;
}

} // namespace folby
