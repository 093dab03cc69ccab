#pragma once

namespace folby {

// The desktop's reduce-motion preference, read at the moment of the action or paint.
bool reduceMotion();

} // namespace folby
