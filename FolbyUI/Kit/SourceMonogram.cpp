/*
 * Chooses a source's symbol and tint and leaves the rest to IconTile.
 */
#include "FolbyUI/Kit/SourceMonogram.h"

#include "FolbyUI/Kit/Wording.h"
#include "FolbyUI/Theme/Theme.h"

namespace folby {

ThemeColor SourceMonogram::tintFor(const QString &kind, const QString &name)
{
    // The kind alone would give all web sites the same colour.
    return Theme::sourceColor(kind == u"web" ? name : kind);
}

SourceMonogram::SourceMonogram(
    const QString &kind, const QString &name, qreal size, QWidget *parent)
    : IconTile(sourceSymbol(kind), tintFor(kind, name), size, false, parent)
{ }

} // namespace folby
