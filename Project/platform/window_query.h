// What the system tells about a window: the one under a point, its texts, owner and rectangle.
// Each query throws platform::error when the system reports a failure, for instance a window that has
// been destroyed meanwhile.
#pragma once
#include <cstdint>
#include <string>

#include "Project/platform/handle_types.h"
#include "Project/platform/types.h"

namespace platform {

// The pointer position in screen coordinates (GetCursorPos).
point cursor_position();

// The window at a screen position as WindowFromPoint gives it (a child control included), except where
// that is a window the mouse passes through (a group box, or a window with WS_EX_TRANSPARENT): then the
// smallest visible, enabled sibling or descendant under the position, the control the user points at, if
// there is one. A position over no window at all is a failure.
HWND window_from_point(point position);

// The window's title (GetWindowTextW). A window without a title gives an empty text, which is no failure.
std::wstring window_text(HWND window);

// The window's class name (GetClassNameW).
std::wstring class_name(HWND window);

struct window_owner {
    std::uint32_t thread_id = 0;
    std::uint32_t process_id = 0;
};

// The thread and process that created the window (GetWindowThreadProcessId).
window_owner window_thread_process_id(HWND window);

// The window's rectangle in screen coordinates (GetWindowRect).
rect window_rect(HWND window);

// A screen position in the window's client coordinates (ScreenToClient); (0, 0) for a handle that
// names no window. Never fails: the picker stores it with a target that is complete already.
point client_point(HWND window, point screen) noexcept;

} // namespace platform
