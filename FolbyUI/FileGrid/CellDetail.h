#pragma once

namespace folby {

// What a grid cell's caption shows: size and date (`standard`), or type and folder
// with the byte size in the corner badge (`size`, while the list is sorted by size).
enum class CellDetail { standard, size };

} // namespace folby
