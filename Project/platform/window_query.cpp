// Window queries; each turns the documented failure value into platform::error.
#include "Project/platform/window_query.h"

#include <windows.h>

#include <iterator>

#include "Project/platform/error.h"

namespace platform {
namespace {

HWND to_hwnd(window_handle window) noexcept {
    return reinterpret_cast<HWND>(window);
}

} // namespace

point cursor_position() {
    POINT p{};
    if (!GetCursorPos(&p)) throw_last_error("GetCursorPos");
    return {p.x, p.y};
}

window_handle window_from_point(point position) {
    const HWND window = WindowFromPoint(POINT{position.x, position.y});
    // WindowFromPoint sets no error code; "no window there" is what a null result means.
    if (window == nullptr) throw error("WindowFromPoint", "no window at that point");
    return reinterpret_cast<window_handle>(window);
}

std::wstring window_text(window_handle window) {
    const HWND hwnd = to_hwnd(window);
    // No GetWindowTextLengthW first: for a window of another process it is one more message sent
    // there, while almost every title fits the first buffer. One that comes back full is read again,
    // larger, up to 64 Ki characters, where it is cut.
    std::wstring text(512, L'\0');
    for (;;) {
        // GetWindowTextW returns 0 for an empty title and for a failure alike; only the error code
        // tells them apart, so it is cleared first.
        SetLastError(ERROR_SUCCESS);
        const int copied = GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()));
        if (copied == 0) {
            if (const DWORD code = GetLastError(); code != ERROR_SUCCESS) throw error("GetWindowTextW", code);
        }
        if (static_cast<std::size_t>(copied) + 1 < text.size() || text.size() >= 0x10000) {
            text.resize(static_cast<std::size_t>(copied));
            return text;
        }
        text.assign(text.size() * 2, L'\0');
    }
}

std::wstring class_name(window_handle window) {
    // A class name has at most 256 characters.
    wchar_t buffer[257];
    const int length = GetClassNameW(to_hwnd(window), buffer, static_cast<int>(std::size(buffer)));
    if (length == 0) throw_last_error("GetClassNameW");
    return std::wstring(buffer, static_cast<std::size_t>(length));
}

window_owner window_thread_process_id(window_handle window) {
    DWORD process_id = 0;
    const DWORD thread_id = GetWindowThreadProcessId(to_hwnd(window), &process_id);
    if (thread_id == 0) throw_last_error("GetWindowThreadProcessId");
    return {thread_id, process_id};
}

rect window_rect(window_handle window) {
    RECT r{};
    if (!GetWindowRect(to_hwnd(window), &r)) throw_last_error("GetWindowRect");
    return {r.left, r.top, r.right, r.bottom};
}

} // namespace platform
