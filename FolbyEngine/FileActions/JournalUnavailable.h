#pragma once

#include "FolbyCore/Error.h"

namespace folby::detail {

// The journal could not record a step: the action stops before the file is touched.
class JournalUnavailable : public Error
{
public:
    JournalUnavailable();
};

} // namespace folby::detail
