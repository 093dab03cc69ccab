#pragma once

#include "FolbyEngine/FileActions/CopyMark.h"
#include "FolbyEngine/FileActions/FolderFill.h"

#include <QString>

namespace folby::detail {

// Where an unsettled restore is putting an item back, as recorded on the item (see
// ActionItem::undoPath).
struct UndoPlace
{
    QString path;
    bool copied = false; // the complete copy lies at `path`
    CopyMark mark; // the complete copy, about to take `path`
    bool placeholder = false; // an empty placeholder Folby made may lie at `path`
    FolderFill fill; // a folder made at `path` and filled there

    static UndoPlace decoded(const QString &given);
};

// Removes what lies at `path` when it is an empty placeholder: an empty file or an
// empty folder (anything with content is left alone). True when it was removed.
bool dropPlaceholder(const QString &path);

} // namespace folby::detail
