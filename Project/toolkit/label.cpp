// Labels: static texts in their style's colour, with a font of their own.
#include "Project/toolkit/internal.h"

namespace toolkit {

using detail::hwnd_of;

void Label::set_text(std::wstring_view text) {
    SetWindowTextW(hwnd_of(window_), std::wstring(text).c_str());
}

Geometry Label::natural_size() const {
    const SIZE size = detail::text_extent(detail::window_font(hwnd_of(window_)), text());
    return {0, 0, static_cast<double>(size.cx), static_cast<double>(size.cy)};
}

void* Label::on_colour(void* device) {
    HDC dc = static_cast<HDC>(device);
    SetTextColor(dc, style_colour(style_));
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    return GetSysColorBrush(COLOR_BTNFACE);
}

} // namespace toolkit
