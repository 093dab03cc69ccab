#pragma once

#include "FolbyCore/FileItem.h"
#include "FolbyUI/Theme/ThemeColor.h"

#include <QString>

namespace folby {

// The picture a cell shows until its thumbnail arrives: the symbol of the file's kind
// (else of its category) in the category's tint.
struct FileTypeIcon
{
    QString symbol;
    ThemeColor tint;
};

// From a process-wide cache keyed by the path for applications, else the extension;
// filled on demand, never evicted, GUI thread only.
const FileTypeIcon &fileTypeIcon(const FileItem &file);

} // namespace folby
