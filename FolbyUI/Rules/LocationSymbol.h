#pragma once

#include <QString>

namespace folby {

struct IndexRoot;

// The symbol of a location row, by the folder's last path component; a folder on a
// removable or mounted drive (under /media, /run/media or /mnt) that has no name of
// its own shows a drive.
QString locationSymbol(const IndexRoot &root);

} // namespace folby
