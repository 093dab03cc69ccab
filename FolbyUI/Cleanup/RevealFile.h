#pragma once

#include <QString>

namespace folby {

// Shows a file selected in the desktop's file manager (the FileManager1 D-Bus
// service), or opens its folder where no file manager offers that.
void revealFile(const QString &path);

} // namespace folby
