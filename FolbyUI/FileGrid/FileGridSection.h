#pragma once

#include "FolbyUI/Model/ModelTypes.h"

#include <QString>

#include <optional>

namespace folby {

// One section of the file grid: a header title (none: no header) and its files in
// display order.
struct FileGridSection
{
    std::optional<QString> title;
    FileList files;

    friend bool operator==(const FileGridSection &, const FileGridSection &) = default;
};

} // namespace folby
