#pragma once

#include "FolbyUI/Onboarding/StandardFolders.h"

#include <QSet>
#include <QStringList>

namespace folby {

// What the scope step hands to the first scan, from what the user chose:
// - Everything with broad access granted: the home folder alone;
// - Everything without it: the six standard folders, whatever is picked, no extras;
// - Pick folders: the picked standard folders in table order, then the extra folders
//   in the order they were added (repeats kept).
struct ScopeChoice
{
    enum Mode { everything = 0, pickFolders = 1 };

    Mode mode = pickFolders;
    bool hasFullDiskAccess = false;
    QSet<QString> picked; // keys of StandardFolder
    QStringList extra;

    QStringList urls(const QString &home, const QList<StandardFolder> &folders) const;
    // "Continue" (Everything without access), else "Start Scanning".
    QString buttonTitle() const;
};

} // namespace folby
