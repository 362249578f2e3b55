// A frame drawn on the screen around a window of any program, that neither takes the mouse nor the
// focus and changes no other window's place in the stacking order.
#include <utility>

#include "Project/platform/debug_output.h"
#include "Project/platform/error.h"
#include "Project/platform/handles.h"
#include "Project/toolkit/internal.h"

namespace toolkit {
namespace {

constexpr const wchar_t* frame_class = L"KestrovaScreenFrame";

// Whatever reaches the frame is handed on: a hit test of the program's own thread (the picker's
// WindowFromPoint, a real click) goes to the window under it, and a press never activates it.
LRESULT CALLBACK frame_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    switch (message) {
    case WM_NCHITTEST:
        return HTTRANSPARENT;
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

void register_frame_class() {
    static const bool registered = [] {
        WNDCLASSEXW frame{};
        frame.cbSize = sizeof frame;
        frame.lpfnWndProc = frame_procedure;
        frame.hInstance = detail::instance();
        frame.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        // The colour of a warning, seen on any background; the region leaves only the border to paint.
        // The brush lives as long as the class, for the life of the process.
        frame.hbrBackground = CreateSolidBrush(RGB(230, 30, 30));
        frame.lpszClassName = frame_class;
        if (RegisterClassExW(&frame) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
            platform::throw_last_error("RegisterClassExW");
        return true;
    }();
    (void)registered;
}

} // namespace

namespace {

// What of wanted the frame may cover: the part on the screen, and never a whole monitor. A topmost
// window that covers a monitor is taken for a full-screen program: Windows' task bar then gives way to
// it, and Wine hands it to the window manager, whose wait for it to go, with none running, holds the
// thread two seconds. So a frame around such a window (the desktop, a maximised one) is drawn a pixel
// short at its right and bottom.
platform::rect frame_place(platform::rect wanted) {
    RECT r{wanted.left, wanted.top, wanted.right, wanted.bottom};
    const RECT screen{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                      GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                      GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    if (!IntersectRect(&r, &r, &screen)) return {0, 0, 0, 0};
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (GetMonitorInfoW(MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST), &monitor)) {
        const RECT& m = monitor.rcMonitor;
        if (r.left <= m.left && r.top <= m.top && r.right >= m.right && r.bottom >= m.bottom) {
            r.right = m.right - 1;
            r.bottom = m.bottom - 1;
        }
    }
    return {r.left, r.top, r.right, r.bottom};
}

} // namespace

void ScreenFrame::show_around(platform::rect wanted, int thickness) {
    const platform::rect around = frame_place(wanted);
    const int width = around.right - around.left;
    const int height = around.bottom - around.top;
    if (width <= 0 || height <= 0) {
        hide();
        return;
    }
    if (window_ && shown_ && around == shown_around_) return;
    if (!window_) {
        register_frame_class();
        // Layered and transparent: the system's hit testing passes through it, for every program's
        // pointer and for WindowFromPoint alike; a tool window, so that it shows on no task bar.
        platform::unique_window made(CreateWindowExW(
            WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE,
            frame_class, L"", WS_POPUP, around.left, around.top, width, height, nullptr, nullptr,
            detail::instance(), nullptr));
        if (!made) platform::throw_last_error("CreateWindowExW");
        if (!SetLayeredWindowAttributes(made.get(), 0, 255, LWA_ALPHA))
            platform::throw_last_error("SetLayeredWindowAttributes");
        window_ = std::move(made);
        shown_ = false;
    }
    const bool resized = !shown_ || width != shown_around_.right - shown_around_.left ||
                         height != shown_around_.bottom - shown_around_.top;
    if (resized) {
        // Only the border belongs to the window: inside it, the point is over what lies beneath.
        platform::unique_region outer(CreateRectRgn(0, 0, width, height));
        platform::unique_region inner(
            CreateRectRgn(thickness, thickness, width - thickness, height - thickness));
        if (!outer || !inner || CombineRgn(outer.get(), outer.get(), inner.get(), RGN_DIFF) == ERROR)
            platform::throw_last_error("CreateRectRgn");
        // The system owns the region from here on.
        if (SetWindowRgn(window_.get(), outer.get(), FALSE) == 0) platform::throw_last_error("SetWindowRgn");
        outer.release();
    }
    // Above every other topmost window, without activating anything or moving any other window.
    if (!SetWindowPos(window_.get(), HWND_TOPMOST, around.left, around.top, width, height,
                      SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_SHOWWINDOW))
        platform::throw_last_error("SetWindowPos");
    // A new region comes with no redraw, and what a layered window gains in size shows black until
    // it is painted: the whole border is painted now, at its new size.
    if (resized)
        platform::log_if_false(RedrawWindow(window_.get(), nullptr, nullptr,
                                            RDW_ERASE | RDW_INVALIDATE | RDW_ERASENOW | RDW_UPDATENOW),
                               "RedrawWindow (the screen frame)");
    shown_ = true;
    shown_around_ = around;
}

void ScreenFrame::hide() noexcept {
    if (!window_ || !shown_) return;
    ShowWindow(window_.get(), SW_HIDE);
    shown_ = false;
}

} // namespace toolkit
