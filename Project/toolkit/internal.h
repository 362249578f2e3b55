// Shared pieces of the toolkit's sources: window classes, fonts, and the handle/object links.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include "Project/toolkit/toolkit.h"

namespace toolkit::detail {

inline HWND hwnd_of(void* window) noexcept {
    return static_cast<HWND>(window);
}

// Registers the toolkit's window classes once per process; returns the module handle.
HINSTANCE instance();
constexpr const wchar_t* main_class = L"KestrovaMain";
constexpr const wchar_t* group_class = L"KestrovaGroup";
constexpr const wchar_t* canvas_class = L"KestrovaCanvas";
constexpr const wchar_t* dispatch_class = L"KestrovaDispatch";

// The two fonts of the theme: the system's message font, for every control and group caption, and
// the label font ("微软雅黑", 9 points). Both are sized for the layout's own DPI, 96 x rate.
enum class FontRole { message, label };

// The role's font for a control that shows text, in a layout at rate. The face asked for is kept
// while it shows every text given so far; once a text lacks glyphs in it, an installed Chinese face
// that shows them all takes its place for the controls made from then on. Fonts live for the life
// of the process.
HFONT font_for(FontRole role, double rate, std::wstring_view text);

// The font a control draws with (WM_GETFONT), or the stock GUI font.
HFONT window_font(HWND window);

// Handling shared by every window that holds controls: commands, owner-drawn buttons, label colours.
bool handle_container_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result);

// Text extent of text in font.
SIZE text_extent(HFONT font, std::wstring_view text);

// Whole pixels from a requested double position.
inline int to_pixels(double value) noexcept {
    return static_cast<int>(value < 0 ? value - 0.5 : value + 0.5);
}

// The widget object behind a control window (stored in GWLP_USERDATA).
inline Widget* widget_of(HWND window) noexcept {
    return reinterpret_cast<Widget*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// The user changed an entry's text: its variable follows.
void entry_changed(Entry& entry);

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
