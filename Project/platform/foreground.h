// Bringing a window to the foreground.
#pragma once
#include "Project/platform/handle_types.h"

namespace platform {

// SetForegroundWindow on the top-level window that holds window: the window itself when it is one,
// its root ancestor (GetAncestor, GA_ROOT) when it is a child control, which can never be the
// foreground window itself. Whether Windows brought it to the foreground: Windows may refuse (the
// foreground lock) or the window may be gone; either way the answer is false and nothing else happens.
bool bring_to_foreground(HWND window) noexcept;

} // namespace platform
