#include "FolbyUI/Onboarding/ScopeChoice.h"

namespace folby {

QStringList ScopeChoice::urls(const QString &home, const QList<StandardFolder> &folders) const
{
    QStringList list;
    if (mode == everything) {
        if (hasFullDiskAccess)
            return { home };
        for (const StandardFolder &f : folders)
            list << f.path;
        return list;
    }
    for (const StandardFolder &f : folders) {
        if (picked.contains(f.key))
            list << f.path;
    }
    list << extra;
    return list;
}

QString ScopeChoice::buttonTitle() const
{
    return mode == everything && !hasFullDiskAccess ? QStringLiteral("Continue")
                                                    : QStringLiteral("Start Scanning");
}

} // namespace folby
