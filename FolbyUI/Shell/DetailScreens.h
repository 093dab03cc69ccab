#pragma once

#include "FolbyUI/Shell/DetailRouting.h"

namespace folby {

class AppModel;
class DetailScreenWidget;

// The screens the detail view shows, one per screen type.
namespace DetailScreens {
DetailScreenWidget *make(DetailScreen type, AppModel &model);
}

} // namespace folby
