// Push buttons, drawn by the program in their style's colour.
#include "Project/platform/handles.h"
#include "Project/toolkit/internal.h"

namespace toolkit {

using detail::hwnd_of;

void Button::press() {
    if (on_press_) on_press_();
}

Geometry Button::natural_size() const {
    const SIZE size = detail::text_extent(detail::window_font(hwnd_of(window_)), text());
    return {0, 0, static_cast<double>(size.cx + 24), static_cast<double>(size.cy + 14)};
}

bool Button::on_command(unsigned code) {
    if (code != BN_CLICKED) return false;
    press();
    return true;
}

bool Button::on_draw_item(const void* what) {
    const auto& item = *static_cast<const DRAWITEMSTRUCT*>(what);
    if (item.CtlType != ODT_BUTTON) return false;
    HDC dc = item.hDC;
    RECT r = item.rcItem;
    const bool pressed = (item.itemState & ODS_SELECTED) != 0;
    colour fill = style_colour(style_);
    if (pressed) fill = RGB(GetRValue(fill) * 4 / 5, GetGValue(fill) * 4 / 5, GetBValue(fill) * 4 / 5);
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    {
        platform::unique_brush brush(CreateSolidBrush(fill));
        platform::unique_pen pen(CreatePen(PS_SOLID, 1, fill));
        platform::select_object with_brush(dc, brush.get());
        platform::select_object with_pen(dc, pen.get());
        RoundRect(dc, r.left, r.top, r.right, r.bottom, 6, 6);
    }
    const std::wstring caption = text();
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0xFF, 0xFF, 0xFF));
    platform::select_object with_font(dc, detail::window_font(item.hwndItem));
    DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &r,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if ((item.itemState & ODS_FOCUS) != 0 && (item.itemState & ODS_NOFOCUSRECT) == 0) {
        RECT focus = r;
        InflateRect(&focus, -3, -3);
        SetTextColor(dc, RGB(0xFF, 0xFF, 0xFF));
        DrawFocusRect(dc, &focus);
    }
    return true;
}

} // namespace toolkit
