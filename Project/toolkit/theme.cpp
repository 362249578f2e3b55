// The theme: style names and colours, the fonts for the layout's DPI and its texts, text measuring.

#include <cmath>
#include <cwchar>
#include <map>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "Project/logic/font_choice.h"
#include "Project/logic/utf8.h"
#include "Project/platform/fonts.h"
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
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(widget.handle(), WM_GETFONT, 0, 0));
    if (font == nullptr) return info;
    LOGFONTW logfont{};
    if (GetObjectW(font, sizeof logfont, &logfont) == 0) return info;
    info.face = logfont.lfFaceName;
    info.height = logfont.lfHeight;
    // Points at the DPI the layout is drawn for, which is what the font was made for.
    const double rate = widget.parent() != nullptr ? widget.parent()->layout_rate() : 1.0;
    const long pixels = logfont.lfHeight < 0 ? -logfont.lfHeight : logfont.lfHeight;
    info.point_size = static_cast<int>(std::lround(pixels * 72.0 / (96.0 * rate)));
    return info;
}

namespace detail {

namespace {

// The font a role asks for, before any check of its glyphs, for a layout at rate.
LOGFONTW asked_font(FontRole role, double rate) {
    LOGFONTW logfont{};
    if (role == FontRole::label) {
        logfont.lfHeight = logic::label_font_height(rate);
        logfont.lfWeight = FW_NORMAL;
        logfont.lfCharSet = DEFAULT_CHARSET;
        logfont.lfQuality = CLEARTYPE_QUALITY;
        wcsncpy(logfont.lfFaceName, L"微软雅黑", LF_FACESIZE - 1);
        return logfont;
    }
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        logfont = metrics.lfMessageFont;
    } else {
        GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof logfont, &logfont);
    }
    // The system made its message font for the DPI this process is told; the layout has its own.
    platform::window_dc screen(nullptr);
    const int made_for = screen ? GetDeviceCaps(screen.get(), LOGPIXELSY) : 96;
    logfont.lfHeight = logic::rescale_font_height(logfont.lfHeight, made_for, rate);
    return logfont;
}

// One role at one size: the font in use, and every text that was shown in it so far, so that a
// replacement is chosen for all of them and not only for the text that the current font lacks.
struct Choice {
    LOGFONTW logfont{};
    HFONT font = nullptr;
    std::wstring shown;
};

std::map<std::pair<FontRole, long>, Choice>& choices() {
    static std::map<std::pair<FontRole, long>, Choice> table;
    return table;
}

// Fonts live for the life of the process: a widget keeps the font it was made with.
HFONT keep(const LOGFONTW& logfont) {
    static std::vector<platform::unique_font> made;
    platform::unique_font font(CreateFontIndirectW(&logfont));
    if (!font) return nullptr;
    made.push_back(std::move(font));
    return made.back().get();
}

const std::vector<platform::installed_face>& installed_chinese_faces() {
    static const std::vector<platform::installed_face> faces = platform::chinese_faces();
    return faces;
}

// Wine has no "微软雅黑", and its message font has no Chinese: the first installed face that shows
// text, the faces Windows ships first, made at the size and weight asked for.
std::optional<std::pair<LOGFONTW, HFONT>> chinese_font_showing(const LOGFONTW& asked,
                                                               std::wstring_view text) {
    std::vector<std::wstring> names;
    for (const platform::installed_face& face : installed_chinese_faces())
        names.push_back(face.name);
    for (const std::wstring& name : logic::chinese_face_order(names)) {
        LOGFONTW candidate = asked;
        wcsncpy(candidate.lfFaceName, name.c_str(), LF_FACESIZE - 1);
        candidate.lfFaceName[LF_FACESIZE - 1] = L'\0';
        for (const platform::installed_face& face : installed_chinese_faces())
            if (face.name == name) candidate.lfCharSet = face.charset;
        if (!platform::font_shows(candidate, text)) continue;
        if (HFONT font = keep(candidate)) return std::pair{candidate, font};
    }
    return std::nullopt;
}

} // namespace

HFONT font_for(FontRole role, double rate, std::wstring_view text) {
    const LOGFONTW asked = asked_font(role, rate);
    Choice& choice = choices()[{role, asked.lfHeight}];
    if (choice.font == nullptr) {
        choice.logfont = asked;
        choice.font = keep(asked);
        if (choice.font == nullptr) return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    }
    if (platform::font_shows(choice.logfont, text)) {
        choice.shown += text;
        return choice.font;
    }
    choice.shown += text;
    // With no face that shows them all, the font stays as it was.
    if (const auto replacement = chinese_font_showing(asked, choice.shown)) {
        choice.logfont = replacement->first;
        choice.font = replacement->second;
    }
    return choice.font;
}

HFONT question_box_font(std::wstring_view text) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return nullptr;
    // The box is laid out by the system at its own DPI, so its font keeps the system's size.
    if (platform::font_shows(metrics.lfMessageFont, text)) return nullptr;
    static std::map<std::wstring, HFONT> made;
    const std::wstring key(text);
    if (const auto found = made.find(key); found != made.end()) return found->second;
    const auto replacement = chinese_font_showing(metrics.lfMessageFont, text);
    HFONT font = replacement ? replacement->second : nullptr;
    made.emplace(key, font);
    return font;
}

HFONT window_font(HWND window) {
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
    return font != nullptr ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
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
