// The main window: the top-level container of the tool.

#include "Project/logic/utf8.h"
#include "Project/platform/debug_output.h"
#include "Project/platform/error.h"
#include "Project/platform/handles.h"
#include "Project/platform/window_query.h"
#include "Project/toolkit/internal.h"

namespace toolkit {

namespace {

constexpr DWORD resizable_style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD fixed_style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;

} // namespace

MainWindow::MainWindow() : Container(static_cast<const Window&>(*this)) {
    detail::ensure_dispatcher();
    owned_.reset(detail::create_window(this, WS_EX_CONTROLPARENT, detail::main_class, L"", resizable_style,
                                       nullptr, "CreateWindowEx(main window)", {CW_USEDEFAULT, CW_USEDEFAULT},
                                       {400, 300}));
}

// The owner destroys the window while the object is still a main window, its widgets still there.
MainWindow::~MainWindow() = default;

std::intptr_t MainWindow::on_message(unsigned message, std::uintptr_t wparam, std::intptr_t lparam) {
    switch (message) {
    case WM_CLOSE:
        close();
        return 0;
    case WM_ACTIVATE:
        // As a dialog does: the focus leaves with the window and comes back with it to where the user
        // left it, and the first time to the first control that Tab reaches, so that Enter and Space
        // work before any click. The window itself keeps the focus it was given on purpose.
        if (LOWORD(wparam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            if (focus == window_ || (focus != nullptr && IsChild(window_, focus))) focus_ = focus;
            break;
        }
        if (HIWORD(wparam) == 0) {
            HWND restore = focus_;
            if (restore == nullptr || !IsWindow(restore) || !IsWindowVisible(restore) ||
                !IsWindowEnabled(restore))
                restore = GetNextDlgTabItem(window_, nullptr, FALSE);
            if (restore != nullptr) {
                SetFocus(restore);
                return 0;
            }
        }
        break;
    case WM_DESTROY:
        if (detail::loop_running()) PostQuitMessage(0);
        return 0;
    case WM_NCDESTROY:
        // Destroyed, whoever destroyed it: nothing is left to own.
        owned_.release();
        break;
    }
    return Window::on_message(message, wparam, lparam);
}

void MainWindow::set_title(std::wstring_view title) {
    platform::log_if_false(SetWindowTextW(window_, std::wstring(title).c_str()), "SetWindowTextW");
}

std::wstring MainWindow::title() const {
    return platform::window_text(window_);
}

void MainWindow::set_client_size(int width, int height) {
    HWND window = window_;
    RECT frame{0, 0, width, height};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)));
    platform::log_if_false(SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left,
                                        frame.bottom - frame.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE),
                           "SetWindowPos");
}

void MainWindow::move_to(int x, int y) {
    platform::log_if_false(
        SetWindowPos(window_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE),
        "SetWindowPos");
}

void MainWindow::set_resizable(bool resizable) {
    HWND window = window_;
    RECT client{};
    GetClientRect(window, &client);
    SetWindowLongPtrW(window, GWL_STYLE,
                      static_cast<LONG_PTR>(resizable ? resizable_style : fixed_style) |
                          (GetWindowLongPtrW(window, GWL_STYLE) & WS_VISIBLE));
    platform::log_if_false(
        SetWindowPos(window, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED),
        "SetWindowPos");
    // The client area keeps its size; the frame changes around it.
    set_client_size(client.right - client.left, client.bottom - client.top);
}

void MainWindow::set_icon_from_file(const std::wstring& path) {
    const int big = GetSystemMetrics(SM_CXICON);
    const int small = GetSystemMetrics(SM_CXSMICON);
    HICON big_icon =
        static_cast<HICON>(LoadImageW(nullptr, path.c_str(), IMAGE_ICON, big, big, LR_LOADFROMFILE));
    if (big_icon == nullptr) platform::throw_last_error("LoadImage(icon \"" + logic::to_utf8(path) + "\")");
    platform::unique_icon big_owner(big_icon);
    HICON small_icon =
        static_cast<HICON>(LoadImageW(nullptr, path.c_str(), IMAGE_ICON, small, small, LR_LOADFROMFILE));
    if (small_icon == nullptr) platform::throw_last_error("LoadImage(icon \"" + logic::to_utf8(path) + "\")");
    SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big_icon));
    SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small_icon));
    // The window shows the new icons now, so the old ones can go.
    big_icon_ = std::move(big_owner);
    small_icon_.reset(small_icon);
}

void MainWindow::set_topmost(bool topmost) {
    platform::log_if_false(SetWindowPos(window_, topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                                        SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE),
                           "SetWindowPos");
}

bool MainWindow::topmost() const {
    return (GetWindowLongPtrW(window_, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

void MainWindow::focus() {
    SetFocus(window_);
}

void MainWindow::show() {
    ShowWindow(window_, SW_SHOWNORMAL);
    UpdateWindow(window_);
}

void MainWindow::close() {
    owned_.reset();
}

} // namespace toolkit
