// Shared pieces of the toolkit's sources: window classes, fonts, and the handle/object links.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include "Project/toolkit/toolkit.h"

namespace toolkit::detail {

// Registers the toolkit's window classes once per process; returns the module handle. Throws
// platform::error naming RegisterClassExW when the system refuses a class.
HINSTANCE instance();
constexpr const wchar_t* main_class = L"KestrovaMain";
constexpr const wchar_t* group_class = L"KestrovaGroup";
constexpr const wchar_t* canvas_class = L"KestrovaCanvas";
constexpr const wchar_t* dispatch_class = L"KestrovaDispatch";

// The role's font for a control that shows text, in a layout at rate: sized for the layout's own DPI,
// 96 x rate. The face asked for is kept while it shows every text given so far; once a text lacks
// glyphs in it, an installed Chinese face that shows them all takes its place for the controls made
// from then on. Fonts live for the life of the process.
HFONT font_for(FontRole role, double rate, std::wstring_view text);

// A face for the system's question box when its own message font cannot show text (Wine's has no
// Chinese), at the system's size; null when the box's own font shows it. Lives for the process.
HFONT question_box_font(std::wstring_view text);

// The font a control draws with (WM_GETFONT), or the stock GUI font.
HFONT window_font(HWND window);

// Text extent of text in font.
SIZE text_extent(HFONT font, std::wstring_view text);

// Whole pixels at the last moment: each edge is rounded, and the size is what lies between them.
platform::rect pixel_rect(const Container& parent, const Geometry& g);

// Whole pixels from a requested double position.
inline int to_pixels(double value) noexcept {
    return static_cast<int>(value < 0 ? value - 0.5 : value + 0.5);
}

// The object behind a window that the toolkit made, or null for any other window: one of another
// class, another program or another library, whatever its user data holds.
Window* window_of(HWND window) noexcept;

// Creates a window for object (null for a window without one). A window of a toolkit class finds its
// object at WM_NCCREATE (lpCreateParams); a control of a system class ignores it and is bound by its
// container. At the position at, of the size given; throws platform::error naming what when the
// system refuses.
HWND create_window(Window* object, DWORD extended_style, const wchar_t* window_class, std::wstring_view text,
                   DWORD style, HWND parent, const char* what, POINT at = {}, SIZE size = {});

// The way from the window procedures and the control's own hooks to the objects' private parts.
struct window_access {
    // Links object and window both ways: window_, and the toolkit's record of its windows with the
    // window's user data, where window_of finds the object. Throws std::bad_alloc when the record
    // cannot grow.
    static void bind(Window& object, HWND window);
    static void unbind(Window& object, HWND window) noexcept;
    static LRESULT message(Window& object, UINT message, WPARAM wparam, LPARAM lparam) {
        return object.on_message(message, wparam, lparam);
    }
    static bool command(Window& object, unsigned code) { return object.on_command(code); }
    static bool draw_item(Window& object, const DRAWITEMSTRUCT& item) { return object.on_draw_item(item); }
    static HBRUSH colour(Window& object, HDC dc) { return object.on_colour(dc); }
    static const std::function<void(const KeyPress&)>& key_press(const Entry& entry) noexcept {
        return entry.key_press_;
    }
    static const std::function<void()>& tick(const Timer& timer) noexcept { return timer.tick_; }
    static Entry& entry(DWORD_PTR data) noexcept { return *reinterpret_cast<Entry*>(data); }
    static bool refused(Entry& entry, const KeyPress& key) { return entry.refused_ && entry.refused_(key); }
    static std::uint32_t& refused_key(Entry& entry) noexcept { return entry.refused_key_; }
};

// Makes the dispatcher for run_on_gui_thread on the calling (GUI) thread, once.
void ensure_dispatcher();
// Ends it: pending and later work is refused.
void close_dispatcher();

// The next count posts of run_on_gui_thread fail as the system fails a post to a full queue (Windows
// refuses one beyond 10,000 queued messages; Wine takes any number), so a test can show the retry.
void refuse_next_posts(int count) noexcept;

// Whether run_event_loop is running (a destroyed main window then ends it).
bool loop_running() noexcept;

} // namespace toolkit::detail
