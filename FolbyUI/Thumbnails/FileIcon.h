#pragma once

#include "FolbyCore/FileItem.h"

#include <QIcon>

namespace folby {

// The desktop's icon for a file's type (its MIME type by name, through the icon
// theme), or the symbol of its category where the theme has none. GUI thread only;
// reads no file content.
class FileIcon
{
public:
    FileIcon() = delete;

    static QIcon of(const FileItem &item);
};

} // namespace folby
