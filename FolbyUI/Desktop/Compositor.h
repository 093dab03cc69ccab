#pragma once

namespace folby {

// Whether windows can be see-through here: on X11 only while a compositing manager
// holds the _NET_WM_CM_Sn selection; elsewhere (Wayland, offscreen) always. A panel
// with rounded corners is translucent only where this holds, and square otherwise,
// since the X server fills an uncomposited window's transparent pixels with black.
class Compositor
{
public:
    Compositor() = delete;

    static bool isActive();
};

} // namespace folby
