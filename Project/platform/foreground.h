// Bringing a window to the foreground.
#pragma once
#include "Project/platform/types.h"

namespace platform {

// SetForegroundWindow on window: whether Windows brought it to the foreground. Windows may refuse
// (the foreground lock) or the window may be gone; either way the answer is false and nothing else
// happens.
bool bring_to_foreground(window_handle window) noexcept;

} // namespace platform
