// SetForegroundWindow, for the top-level window that holds a window.
#include "Project/platform/foreground.h"

#include <windows.h>

namespace platform {

bool bring_to_foreground(HWND window) noexcept {
    // Null for a window that has gone: there is nothing to bring forward then.
    const HWND root = GetAncestor(window, GA_ROOT);
    return root != nullptr && SetForegroundWindow(root) != FALSE;
}

} // namespace platform
