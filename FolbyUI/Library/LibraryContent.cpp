#include "FolbyUI/Library/LibraryContent.h"

#include "FolbyUI/Model/AppModel.h"

namespace folby {

LibraryContent LibraryContent::of(const AppModel &model)
{
    LibraryContent c;
    if (!model.files().isEmpty()) {
        c.kind = model.viewMode() == ViewMode::list ? table : grid;
        return c;
    }
    // A list read ahead of its load is as good as loading: the results shown for the
    // first letter of a search start on the spinner, not on "No matches" for the moment
    // before the load begins.
    if (model.isLoadingFiles() || model.isListReadAhead()) {
        c.kind = loading;
    } else if (model.selection().kind() == SidebarItem::search) {
        c = { noMatches, QStringLiteral("magnifyingglass"), QStringLiteral("No matches"),
            QStringLiteral("Try fewer words, or remove a chip above. Folby also looks inside "
                           "screenshots and documents.") };
    } else if (model.isIndexing()) {
        c = { stillLooking, QStringLiteral("sparkle.magnifyingglass"),
            QStringLiteral("Still looking\u2026"),
            QStringLiteral("Folby is scanning your folders. Files appear here as they're found.") };
    } else {
        c = { nothingHere, model.selection().symbol(), QStringLiteral("Nothing here"),
            QStringLiteral("When files like this show up in your folders, you'll see them here.") };
    }
    return c;
}

bool LibraryContent::showsSizes(const AppModel &model)
{
    const ResultSort sort = model.effectiveSort();
    return sort == ResultSort::largest || sort == ResultSort::smallest;
}

bool LibraryContent::showsUnderstoodRow(const AppModel &model)
{
    return model.selection().kind() == SidebarItem::search && !model.searchSpec().isEmpty();
}

} // namespace folby
