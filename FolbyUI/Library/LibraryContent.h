#pragma once

#include <QString>

namespace folby {

class AppModel;

// What the results area shows below its header: a small spinner while an empty list
// loads, one of three empty states, or the files as a grid or a table.
struct LibraryContent
{
    enum Kind { loading, noMatches, stillLooking, nothingHere, grid, table };

    Kind kind = nothingHere;
    // For the empty states.
    QString symbol;
    QString title;
    QString message;

    static LibraryContent of(const AppModel &model);
    // Whether grid cells show their size prominently (sorted by size).
    static bool showsSizes(const AppModel &model);
    // Whether the "Understood as" row is shown (search results with a parsed query).
    static bool showsUnderstoodRow(const AppModel &model);
};

} // namespace folby
