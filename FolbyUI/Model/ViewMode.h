#pragma once

#include <QString>
#include <QStringView>

namespace folby {

// How the file browser shows the current list. The raw value is what the settings
// store holds under "viewMode".
enum class ViewMode : quint8 { grid, list };

inline QString viewModeRawValue(ViewMode mode)
{
    return mode == ViewMode::list ? QStringLiteral("list") : QStringLiteral("grid");
}

// "list" reads as the list; anything else, another case included, as the grid.
inline ViewMode viewModeFromRawValue(QStringView raw)
{
    return raw == u"list" ? ViewMode::list : ViewMode::grid;
}

// Which columns of the main window's split view are shown: search mode hides the sidebar.
enum class ColumnVisibility : quint8 { all, detailOnly };

} // namespace folby
