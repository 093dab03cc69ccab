/*
 * Reads the stored rule order and falls back to the built-in one.
 */
#include "FolbyEngine/KeeperSettings.h"

#include "FolbyCore/Settings.h"

namespace folby {

QList<KeeperRule> KeeperSettings::order() { return order(Settings::instance()); }

QList<KeeperRule> KeeperSettings::order(const Settings &settings)
{
    const QStringList names = settings.stringList(key).value_or(QStringList());
    QList<KeeperRule> rules;
    for (const QString &name : names)
        if (const auto rule = KeeperRule::fromRawValue(name))
            rules.append(*rule);
    // Unknown names are dropped by now: four names with one unknown give three rules, hence the
    // default.
    if (rules.size() == KeeperRule::allCases().size())
        return rules;
    return KeeperRule::allCases();
}

} // namespace folby
