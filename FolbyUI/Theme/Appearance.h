#pragma once

namespace folby {

// The two looks every colour of the interface has. A window is drawn in exactly one
// of them at a time; which one is decided per window (Theme::appearanceOf).
enum class Appearance { light, dark };

} // namespace folby
