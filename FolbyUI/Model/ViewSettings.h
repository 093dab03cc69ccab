#pragma once

#include "FolbyUI/Model/ViewMode.h"

#include <QJsonValue>
#include <QStringList>

namespace folby {

class Settings;

// The view settings the model keeps in the settings store: "viewMode", "cellSize",
// "showInspector", "groupByDate" and "recentSearches". Reading falls back to the
// defaults for a missing or unreadable value; writing always writes.
class ViewSettings
{
public:
    explicit ViewSettings(Settings &settings)
        : m_settings(settings)
    { }

    static constexpr double defaultCellSize = 168;
    static constexpr double minimumCellSize = 64;
    static constexpr double maximumCellSize = 512;
    // 0 (or not a number) is the default; anything else is kept within the range.
    static double clampedCellSize(double size);

    ViewMode viewMode() const;
    double cellSize() const;
    bool showInspector() const;
    bool groupByDate() const;
    QStringList recentSearches() const;

    void setViewMode(ViewMode mode);
    void setCellSize(double size);
    void setShowInspector(bool show);
    void setGroupByDate(bool group);
    void setRecentSearches(const QStringList &searches);

private:
    void write(const QString &key, const QJsonValue &value);

    Settings &m_settings;
};

} // namespace folby
