#pragma once

#include "FolbyUI/Model/AppModel.h"
#include "tests/support/ScratchEngine.h"

#include <memory>

namespace folby::test {

// The app model on a real engine over a scratch library (see ScratchEngine).
struct ScratchModel
{
    ScratchEngine scratch;
    std::unique_ptr<AppModel> model;

    ScratchModel()
        : model(std::make_unique<AppModel>(scratch.engine(), scratch.settings()))
    { }
};

} // namespace folby::test
