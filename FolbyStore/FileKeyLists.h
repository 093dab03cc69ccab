#pragma once

#include "FolbyStore/FileKey.h"

#include <QList>

namespace folby {

// The storage of long lists of keys, kept for the next list. A list of 100,000 keys is
// 3 MiB: fresh, it comes from the system page by page, a fault every 4 KiB, which costs
// more than finding and ordering the keys. A list is read at every keystroke and the one
// it replaces dropped soon after, so the storage of the last few dropped is handed out
// again. Thread-safe: lists are made on workers and dropped on the GUI thread.
namespace FileKeyLists {

// Lists shorter than this are not kept: their storage comes from the heap's own.
inline constexpr qsizetype longList = 32'768;
// The most lists kept.
inline constexpr int kept = 2;

// An empty list with room for `capacity` keys: a kept one when one is large enough.
QList<FileKey> take(qsizetype capacity);
// Keeps the storage of a long list no one else shares (emptied), else lets it go.
void giveBack(QList<FileKey> &&list);
// The lists kept and their bytes (for tests and the figures).
qsizetype keptLists();
qint64 keptBytes();
// Lets every kept list go.
void clear();

} // namespace FileKeyLists

} // namespace folby
