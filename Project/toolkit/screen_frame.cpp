// A frame drawn on the screen around a window of any program, that neither takes the mouse nor the
// focus and changes no other window's place in the stacking order; moved by a thread of its own.
#include <windows.h>

#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "Project/platform/debug_output.h"
#include "Project/platform/error.h"
#include "Project/platform/handles.h"
#include "Project/toolkit/internal.h"

namespace toolkit {
namespace {

constexpr const wchar_t* frame_class = L"KestrovaScreenFrame";
// The least time between two moves of the frame, in milliseconds.
constexpr ULONGLONG move_pace_ms = 50;

// Whatever reaches the frame is handed on: a hit test goes to the window under it, and a press never
// activates it.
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

// What the frame is to show: a place and a thickness, or nothing (hidden).
struct Wanted {
    std::optional<platform::rect> around;
    int thickness = 0;
};

} // namespace

// The frame's thread and what it was last given. The thread owns the window: it makes it, moves it to
// the latest wish whenever it is woken, and destroys it when told to end.
struct ScreenFrame::Mover {
    std::mutex lock;
    Wanted latest;       // under lock
    bool ending = false; // under lock
    platform::unique_kernel_handle wake{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
    platform::unique_kernel_handle made{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    HWND window = nullptr; // set before `made` is signalled, then only read
    DWORD made_error = 0;  // the system's error when the window could not be made
    std::thread thread;

    // On the frame's thread.
    platform::unique_window own;
    bool shown = false;
    platform::rect shown_around{};

    void run() noexcept;
    void apply(const Wanted& wanted);
};

void ScreenFrame::Mover::apply(const Wanted& wanted) {
    const platform::rect around = wanted.around ? frame_place(*wanted.around) : platform::rect{0, 0, 0, 0};
    const int width = around.right - around.left;
    const int height = around.bottom - around.top;
    if (width <= 0 || height <= 0) {
        if (shown) ShowWindow(window, SW_HIDE);
        shown = false;
        return;
    }
    if (shown && around == shown_around) return;
    const bool resized = !shown || width != shown_around.right - shown_around.left ||
                         height != shown_around.bottom - shown_around.top;
    if (resized) {
        // Only the border belongs to the window: inside it, the point is over what lies beneath.
        const int thickness = wanted.thickness;
        platform::unique_region outer(CreateRectRgn(0, 0, width, height));
        platform::unique_region inner(
            CreateRectRgn(thickness, thickness, width - thickness, height - thickness));
        if (!outer || !inner || CombineRgn(outer.get(), outer.get(), inner.get(), RGN_DIFF) == ERROR)
            platform::throw_last_error("CreateRectRgn");
        // The system owns the region from here on.
        if (SetWindowRgn(window, outer.get(), FALSE) == 0) platform::throw_last_error("SetWindowRgn");
        outer.release();
    }
    // Above every other topmost window, without activating anything or moving any other window.
    // Once shown, it keeps its place in the order: restacking it at every move costs the display a
    // round of its own.
    if (!SetWindowPos(window, HWND_TOPMOST, around.left, around.top, width, height,
                      SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_SHOWWINDOW | (shown ? SWP_NOZORDER : 0)))
        platform::throw_last_error("SetWindowPos");
    // A new region comes with no redraw, and what a layered window gains in size shows black until
    // it is painted: the whole border is painted now, at its new size.
    if (resized)
        platform::log_if_false(
            RedrawWindow(window, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_ERASENOW | RDW_UPDATENOW),
            "RedrawWindow (the screen frame)");
    shown = true;
    shown_around = around;
}

void ScreenFrame::Mover::run() noexcept {
    try {
        // Layered and transparent: the system's hit testing passes through it, for every program's
        // pointer and for WindowFromPoint alike; a tool window, so that it shows on no task bar.
        // Disabled as well: a system that activates the next window when another program's closes (Wine
        // does, passing over WS_EX_NOACTIVATE) must not make the frame the foreground, and
        // WindowFromPoint passes over a disabled window too.
        own.reset(CreateWindowExW(WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW | WS_EX_TOPMOST |
                                      WS_EX_NOACTIVATE,
                                  frame_class, L"", WS_POPUP | WS_DISABLED, 0, 0, 1, 1, nullptr, nullptr,
                                  detail::instance(), nullptr));
        if (!own || !SetLayeredWindowAttributes(own.get(), 0, 255, LWA_ALPHA)) {
            made_error = GetLastError();
            own.reset();
        }
    } catch (...) {
        made_error = ERROR_OUTOFMEMORY;
    }
    window = own.get();
    SetEvent(made.get());
    if (!own) return;

    const auto serve_messages = [] {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    };
    const auto is_ending = [this] {
        std::lock_guard<std::mutex> held(lock);
        return ending;
    };
    ULONGLONG last_move = 0;
    for (;;) {
        // Its own window's messages (paints among them) are served while it waits for the next wish.
        const HANDLE waited = wake.get();
        if (MsgWaitForMultipleObjects(1, &waited, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) {
            serve_messages();
            continue;
        }
        // A move makes the display and the programs under the frame redraw, which holds up the picker's
        // own runs beside it: at most one move a pace (twenty a second), and always to the latest wish.
        for (ULONGLONG now = GetTickCount64(); !is_ending() && now < last_move + move_pace_ms;
             now = GetTickCount64()) {
            // A new wish or the end wakes it too; the latest wish is the one taken after the pace.
            MsgWaitForMultipleObjects(1, &waited, FALSE, static_cast<DWORD>(last_move + move_pace_ms - now),
                                      QS_ALLINPUT);
            serve_messages();
        }
        Wanted wanted;
        {
            std::lock_guard<std::mutex> held(lock);
            if (ending) break;
            wanted = latest;
        }
        try {
            apply(wanted);
        } catch (...) {
            // The frame is no step of anything: whatever becomes of it, it is hidden.
            platform::debug_failure(L"the screen frame's move");
            ShowWindow(window, SW_HIDE);
            shown = false;
        }
        last_move = GetTickCount64();
        serve_messages();
    }
    own.reset();
}

ScreenFrame::ScreenFrame() = default;

ScreenFrame::~ScreenFrame() {
    if (!mover_) return;
    {
        std::lock_guard<std::mutex> held(mover_->lock);
        mover_->ending = true;
    }
    SetEvent(mover_->wake.get());
    // The thread destroys its window before it ends: once joined, no frame is left on the screen.
    if (mover_->thread.joinable()) mover_->thread.join();
}

void ScreenFrame::show_around(platform::rect around, int thickness) {
    if (!mover_) {
        register_frame_class();
        auto mover = std::make_unique<Mover>();
        if (!mover->wake || !mover->made) platform::throw_last_error("CreateEventW");
        mover->thread = std::thread([m = mover.get()] { m->run(); });
        // The window exists before the first show returns, so that handle() names it. Messages sent to
        // this thread meanwhile are served.
        const HANDLE made = mover->made.get();
        while (MsgWaitForMultipleObjects(1, &made, FALSE, INFINITE, QS_SENDMESSAGE) != WAIT_OBJECT_0) {
            MSG message;
            PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        }
        if (mover->window == nullptr) {
            mover->thread.join();
            SetLastError(mover->made_error);
            platform::throw_last_error("CreateWindowExW");
        }
        mover_ = std::move(mover);
    }
    {
        std::lock_guard<std::mutex> held(mover_->lock);
        mover_->latest = Wanted{around, thickness};
    }
    SetEvent(mover_->wake.get());
}

void ScreenFrame::hide() noexcept {
    if (!mover_) return;
    {
        std::lock_guard<std::mutex> held(mover_->lock);
        mover_->latest = Wanted{};
    }
    SetEvent(mover_->wake.get());
}

HWND ScreenFrame::handle() const noexcept {
    return mover_ ? mover_->window : nullptr;
}

} // namespace toolkit
