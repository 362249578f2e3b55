// Labels: static texts in their style's colour, with a font of their own.
#include "Project/platform/debug_output.h"
#include "Project/toolkit/internal.h"

namespace toolkit {

void Label::set_text(std::wstring_view text) {
    platform::log_if_false(SetWindowTextW(window_, std::wstring(text).c_str()), "SetWindowTextW");
}

Geometry Label::natural_size() const {
    const SIZE size = detail::text_extent(detail::window_font(window_), text());
    return {0, 0, static_cast<double>(size.cx), static_cast<double>(size.cy)};
}

HBRUSH Label::on_colour(HDC dc) {
    SetTextColor(dc, style_colour(style_));
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    return GetSysColorBrush(COLOR_BTNFACE);
}

} // namespace toolkit
