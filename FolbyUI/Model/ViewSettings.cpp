/*
 * Reads and writes the file browser's view settings under fixed string keys, with a fallback for
 * each missing value. Each getter and its setter must use the same key, or a saved choice would
 * not be read back.
 */
#include "FolbyUI/Model/ViewSettings.h"

#include "FolbyCore/Logging.h"
#include "FolbyCore/Settings.h"

#include <algorithm>
#include <cmath>

namespace folby {

double ViewSettings::clampedCellSize(double size)
{
    // Zero counts as unset, which is how cellSize() passes on a missing key. NaN has to be caught
    // here because std::clamp would return it unchanged.
    if (!std::isfinite(size) || size == 0)
        return defaultCellSize;
    return std::clamp(size, minimumCellSize, maximumCellSize);
}

ViewMode ViewSettings::viewMode() const
{
    return viewModeFromRawValue(m_settings.stringValue(QStringLiteral("viewMode")));
}

double ViewSettings::cellSize() const
{
    return clampedCellSize(m_settings.doubleValue(QStringLiteral("cellSize"), 0));
}

bool ViewSettings::showInspector() const
{
    return m_settings.boolValue(QStringLiteral("showInspector"), true);
}

bool ViewSettings::groupByDate() const
{
    return m_settings.boolValue(QStringLiteral("groupByDate"), true);
}

QStringList ViewSettings::recentSearches() const
{
    return m_settings.stringList(QStringLiteral("recentSearches")).value_or(QStringList());
}

void ViewSettings::setViewMode(ViewMode mode)
{
    write(QStringLiteral("viewMode"), viewModeRawValue(mode));
}

// The size is stored as given; the limits are applied when cellSize() reads it.
void ViewSettings::setCellSize(double size) { write(QStringLiteral("cellSize"), size); }

void ViewSettings::setShowInspector(bool show) { write(QStringLiteral("showInspector"), show); }

void ViewSettings::setGroupByDate(bool group) { write(QStringLiteral("groupByDate"), group); }

void ViewSettings::setRecentSearches(const QStringList &searches)
{
    if (!m_settings.setStringList(QStringLiteral("recentSearches"), searches))
        qCWarning(lcUi) << "writing the settings failed:" << m_settings.filePath()
                        << "recentSearches";
}

// A failed write is only logged, so callers of the setters do not learn of it.
void ViewSettings::write(const QString &key, const QJsonValue &value)
{
    if (!m_settings.setValue(key, value))
        qCWarning(lcUi) << "writing the settings failed:" << m_settings.filePath() << key;
}

} // namespace folby
