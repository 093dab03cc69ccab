/*
 * Turns the choice into paths; picked keys that match no folder are skipped, and the list can be
 * empty.
 */
#include "FolbyUI/Onboarding/ScopeChoice.h"

namespace folby {

QStringList ScopeChoice::urls(const QString &home, const QList<StandardFolder> &folders) const
{
    if (mode == everything)
        return { home };
    QStringList list;
    for (const StandardFolder &f : folders) {
        if (picked.contains(f.key))
            list << f.path;
    }
    list << extra;
    return list;
}

} // namespace folby
