/*
 * Turns the look the user picked into stored text, and into the override that Theme applies to the
 * application. save() writes the raw value and then calls apply(); stored() reads it back without
 * applying anything. The overloads without an argument work on the shared Settings instance.
 */
#include "FolbyUI/Theme/AppearanceSetting.h"

#include "FolbyCore/Logging.h"
#include "FolbyCore/Settings.h"
#include "FolbyUI/Theme/Theme.h"

namespace folby {

QString AppearanceSetting::rawValue() const
{
    switch (m_value) {
    case light:
        return QStringLiteral("light");
    case dark:
        return QStringLiteral("dark");
    case system:
        break;
    }
    return QStringLiteral("system");
}

QString AppearanceSetting::title() const
{
    switch (m_value) {
    case light:
        return QStringLiteral("Light");
    case dark:
        return QStringLiteral("Dark");
    case system:
        break;
    }
    return QStringLiteral("System");
}

std::optional<AppearanceSetting> AppearanceSetting::fromRawValue(QStringView text)
{
    // Compares against rawValue() itself, so the accepted spellings can't drift from the written
    // ones; "Dark" with a capital gives none.
    for (const AppearanceSetting choice : allCases()) {
        if (text == choice.rawValue())
            return choice;
    }
    return std::nullopt;
}

const QList<AppearanceSetting> &AppearanceSetting::allCases()
{
    static const QList<AppearanceSetting> all { system, light, dark };
    return all;
}

AppearanceSetting AppearanceSetting::stored() { return stored(Settings::instance()); }

AppearanceSetting AppearanceSetting::stored(const Settings &settings)
{
    const QString text = settings.stringValue(key);
    if (text == u"light")
        return light;
    if (text == u"dark")
        return dark;
    return system;
}

void AppearanceSetting::save() const { save(Settings::instance()); }

void AppearanceSetting::save(Settings &settings) const
{
    // A failed write is only logged. The choice is still applied, so it holds for the running
    // application.
    if (!settings.setValue(key, rawValue()))
        qCWarning(lcUi) << "appearance: could not write the settings file" << settings.filePath();
    apply();
}

void AppearanceSetting::apply() const
{
    switch (m_value) {
    case light:
        Theme::setApplicationOverride(Appearance::light);
        break;
    case dark:
        Theme::setApplicationOverride(Appearance::dark);
        break;
    case system:
        Theme::setApplicationOverride(std::nullopt);
        break;
    }
}

AppearanceSetting AppearanceSetting::next() const
{
    // Counts on the values being 0, 1 and 2: dark gives (2 + 1) % 3 = 0, which is system.
    return AppearanceSetting(Value((int(m_value) + 1) % 3));
}

} // namespace folby
