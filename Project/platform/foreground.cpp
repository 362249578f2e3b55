// SetForegroundWindow, for a handle the tool holds as a number.
#include "Project/platform/foreground.h"

#include <windows.h>

namespace platform {

bool bring_to_foreground(window_handle window) noexcept {
    // Null for a window that has gone: there is nothing to bring forward then.
    const HWND root = GetAncestor(reinterpret_cast<HWND>(window), GA_ROOT);
    return root != nullptr && SetForegroundWindow(root) != FALSE;
}

} // namespace platform
