// The base of every toolkit window: the link between a window and its object, the one window
// procedure of the toolkit's own classes, and their registration.
#include "Project/platform/error.h"
#include "Project/toolkit/internal.h"

namespace toolkit {

using detail::hwnd_of;

Window::~Window() {
    // A window that outlives its object (a control, when the container goes first) must not reach it.
    HWND window = hwnd_of(window_);
    if (window != nullptr && IsWindow(window) && detail::window_of(window) == this)
        detail::window_access::unbind(*this, window);
}

platform::window_handle Window::handle() const noexcept {
    return reinterpret_cast<platform::window_handle>(window_);
}

std::intptr_t Window::on_message(unsigned message, std::uintptr_t wparam, std::intptr_t lparam) {
    return DefWindowProcW(hwnd_of(window_), message, wparam, lparam);
}

namespace detail {
namespace {

// Every class of the toolkit has this procedure; the object does the rest.
LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        // The object is bound before anything else reaches it, so from here on every message finds it.
        auto* object = static_cast<Window*>(reinterpret_cast<const CREATESTRUCTW*>(lparam)->lpCreateParams);
        if (object != nullptr) window_access::bind(*object, window);
    }
    Window* object = window_of(window);
    // Messages before WM_NCCREATE (WM_GETMINMAXINFO for a top-level window) come before any object.
    if (object == nullptr) return DefWindowProcW(window, message, wparam, lparam);
    const LRESULT result = window_access::message(*object, message, wparam, lparam);
    if (message == WM_NCDESTROY) window_access::unbind(*object, window);
    return result;
}

void register_class(WNDCLASSEXW& window_class) {
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = procedure;
    // The classes are registered once; a registration that failed halfway is tried again next time,
    // and then finds the classes it had registered already.
    if (RegisterClassExW(&window_class) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        platform::throw_last_error("RegisterClassExW");
}

} // namespace

HINSTANCE instance() {
    static const HINSTANCE module = [] {
        HINSTANCE self = GetModuleHandleW(nullptr);
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
        InitCommonControlsEx(&controls);
        WNDCLASSEXW main{};
        main.hInstance = self;
        main.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        main.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        main.lpszClassName = main_class;
        register_class(main);
        WNDCLASSEXW group = main;
        group.lpszClassName = group_class;
        register_class(group);
        WNDCLASSEXW canvas = main;
        canvas.style = CS_HREDRAW | CS_VREDRAW;
        canvas.hCursor = nullptr; // the canvas sets its own
        canvas.lpszClassName = canvas_class;
        register_class(canvas);
        WNDCLASSEXW dispatch{};
        dispatch.hInstance = self;
        dispatch.lpszClassName = dispatch_class;
        register_class(dispatch);
        return self;
    }();
    return module;
}

HWND create_window(Window* object, DWORD extended_style, const wchar_t* window_class, std::wstring_view text,
                   DWORD style, HWND parent, const char* what, POINT at, SIZE size) {
    const std::wstring caption(text);
    HWND window = CreateWindowExW(extended_style, window_class, caption.c_str(), style, at.x, at.y, size.cx,
                                  size.cy, parent, nullptr, instance(), object);
    if (window == nullptr) platform::throw_last_error(what);
    return window;
}

RECT pixel_rect(const Container& parent, const Geometry& g) {
    const platform::point origin = parent.content_origin();
    return {to_pixels(origin.x + g.x), to_pixels(origin.y + g.y), to_pixels(origin.x + g.x + g.width),
            to_pixels(origin.y + g.y + g.height)};
}

} // namespace detail
} // namespace toolkit
