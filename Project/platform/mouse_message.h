// Mouse-button messages sent straight to a window, as if the button were pressed over it.
#pragma once
#include <chrono>

#include "Project/platform/types.h"

namespace platform {

enum class mouse_button { left, right };
enum class button_action { press, release };

// Sends WM_LBUTTONDOWN/UP or WM_RBUTTONDOWN/UP to window and waits until it has handled the message.
// wParam carries the button's flag (MK_LBUTTON, MK_RBUTTON) for the press and the release alike; lParam
// is the client point (0, 0). Waits while the window takes messages, however long it takes to handle
// this one, up to timeout; gives up at once when the window is gone, its thread ends, or the system
// already counts it as hung. Returns whether the window handled the message within timeout.
bool send_mouse_button(window_handle window, mouse_button button, button_action action,
                       std::chrono::milliseconds timeout) noexcept;

} // namespace platform
