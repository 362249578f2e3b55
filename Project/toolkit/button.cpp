// Push buttons, drawn by the program in their style's colour.
#include "Project/platform/debug_output.h"
#include "Project/platform/handles.h"
#include "Project/toolkit/internal.h"

namespace toolkit {

namespace {

constexpr UINT_PTR enter_hook_id = 2;

// The system's button is pressed with Space; here Enter is Space to it, down and up, so the button
// shows itself pushed while Enter is held and is pressed when Enter comes up.
LRESULT CALLBACK enter_as_space(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                DWORD_PTR) noexcept {
    switch (message) {
    case WM_GETDLGCODE:
        // Asked by the dialog manager, which would otherwise take Enter for the window's default button.
        if (const auto* key = reinterpret_cast<const MSG*>(lparam);
            key != nullptr && key->message == WM_KEYDOWN && key->wParam == VK_RETURN)
            return DLGC_WANTMESSAGE | DefSubclassProc(window, message, wparam, lparam);
        break;
    case WM_KEYDOWN:
    case WM_KEYUP:
        if (wparam == VK_RETURN) return DefSubclassProc(window, message, VK_SPACE, lparam);
        break;
    case WM_NCDESTROY:
        platform::log_if_false(RemoveWindowSubclass(window, &enter_as_space, enter_hook_id),
                               "RemoveWindowSubclass");
        break;
    }
    return DefSubclassProc(window, message, wparam, lparam);
}

} // namespace

void Button::press() {
    if (on_press_) on_press_();
}

void Button::take_enter() {
    platform::log_if_false(SetWindowSubclass(window_, &enter_as_space, enter_hook_id, 0),
                           "SetWindowSubclass");
}

Geometry Button::natural_size() const {
    const SIZE size = detail::text_extent(detail::window_font(window_), text());
    return {0, 0, static_cast<double>(size.cx + 24), static_cast<double>(size.cy + 14)};
}

bool Button::on_command(unsigned code) {
    if (code != BN_CLICKED) return false;
    press();
    return true;
}

bool Button::on_draw_item(const DRAWITEMSTRUCT& item) {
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
