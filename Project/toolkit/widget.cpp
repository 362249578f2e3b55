// What every child control shares: placing, hiding, its text and its natural size.
#include "Project/platform/debug_output.h"
#include "Project/platform/window_query.h"
#include "Project/toolkit/internal.h"

namespace toolkit {

void Widget::place(double x, double y) {
    const Geometry natural = natural_size();
    place(x, y, natural.width, natural.height);
}

void Widget::place(double x, double y, double width, double height) {
    requested_ = {x, y, width, height};
    show_at(detail::pixel_rect(*parent_, requested_));
}

void Widget::show_at(const platform::rect& r) {
    platform::log_if_false(SetWindowPos(window_, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                                        SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW),
                           "SetWindowPos");
}

void Widget::hide() {
    ShowWindow(window_, SW_HIDE);
}

bool Widget::visible() const {
    // The widget's own state, whether or not its parents are shown yet.
    return (GetWindowLongPtrW(window_, GWL_STYLE) & WS_VISIBLE) != 0;
}

std::wstring Widget::text() const {
    return platform::window_text(window_);
}

void Widget::focus() {
    SetFocus(window_);
}

bool Widget::has_focus() const {
    return GetFocus() == window_;
}

Geometry Widget::natural_size() const {
    RECT r{};
    GetWindowRect(window_, &r);
    return {0, 0, static_cast<double>(r.right - r.left), static_cast<double>(r.bottom - r.top)};
}

} // namespace toolkit
