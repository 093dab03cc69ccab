#pragma once

#include <QtGlobal>

namespace folby {

// Progress of one background pass over a file (FileItem::factsState, ocrState and
// sensitiveState), held as a plain integer.
namespace EnrichState {
// Not handled yet; the passes select their work by this value.
inline constexpr qint64 pending = 0;
// Handled (for text recognition: text was found and stored).
inline constexpr qint64 done = 1;
// Handled without a result (for text recognition: no text was found).
inline constexpr qint64 skipped = 2;
// The pass failed on the file.
inline constexpr qint64 failed = 3;
} // namespace EnrichState

} // namespace folby
