#pragma once

#include "FolbyCore/KeeperRule.h"

#include <QList>

namespace folby {

class Settings;

// The user's order of keeper rules, stored under "keeperOrder" as rule names.
class KeeperSettings
{
public:
    KeeperSettings() = delete;

    static inline const QString key = QStringLiteral("keeperOrder");

    // The stored order when it names exactly four rules (repeats kept), else
    // KeeperRule::allCases(). Reads the process's settings.
    static QList<KeeperRule> order();
    static QList<KeeperRule> order(const Settings &settings);
};

} // namespace folby
