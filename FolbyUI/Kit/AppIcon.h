#pragma once

#include <QIcon>

namespace folby {

// Folby's icon for its windows: the icon theme's "app.folby.Folby" where the desktop
// has it installed, else Folby's mark drawn at the sizes window managers ask for.
class AppIcon
{
public:
    AppIcon() = delete;

    static QString themeName();
    static QIcon icon();
    // The mark drawn at the usual icon sizes, whatever the theme holds.
    static QIcon bundled();
};

} // namespace folby
