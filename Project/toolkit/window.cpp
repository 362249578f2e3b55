// The base of every toolkit window: the link between a window and its object, the one window
// procedure of the toolkit's own classes, and their registration.
//
// Tested in tests/win/test_toolkit.cpp (WindowProcedure.*, Controls.*, Groups.*, MainWindow.*), and
// through every window of the program in the other Windows tests.
#include <cwchar>
#include <iterator>
#include <new>
#include <unordered_map>

#include "Project/logic/scope_exit.h"
#include "Project/platform/debug_output.h"
#include "Project/platform/error.h"
#include "Project/toolkit/internal.h"

namespace toolkit {

Window::~Window() {
    // A window that outlives its object (a control, when the container goes first) must not reach it.
    if (window_ != nullptr) detail::window_access::unbind(*this, window_);
}

std::intptr_t Window::on_message(unsigned message, std::uintptr_t wparam, std::intptr_t lparam) {
    return DefWindowProcW(window_, message, wparam, lparam);
}

namespace detail {
namespace {

// The windows the toolkit made, with their objects. A window's user data is anyone's to write (and
// any process's to read), so alone it proves nothing: a window is taken for an object only when it is
// recorded here and its user data names the same object. The record refuses a window the toolkit
// never made; the user data refuses one that was given the handle of a control that is gone (a
// control's WM_NCDESTROY goes to the system's procedure, so its record stays until its object goes).
// Windows of every GUI thread are recorded; lookups, one per message, share the lock.
struct window_record {
    SRWLOCK lock = SRWLOCK_INIT;
    std::unordered_map<HWND, Window*> objects;
};

// Hold the record's lock for the scope of what they return: shared to read, exclusive to write. SRW
// locks neither fail nor throw.
[[nodiscard]] auto hold_to_read(SRWLOCK& lock) noexcept {
    AcquireSRWLockShared(&lock);
    return logic::scope_exit([&lock]() noexcept { ReleaseSRWLockShared(&lock); });
}
[[nodiscard]] auto hold_to_write(SRWLOCK& lock) noexcept {
    AcquireSRWLockExclusive(&lock);
    return logic::scope_exit([&lock]() noexcept { ReleaseSRWLockExclusive(&lock); });
}

window_record& record() noexcept {
    // Never destroyed: objects that live in statics unbind themselves at exit, in any order.
    alignas(window_record) static unsigned char storage[sizeof(window_record)];
    static window_record* const made = new (storage) window_record;
    return *made;
}

// A control tells its parent what happened to it; the object of that control decides what it means.
// True when the child took the notification, with the result for the system in result.
bool reflect(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) {
    switch (message) {
    case WM_COMMAND:
        if (Window* child = window_of(reinterpret_cast<HWND>(lparam));
            lparam != 0 && child != nullptr && window_access::command(*child, HIWORD(wparam))) {
            result = 0;
            return true;
        }
        break;
    case WM_DRAWITEM: {
        const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
        if (Window* child = window_of(item.hwndItem);
            child != nullptr && window_access::draw_item(*child, item)) {
            result = TRUE;
            return true;
        }
        break;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        if (Window* child = window_of(reinterpret_cast<HWND>(lparam)); child != nullptr)
            if (HBRUSH brush = window_access::colour(*child, reinterpret_cast<HDC>(wparam));
                brush != nullptr) {
                result = reinterpret_cast<LRESULT>(brush);
                return true;
            }
        break;
    }
    return false;
}

// Every class of the toolkit has this procedure; the object does the rest. Nothing thrown leaves it:
// past it are the system's frames, which no C++ exception may cross.
LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    Window* object = nullptr;
    LRESULT result = 0;
    try {
        if (message == WM_NCCREATE) {
            // The object is bound before anything else reaches it, so from here on every message finds it.
            auto* made = static_cast<Window*>(reinterpret_cast<const CREATESTRUCTW*>(lparam)->lpCreateParams);
            if (made != nullptr) window_access::bind(*made, window);
        }
        object = window_of(window);
        // Messages before WM_NCCREATE (WM_GETMINMAXINFO for a top-level window) come before any object.
        if (object == nullptr) return DefWindowProcW(window, message, wparam, lparam);
        if (!reflect(message, wparam, lparam, result))
            result = window_access::message(*object, message, wparam, lparam);
    } catch (...) {
        // Any message number fits: the count swprintf returns says nothing that could differ.
        wchar_t what[48]{};
        (void)std::swprintf(what, std::size(what), L"the window message 0x%04X", message);
        platform::debug_failure(what);
        // A window whose object could not be bound is not made; any other message the system handles
        // as if the object had not taken it.
        result = message == WM_NCCREATE && object == nullptr
                     ? FALSE
                     : DefWindowProcW(window, message, wparam, lparam);
    }
    if (message == WM_NCDESTROY && object != nullptr) window_access::unbind(*object, window);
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

Window* window_of(HWND window) noexcept {
    if (window == nullptr) return nullptr;
    Window* object = nullptr;
    {
        window_record& windows = record();
        const auto held = hold_to_read(windows.lock);
        if (const auto found = windows.objects.find(window); found != windows.objects.end())
            object = found->second;
    }
    if (object == nullptr || GetWindowLongPtrW(window, GWLP_USERDATA) != reinterpret_cast<LONG_PTR>(object))
        return nullptr;
    return object;
}

void window_access::bind(Window& object, HWND window) {
    {
        window_record& windows = record();
        const auto held = hold_to_write(windows.lock);
        // A handle the system gives again, once its window is gone, belongs to the new window alone.
        windows.objects.insert_or_assign(window, &object);
    }
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&object));
    object.window_ = window;
}

void window_access::unbind(Window& object, HWND window) noexcept {
    // Another window's user data stays as it is, should that window have been given this handle.
    if (window_of(window) == &object) SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    {
        window_record& windows = record();
        const auto held = hold_to_write(windows.lock);
        if (const auto found = windows.objects.find(window);
            found != windows.objects.end() && found->second == &object)
            windows.objects.erase(found);
    }
    if (object.window_ == window) object.window_ = nullptr;
}

HINSTANCE instance() {
    static const HINSTANCE module = [] {
        HINSTANCE self = GetModuleHandleW(nullptr);
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
        platform::log_if_false(InitCommonControlsEx(&controls), "InitCommonControlsEx");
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

platform::rect pixel_rect(const Container& parent, const Geometry& g) {
    const platform::point origin = parent.content_origin();
    return {to_pixels(origin.x + g.x), to_pixels(origin.y + g.y), to_pixels(origin.x + g.x + g.width),
            to_pixels(origin.y + g.y + g.height)};
}

} // namespace detail
} // namespace toolkit
