#include "FolbyUI/Shell/DetailScreens.h"

#include "FolbyUI/Cleanup/CleanupReviewView.h"
#include "FolbyUI/Cleanup/CleanupView.h"
#include "FolbyUI/Duplicates/DuplicatesView.h"
#include "FolbyUI/History/HistoryView.h"
#include "FolbyUI/Home/HomeView.h"
#include "FolbyUI/Home/SourcesView.h"
#include "FolbyUI/Library/LibraryView.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Model/DetailScreenWidget.h"
#include "FolbyUI/Review/AutoNameView.h"
#include "FolbyUI/Review/SensitiveView.h"
#include "FolbyUI/Search/SearchHome.h"

namespace folby {

DetailScreenWidget *DetailScreens::make(DetailScreen type, AppModel &model)
{
    switch (type) {
    // The home dashboard.
    case DetailScreen::home:
        return new HomeView(model);

    // Where downloads came from.
    case DetailScreen::sources:
        return new SourcesView(model);

    // Clean-up cards.
    case DetailScreen::cleanup:
        return new CleanupView(model);

    // One clean-up kind, file by file.
    case DetailScreen::cleanupReview:
        return new CleanupReviewView(model, model.selection().cleanupKindValue());

    // Groups of identical and look-alike files.
    case DetailScreen::duplicates:
        return new DuplicatesView(model);

    // Every file action, with put-back.
    case DetailScreen::history:
        return new HistoryView(model);

    // Files holding sensitive data.
    case DetailScreen::sensitive:
        return new SensitiveView(model);

    // Suggested names to accept or keep.
    case DetailScreen::autoName:
        return new AutoNameView(model);

    // Search with an empty field: suggestions and recent searches.
    case DetailScreen::searchHome:
        return new SearchHome(model);

    // The files of a destination or a search, as a grid or a table.
    case DetailScreen::library:
        return new LibraryView(model);
    }
    return nullptr;
}

} // namespace folby
