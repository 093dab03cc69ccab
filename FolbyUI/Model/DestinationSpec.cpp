/*
 * Turns a sidebar item into the query that lists its files, or into none. Each case fills a blank
 * spec or copies a saved or current search whole; the caller's sort is laid over the result last.
 */
#include "FolbyUI/Model/DestinationSpec.h"

namespace folby {

std::optional<QuerySpec> DestinationSpec::of(const SidebarItem &item,
    const QList<SavedSearch> &savedSearches, const QList<IndexRoot> &roots,
    const QuerySpec &searchSpec, std::optional<ResultSort> sortOverride)
{
    std::optional<QuerySpec> result;
    QuerySpec spec;
    switch (item.kind()) {
    case SidebarItem::category:
        spec.categories = { item.categoryValue() };
        result = spec;
        break;
    case SidebarItem::source:
        // Web sources are told apart by name, as a domain; any other source by its kind alone.
        spec.sources = { item.sourceKind() == u"web" ? SourceFilter::domain(item.sourceName())
                                                     : SourceFilter::brand(item.sourceKind()) };
        result = spec;
        break;
    case SidebarItem::smartShelf:
        // An id no longer in the list leaves the result empty, not a blank query.
        for (const SavedSearch &saved : savedSearches) {
            if (saved.id == item.id()) {
                result = saved.spec;
                break;
            }
        }
        break;
    case SidebarItem::location:
        for (const IndexRoot &root : roots) {
            if (root.id == item.id()) {
                spec.places = { Place::folderAt(root.path) };
                result = spec;
                break;
            }
        }
        break;
    case SidebarItem::recents:
        spec.sort = ResultSort::newest;
        result = spec;
        break;
    case SidebarItem::screenshots:
        spec.kinds = { FileKind::screenshot, FileKind::screenRecording };
        result = spec;
        break;
    case SidebarItem::largeFiles:
        // A decimal hundred million, below 100 × 1024 × 1024 = 104,857,600.
        spec.minSize = 100'000'000;
        spec.sort = ResultSort::largest;
        result = spec;
        break;
    case SidebarItem::neverOpened:
        spec.neverOpened = true;
        spec.sources = { SourceFilter::anyDownload() };
        result = spec;
        break;
    case SidebarItem::search:
        result = searchSpec;
        break;
    // Named one by one without a default, so that compiler warnings can point out a kind added
    // later.
    case SidebarItem::home:
    case SidebarItem::downloadedFrom:
    case SidebarItem::sensitive:
    case SidebarItem::autoName:
    case SidebarItem::cleanup:
    case SidebarItem::cleanupKind:
    case SidebarItem::duplicates:
    case SidebarItem::history:
        break;
    }
    // Replaces even a saved search's own sort; without an override, largeFiles keeps largest.
    if (result && sortOverride)
        result->sort = sortOverride;
    return result;
}

} // namespace folby
