#pragma once

#include "FolbyUI/Kit/IconTile.h"

namespace folby {

// The quiet icon tile of a download source: its symbol, tinted by the source kind, or
// for a web download by the site's display name.
class SourceMonogram : public IconTile
{
    Q_OBJECT
public:
    SourceMonogram(const QString &kind, const QString &name, qreal size, QWidget *parent = nullptr);

    static ThemeColor tintFor(const QString &kind, const QString &name);
};

} // namespace folby
