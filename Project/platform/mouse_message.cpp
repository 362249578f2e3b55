// Sending the click messages. SendMessageTimeoutW instead of SendMessageW: a target that stops
// handling messages, or dies while a message is on its way, must not hold the sender for ever. The
// system's own judgement decides what is hung (SMTO_ABORTIFHUNG: no message taken for 5 seconds); the
// timeout only ends a wait for a window that hangs while the message is on its way. A message still
// waiting in the queue when the timeout ends is withdrawn and never arrives; one already taken runs to
// its end, yet is reported as not handled.
#include "Project/platform/mouse_message.h"

#include <windows.h>

namespace platform {

bool send_mouse_button(window_handle window, mouse_button button, button_action action,
                       std::chrono::milliseconds timeout) noexcept {
    const bool left = button == mouse_button::left;
    const bool press = action == button_action::press;
    const UINT message =
        left ? (press ? WM_LBUTTONDOWN : WM_LBUTTONUP) : (press ? WM_RBUTTONDOWN : WM_RBUTTONUP);
    const WPARAM flags = left ? MK_LBUTTON : MK_RBUTTON;
    const LPARAM position = MAKELPARAM(0, 0);
    DWORD_PTR result = 0;
    const auto milliseconds = static_cast<UINT>(timeout.count() > 0 ? timeout.count() : 0);
    return SendMessageTimeoutW(reinterpret_cast<HWND>(window), message, flags, position,
                               SMTO_ABORTIFHUNG | SMTO_ERRORONEXIT, milliseconds, &result) != 0;
}

} // namespace platform
