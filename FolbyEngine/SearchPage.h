#pragma once

#include "FolbyCore/FileItem.h"
#include "FolbyStore/FileTotals.h"

#include <QList>

namespace folby {

// The files a search lists, at most the limit asked for, and the total of every
// matching file: counted by the index only when the limit was reached, else the
// number and sizes of the files read.
struct SearchPage
{
    QList<FileItem> files;
    FileTotals total;

    friend bool operator==(const SearchPage &, const SearchPage &) = default;
};

} // namespace folby
