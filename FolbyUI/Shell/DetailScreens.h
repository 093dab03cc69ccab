#pragma once

#include "FolbyUI/Shell/DetailRouting.h"

namespace folby {

class AppModel;
class DetailScreenWidget;

// The screens the detail view shows, one per screen type. A type whose screen is not
// built yet gives nullptr, and the detail view stands a PendingScreen in for it.
namespace DetailScreens {
DetailScreenWidget *make(DetailScreen type, AppModel &model);
}

} // namespace folby
