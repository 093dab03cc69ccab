#pragma once

#include <QStringList>

namespace folby {

// "Show in Files": asks the desktop's file manager to open the folders holding the
// given paths with the items selected (org.freedesktop.FileManager1.ShowItems on the
// session bus); where no file manager answers, opens the folder of the first path.
class ShowInFiles
{
public:
    ShowInFiles() = delete;

    static void reveal(const QStringList &paths);
    // How many times reveal ran, and the paths of the last call (tests and self-test).
    static int revealCount();
    static QStringList lastPaths();
};

} // namespace folby
