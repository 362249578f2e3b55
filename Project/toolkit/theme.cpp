// The theme: style names and colours, the two fonts, text measuring.

#include <cwchar>
#include <stdexcept>

#include "Project/logic/utf8.h"
#include "Project/platform/handles.h"
#include "Project/toolkit/internal.h"

namespace toolkit {

Style style_from_name(std::wstring_view name) {
    if (name == L"primary") return Style::primary;
    if (name == L"danger") return Style::danger;
    throw std::invalid_argument("unknown style \"" + logic::to_utf8(name) + "\"");
}

colour style_colour(Style style) {
    switch (style) {
    case Style::danger:
        return RGB(0xD7, 0x3A, 0x49);
    case Style::primary:
    default:
        return RGB(0x1F, 0x6F, 0xEB);
    }
}

colour colour_from_name(std::wstring_view name) {
    struct named {
        std::wstring_view name;
        colour value;
    };
    // Values as the X11 colour names define them.
    static constexpr named table[] = {
        {L"grey", RGB(0xBE, 0xBE, 0xBE)},  {L"gray", RGB(0xBE, 0xBE, 0xBE)}, {L"black", RGB(0, 0, 0)},
        {L"white", RGB(0xFF, 0xFF, 0xFF)}, {L"red", RGB(0xFF, 0, 0)},        {L"blue", RGB(0, 0, 0xFF)},
    };
    for (const named& entry : table)
        if (entry.name == name) return entry.value;
    throw std::invalid_argument("unknown colour \"" + logic::to_utf8(name) + "\"");
}

FontInfo font_of(const Widget& widget) {
    FontInfo info;
    HFONT font =
        reinterpret_cast<HFONT>(SendMessageW(reinterpret_cast<HWND>(widget.handle()), WM_GETFONT, 0, 0));
    if (font == nullptr) return info;
    LOGFONTW logfont{};
    if (GetObjectW(font, sizeof logfont, &logfont) == 0) return info;
    info.face = logfont.lfFaceName;
    info.height = logfont.lfHeight;
    platform::window_dc screen(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen.get(), LOGPIXELSY) : 96;
    const long pixels = logfont.lfHeight < 0 ? -logfont.lfHeight : logfont.lfHeight;
    info.point_size = MulDiv(static_cast<int>(pixels), 72, dpi);
    return info;
}

namespace detail {

HFONT default_font() {
    static const platform::unique_font font = [] {
        NONCLIENTMETRICSW metrics{};
        metrics.cbSize = sizeof metrics;
        if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
            return platform::unique_font(CreateFontIndirectW(&metrics.lfMessageFont));
        return platform::unique_font();
    }();
    return font ? font.get() : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

HFONT label_font() {
    static const platform::unique_font font = [] {
        platform::window_dc screen(nullptr);
        const int dpi = screen ? GetDeviceCaps(screen.get(), LOGPIXELSY) : 96;
        LOGFONTW logfont{};
        // 9 points at the display's DPI: the same point size at every scale rate.
        logfont.lfHeight = -MulDiv(9, dpi, 72);
        logfont.lfWeight = FW_NORMAL;
        logfont.lfCharSet = DEFAULT_CHARSET;
        logfont.lfQuality = CLEARTYPE_QUALITY;
        wcsncpy(logfont.lfFaceName, L"微软雅黑", LF_FACESIZE - 1);
        return platform::unique_font(CreateFontIndirectW(&logfont));
    }();
    return font ? font.get() : default_font();
}

SIZE text_extent(HFONT font, std::wstring_view text) {
    SIZE size{0, 0};
    platform::window_dc screen(nullptr);
    if (!screen) return size;
    platform::select_object selected(screen.get(), font);
    RECT bounds{0, 0, 0, 0};
    std::wstring copy(text.empty() ? std::wstring_view(L" ") : text);
    DrawTextW(screen.get(), copy.c_str(), static_cast<int>(copy.size()), &bounds,
              DT_CALCRECT | DT_NOPREFIX | DT_LEFT);
    size.cx = text.empty() ? 0 : bounds.right - bounds.left;
    size.cy = bounds.bottom - bounds.top;
    return size;
}

} // namespace detail
} // namespace toolkit
