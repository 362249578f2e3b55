// Labelled groups: a container window whose frame and caption are a real group box.
#include "Project/platform/debug_output.h"
#include "Project/toolkit/internal.h"

namespace toolkit {

Group::Group(Container* parent, std::wstring_view text, Style style)
    : Widget(parent), Container(static_cast<const Window&>(*this)), style_(style) {
    // A group's widgets belong to the same layout as the group itself.
    layout_rate_ = parent->layout_rate();
    HWND window =
        detail::create_window(this, WS_EX_CONTROLPARENT, detail::group_class, text,
                              WS_CHILD | WS_CLIPSIBLINGS, parent->self_.handle(), "CreateWindowEx(group)");
    // The frame and caption are a real group box, so the caption is the window text a reader finds.
    // It has no object: its notifications are left to the system.
    frame_ = detail::create_window(nullptr, 0, WC_BUTTONW, text,
                                   WS_CHILD | WS_CLIPSIBLINGS | BS_GROUPBOX | WS_VISIBLE, window,
                                   "CreateWindowEx");
    SendMessageW(frame_, WM_SETFONT,
                 reinterpret_cast<WPARAM>(detail::font_for(FontRole::message, layout_rate_, text)), FALSE);
}

void Group::show_at(const platform::rect& r) {
    // Under the widgets beside it, and its frame as large as itself.
    platform::log_if_false(SetWindowPos(window_, HWND_BOTTOM, r.left, r.top, r.right - r.left,
                                        r.bottom - r.top, SWP_NOACTIVATE | SWP_SHOWWINDOW),
                           "SetWindowPos");
    platform::log_if_false(
        SetWindowPos(frame_, HWND_BOTTOM, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOACTIVATE),
        "SetWindowPos");
}

void Group::child_added() {
    // A new child window goes to the bottom of its siblings; the frame must stay under all of them.
    platform::log_if_false(
        SetWindowPos(frame_, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE),
        "SetWindowPos");
}

platform::point Group::content_origin() const {
    // Inside the frame and below the caption, so no child covers the caption.
    const SIZE caption = detail::text_extent(detail::window_font(frame_), L"Ag");
    return {4, caption.cy + 2};
}

} // namespace toolkit
