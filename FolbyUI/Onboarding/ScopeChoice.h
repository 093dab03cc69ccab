#pragma once

#include "FolbyUI/Onboarding/StandardFolders.h"

#include <QSet>
#include <QStringList>

namespace folby {

// What the scope step hands to the first scan, from what the user chose:
// - Everything: the home folder alone (a program reads what its user may read);
// - Pick folders: the picked standard folders in table order, then the extra folders
//   in the order they were added (repeats kept).
struct ScopeChoice
{
    enum Mode { everything = 0, pickFolders = 1 };

    Mode mode = pickFolders;
    QSet<QString> picked; // keys of StandardFolder
    QStringList extra;

    QStringList urls(const QString &home, const QList<StandardFolder> &folders) const;
    QString buttonTitle() const { return QStringLiteral("Start Scanning"); }
};

} // namespace folby
