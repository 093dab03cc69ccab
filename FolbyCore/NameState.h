#pragma once

#include <QtGlobal>

namespace folby {

// Progress of naming, held in FileItem::nameState as a plain integer.
namespace NameState {
// Not through the names pass yet.
inline constexpr qint64 pending = 0;
// A name was proposed (suggestedName set) and waits for the user.
inline constexpr qint64 suggested = 1;
// The names pass produced no name for the file.
inline constexpr qint64 notApplicable = 2;
// Naming is over: moved or renamed through a file action, or the name was kept.
inline constexpr qint64 settled = 3;
} // namespace NameState

} // namespace folby
