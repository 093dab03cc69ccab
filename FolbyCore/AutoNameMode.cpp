/*
 * Turns the auto-name mode into its stored text, title and explanation, and reads it back from the
 * settings. The stored strings are written only in rawValue(); fromRawValue() compares its input
 * with the raw value of each mode in allCases() instead of keeping a second table.
 */
#include "FolbyCore/AutoNameMode.h"

#include "FolbyCore/Settings.h"

using namespace Qt::StringLiterals;

namespace folby {

QString AutoNameMode::rawValue() const
{
    switch (m_value) {
    case Off:
        return u"off"_s;
    case Suggest:
        return u"suggest"_s;
    case Auto:
        return u"auto"_s;
    }
    return {};
}

QString AutoNameMode::title() const
{
    switch (m_value) {
    case Off:
        return u"Off"_s;
    case Suggest:
        return u"Suggest"_s;
    case Auto:
        return u"Automatic"_s;
    }
    return {};
}

QString AutoNameMode::explanation() const
{
    switch (m_value) {
    case Off:
        return u"Folby leaves file names alone."_s;
    case Suggest:
        return u"Folby suggests a name; you approve it in Auto-name."_s;
    case Auto:
        return u"New screenshots and downloads are renamed as they arrive. "
               u"Undo any rename from History."_s;
    }
    return {};
}

std::optional<AutoNameMode> AutoNameMode::fromRawValue(QStringView raw)
{
    for (AutoNameMode mode : allCases()) {
        if (raw == mode.rawValue())
            return mode;
    }
    return std::nullopt;
}

// A mode left out of this list could not be read back, because fromRawValue() tries only these.
QList<AutoNameMode> AutoNameMode::allCases() { return { Off, Suggest, Auto }; }

QString AutoNameMode::settingsKey() { return u"autoNameMode"_s; }

AutoNameMode AutoNameMode::current() { return current(Settings::instance()); }

AutoNameMode AutoNameMode::current(const Settings &settings)
{
    const std::optional<QString> stored = settings.optionalString(settingsKey());
    if (!stored)
        return Suggest;
    // A stored string such as "Auto" also ends in Suggest, since its capital letter matches no raw
    // value.
    return fromRawValue(*stored).value_or(Suggest);
}

} // namespace folby
