// SetForegroundWindow, for a handle the tool holds as a number.
#include "Project/platform/foreground.h"

#include <windows.h>

namespace platform {

bool bring_to_foreground(window_handle window) noexcept {
    return SetForegroundWindow(reinterpret_cast<HWND>(window)) != FALSE;
}

} // namespace platform
