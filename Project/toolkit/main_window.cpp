// The main window, the group container's window procedure, and what both do for their controls.

#include "Project/logic/utf8.h"
#include "Project/platform/error.h"
#include "Project/platform/handles.h"
#include "Project/toolkit/internal.h"

namespace toolkit {

using detail::hwnd_of;

namespace detail {
namespace {

LRESULT CALLBACK main_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK group_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK canvas_procedure_entry(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

void draw_button(const DRAWITEMSTRUCT& item, const Button& button) {
    HDC dc = item.hDC;
    RECT r = item.rcItem;
    const bool pressed = (item.itemState & ODS_SELECTED) != 0;
    colour fill = style_colour(button.style());
    if (pressed) fill = RGB(GetRValue(fill) * 4 / 5, GetGValue(fill) * 4 / 5, GetBValue(fill) * 4 / 5);
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    {
        platform::unique_brush brush(CreateSolidBrush(fill));
        platform::unique_pen pen(CreatePen(PS_SOLID, 1, fill));
        platform::select_object with_brush(dc, brush.get());
        platform::select_object with_pen(dc, pen.get());
        RoundRect(dc, r.left, r.top, r.right, r.bottom, 6, 6);
    }
    const std::wstring text = button.text();
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0xFF, 0xFF, 0xFF));
    platform::select_object with_font(dc, window_font(item.hwndItem));
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if ((item.itemState & ODS_FOCUS) != 0 && (item.itemState & ODS_NOFOCUSRECT) == 0) {
        RECT focus = r;
        InflateRect(&focus, -3, -3);
        SetTextColor(dc, RGB(0xFF, 0xFF, 0xFF));
        DrawFocusRect(dc, &focus);
    }
}

} // namespace

HINSTANCE instance() {
    static const HINSTANCE module = [] {
        HINSTANCE self = GetModuleHandleW(nullptr);
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
        InitCommonControlsEx(&controls);
        WNDCLASSEXW main{};
        main.cbSize = sizeof main;
        main.lpfnWndProc = main_procedure;
        main.hInstance = self;
        main.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        main.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        main.lpszClassName = main_class;
        RegisterClassExW(&main);
        WNDCLASSEXW group = main;
        group.lpfnWndProc = group_procedure;
        group.lpszClassName = group_class;
        RegisterClassExW(&group);
        WNDCLASSEXW canvas = main;
        canvas.style = CS_HREDRAW | CS_VREDRAW;
        canvas.lpfnWndProc = canvas_procedure_entry;
        canvas.hCursor = nullptr; // the canvas sets its own
        canvas.lpszClassName = canvas_class;
        RegisterClassExW(&canvas);
        return self;
    }();
    return module;
}

bool handle_container_message(HWND, UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) {
    switch (message) {
    case WM_COMMAND: {
        HWND control = reinterpret_cast<HWND>(lparam);
        if (control == nullptr) return false;
        Widget* widget = widget_of(control);
        if (widget == nullptr) return false;
        const WORD code = HIWORD(wparam);
        if (code == BN_CLICKED) {
            if (auto* button = dynamic_cast<Button*>(widget)) {
                button->press();
                result = 0;
                return true;
            }
            if (auto* radio = dynamic_cast<RadioButton*>(widget)) {
                radio->choose();
                result = 0;
                return true;
            }
        }
        if (code == EN_CHANGE) {
            if (auto* entry = dynamic_cast<Entry*>(widget)) {
                entry_changed(*entry);
                result = 0;
                return true;
            }
        }
        return false;
    }
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
        if (item->CtlType != ODT_BUTTON) return false;
        if (auto* button = dynamic_cast<Button*>(widget_of(item->hwndItem))) {
            draw_button(*item, *button);
            result = TRUE;
            return true;
        }
        return false;
    }
    case WM_CTLCOLORSTATIC: {
        HWND control = reinterpret_cast<HWND>(lparam);
        if (auto* label = dynamic_cast<Label*>(widget_of(control))) {
            HDC dc = reinterpret_cast<HDC>(wparam);
            SetTextColor(dc, style_colour(label->style()));
            SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
            result = reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
            return true;
        }
        return false;
    }
    }
    return false;
}

namespace {

LRESULT CALLBACK main_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    LRESULT result = 0;
    if (handle_container_message(window, message, wparam, lparam, result)) return result;
    switch (message) {
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        if (loop_running()) PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT CALLBACK group_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    LRESULT result = 0;
    if (handle_container_message(window, message, wparam, lparam, result)) return result;
    return DefWindowProcW(window, message, wparam, lparam);
}

} // namespace

LRESULT CALLBACK canvas_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

namespace {
LRESULT CALLBACK canvas_procedure_entry(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    return canvas_procedure(window, message, wparam, lparam);
}
} // namespace

} // namespace detail

// ---- MainWindow ----

namespace {

constexpr DWORD resizable_style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD fixed_style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;

} // namespace

MainWindow::MainWindow() {
    detail::ensure_dispatcher();
    HWND window =
        CreateWindowExW(WS_EX_CONTROLPARENT, detail::main_class, L"", resizable_style, CW_USEDEFAULT,
                        CW_USEDEFAULT, 400, 300, nullptr, nullptr, detail::instance(), nullptr);
    if (window == nullptr) platform::throw_last_error("CreateWindowEx(main window)");
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(static_cast<Container*>(this)));
    window_ = window;
}

MainWindow::~MainWindow() {
    if (IsWindow(hwnd_of(window_))) DestroyWindow(hwnd_of(window_));
    if (big_icon_ != nullptr) DestroyIcon(static_cast<HICON>(big_icon_));
    if (small_icon_ != nullptr) DestroyIcon(static_cast<HICON>(small_icon_));
}

void MainWindow::set_title(std::wstring_view title) {
    SetWindowTextW(hwnd_of(window_), std::wstring(title).c_str());
}

std::wstring MainWindow::title() const {
    wchar_t buffer[512] = {};
    GetWindowTextW(hwnd_of(window_), buffer, 512);
    return buffer;
}

void MainWindow::set_client_size(int width, int height) {
    HWND window = hwnd_of(window_);
    RECT frame{0, 0, width, height};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)));
    SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void MainWindow::move_to(int x, int y) {
    SetWindowPos(hwnd_of(window_), nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void MainWindow::set_resizable(bool resizable) {
    HWND window = hwnd_of(window_);
    RECT client{};
    GetClientRect(window, &client);
    SetWindowLongPtrW(window, GWL_STYLE,
                      static_cast<LONG_PTR>(resizable ? resizable_style : fixed_style) |
                          (GetWindowLongPtrW(window, GWL_STYLE) & WS_VISIBLE));
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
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
    SendMessageW(hwnd_of(window_), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big_icon));
    SendMessageW(hwnd_of(window_), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small_icon));
    if (big_icon_ != nullptr) DestroyIcon(static_cast<HICON>(big_icon_));
    if (small_icon_ != nullptr) DestroyIcon(static_cast<HICON>(small_icon_));
    big_icon_ = big_owner.release();
    small_icon_ = small_icon;
}

void MainWindow::set_topmost(bool topmost) {
    SetWindowPos(hwnd_of(window_), topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

bool MainWindow::topmost() const {
    return (GetWindowLongPtrW(hwnd_of(window_), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

void MainWindow::focus() {
    SetFocus(hwnd_of(window_));
}

void MainWindow::show() {
    ShowWindow(hwnd_of(window_), SW_SHOWNORMAL);
    UpdateWindow(hwnd_of(window_));
}

void MainWindow::close() {
    if (IsWindow(hwnd_of(window_))) DestroyWindow(hwnd_of(window_));
}

} // namespace toolkit
