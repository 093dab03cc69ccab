#pragma once

#include "FolbyCore/ResultSort.h"

#include <QLocale>
#include <QString>

namespace folby {

class AppModel;

// What the results header says, worked out from the model: the title, the symbol of
// its icon tile, the counts line and the sort order its menu shows as chosen.
class LibraryHeaderRules
{
public:
    LibraryHeaderRules() = delete;

    static QString title(const AppModel &model);
    // The selection's symbol; for a location, the one the sidebar shows for it.
    static QString iconSymbol(const AppModel &model);
    // "<n items> · <size>", "… · showing the first <n>" when the list is cut short,
    // or "<k> of <n> selected · <size>" while files are selected.
    static QString subtitle(const AppModel &model, const QLocale &locale = QLocale());
    static ResultSort currentSort(const AppModel &model);
};

} // namespace folby
