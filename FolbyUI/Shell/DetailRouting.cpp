/*
 * Maps a sidebar destination to a screen and to the toolbar's trailing items, as functions of
 * their arguments with no stored state. The two switches sort the kinds separately, so a new kind
 * has to be considered in both. showsToolbarTrailing builds on isFileListDestination and looks at
 * the text just for search.
 */
#include "FolbyUI/Shell/DetailRouting.h"

#include "FolbyUI/Model/AppModel.h"

namespace folby {

DetailScreen DetailRouting::screenFor(const SidebarItem &selection, const QString &searchText)
{
    switch (selection.kind()) {
    case SidebarItem::home:
        return DetailScreen::home;
    case SidebarItem::downloadedFrom:
        return DetailScreen::sources;
    case SidebarItem::cleanup:
        return DetailScreen::cleanup;
    case SidebarItem::cleanupKind:
        return DetailScreen::cleanupReview;
    case SidebarItem::duplicates:
        return DetailScreen::duplicates;
    case SidebarItem::history:
        return DetailScreen::history;
    case SidebarItem::sensitive:
        return DetailScreen::sensitive;
    case SidebarItem::autoName:
        return DetailScreen::autoName;
    case SidebarItem::search:
        return AppModel::trimmedSpaces(searchText).isEmpty() ? DetailScreen::searchHome
                                                             : DetailScreen::library;
    // There is no default, so a compiler that warns about unhandled enum values can point at a
    // kind without a case; at run time it would get the library.
    case SidebarItem::recents:
    case SidebarItem::screenshots:
    case SidebarItem::largeFiles:
    case SidebarItem::neverOpened:
    case SidebarItem::category:
    case SidebarItem::source:
    case SidebarItem::smartShelf:
    case SidebarItem::location:
        break;
    }
    return DetailScreen::library;
}

bool DetailRouting::isFileListDestination(const SidebarItem &selection)
{
    switch (selection.kind()) {
    case SidebarItem::category:
    case SidebarItem::source:
    case SidebarItem::smartShelf:
    case SidebarItem::location:
    case SidebarItem::recents:
    case SidebarItem::screenshots:
    case SidebarItem::largeFiles:
    case SidebarItem::neverOpened:
    case SidebarItem::search:
        return true;
    default:
        return false;
    }
}

bool DetailRouting::showsToolbarTrailing(const SidebarItem &selection, const QString &searchText)
{
    if (!isFileListDestination(selection))
        return false;
    // For a text of one space this returns true while screenFor still picks searchHome, so the two
    // emptiness tests are not interchangeable.
    return !(selection.kind() == SidebarItem::search && searchText.isEmpty());
}

} // namespace folby
