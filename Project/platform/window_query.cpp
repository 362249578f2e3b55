// Window queries; each turns the documented failure value into platform::error.
#include "Project/platform/window_query.h"

#include <windows.h>

#include <iterator>

#include "Project/platform/error.h"

namespace platform {
namespace {

// A window that the mouse passes through to what lies under it: a group box (a frame drawn around other
// controls), or a window with WS_EX_TRANSPARENT. WindowFromPoint learns that from the window's own hit
// test (HTTRANSPARENT) only for windows of the calling thread; for every other program it stops at them.
bool transparent_to_mouse(HWND window) noexcept {
    if ((GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TRANSPARENT) != 0) return true;
    wchar_t name[8];
    return GetClassNameW(window, name, static_cast<int>(std::size(name))) == 6 &&
           CompareStringOrdinal(name, -1, L"Button", -1, TRUE) == CSTR_EQUAL &&
           (GetWindowLongPtrW(window, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX;
}

// Whether a user sees window at p: visible and enabled, and p inside it and inside each of its
// ancestors up to parent, which would clip it otherwise.
bool shows_at(HWND window, HWND parent, POINT p) noexcept {
    if (!IsWindowVisible(window) || !IsWindowEnabled(window)) return false;
    for (HWND w = window; w != nullptr && w != parent; w = GetAncestor(w, GA_PARENT)) {
        RECT r{};
        if (!GetWindowRect(w, &r) || !PtInRect(&r, p)) return false;
    }
    return true;
}

struct under_point {
    POINT p{};
    HWND parent = nullptr;
    HWND skipped = nullptr;
    HWND found = nullptr;
    long long area = 0;
};

BOOL CALLBACK consider(HWND window, LPARAM context) noexcept {
    auto& search = *reinterpret_cast<under_point*>(context);
    if (window == search.skipped || transparent_to_mouse(window) ||
        !shows_at(window, search.parent, search.p))
        return TRUE;
    RECT r{};
    GetWindowRect(window, &r);
    const long long area = static_cast<long long>(r.right - r.left) * (r.bottom - r.top);
    // The smallest is the one drawn over the others: a control inside a frame, not the frame.
    if (search.found == nullptr || area < search.area) {
        search.found = window;
        search.area = area;
    }
    return TRUE;
}

} // namespace

point cursor_position() {
    POINT p{};
    if (!GetCursorPos(&p)) throw_last_error("GetCursorPos");
    return {p.x, p.y};
}

HWND window_from_point(point position) {
    const POINT p{position.x, position.y};
    HWND window = WindowFromPoint(p);
    // WindowFromPoint sets no error code; "no window there" is what a null result means.
    if (window == nullptr) throw error("WindowFromPoint", "no window at that point");
    // Over a group box of another program, the control the user points at is one of its siblings (a
    // dialog template lists the frame before the controls it encloses) or its descendant.
    if (transparent_to_mouse(window)) {
        if (HWND parent = GetAncestor(window, GA_PARENT); parent != nullptr && parent != GetDesktopWindow()) {
            under_point search{p, parent, window};
            EnumChildWindows(parent, consider, reinterpret_cast<LPARAM>(&search));
            if (search.found != nullptr) window = search.found;
        }
    }
    return window;
}

std::wstring window_text(HWND window) {
    // No GetWindowTextLengthW first: for a window of another process it is one more message sent
    // there, while almost every title fits the first buffer. One that comes back full is read again,
    // larger, up to 64 Ki characters, where it is cut.
    std::wstring text(512, L'\0');
    for (;;) {
        // GetWindowTextW returns 0 for an empty title and for a failure alike; only the error code
        // tells them apart, so it is cleared first.
        SetLastError(ERROR_SUCCESS);
        const int copied = GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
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

std::wstring class_name(HWND window) {
    // A class name has at most 256 characters.
    wchar_t buffer[257];
    const int length = GetClassNameW(window, buffer, static_cast<int>(std::size(buffer)));
    if (length == 0) throw_last_error("GetClassNameW");
    return std::wstring(buffer, static_cast<std::size_t>(length));
}

window_owner window_thread_process_id(HWND window) {
    DWORD process_id = 0;
    const DWORD thread_id = GetWindowThreadProcessId(window, &process_id);
    if (thread_id == 0) throw_last_error("GetWindowThreadProcessId");
    return {thread_id, process_id};
}

rect window_rect(HWND window) {
    RECT r{};
    if (!GetWindowRect(window, &r)) throw_last_error("GetWindowRect");
    return {r.left, r.top, r.right, r.bottom};
}

} // namespace platform

namespace platform {

point client_point(HWND window, point screen) noexcept {
    POINT p{screen.x, screen.y};
    // ScreenToClient reports no failure reliably; a window that is not there has no client area.
    if (!IsWindow(window) || !ScreenToClient(window, &p)) return {};
    return {p.x, p.y};
}

} // namespace platform
