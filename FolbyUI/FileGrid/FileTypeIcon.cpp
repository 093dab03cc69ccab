/*
 * Finds the symbol and tint for a file and keeps them in a cache, so the kind is looked up once
 * per key.
 */
#include "FolbyUI/FileGrid/FileTypeIcon.h"

#include "FolbyUI/Theme/Symbols.h"
#include "FolbyUI/Theme/Theme.h"

#include <QHash>

namespace folby {

const FileTypeIcon &fileTypeIcon(const FileItem &file)
{
    static QHash<QString, FileTypeIcon> cache;
    const bool app = file.category == FileCategory::apps;
    const QString key = app ? file.path : file.ext;
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    FileTypeIcon icon;
    const auto kind = FileKind::of(file.ext, false);
    // A kind without a symbol known to Symbols falls back on the category's symbol.
    icon.symbol
        = kind && Symbols::isKnown(kind->symbol()) ? kind->symbol() : file.category.symbol();
    icon.tint = Theme::categoryColor(file.category);
    return *cache.insert(key, icon);
}

} // namespace folby
