// Font heights for the layout's DPI, and the preference among Chinese faces.
#include "Project/logic/font_choice.h"

#include <algorithm>
#include <cmath>

namespace logic {

namespace {

long round_half_away(double value) {
    return static_cast<long>(value < 0 ? value - 0.5 : value + 0.5);
}

bool same_face(const std::wstring& a, const std::wstring& b) {
    auto lower = [](wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](wchar_t x, wchar_t y) { return lower(x) == lower(y); });
}

} // namespace

long label_font_height(double rate) {
    // 9 points of 1/72 inch at 96 x rate dots per inch: 9 x 96 / 72 = 12 pixels per unit of rate.
    return -round_half_away(12.0 * rate);
}

long rescale_font_height(long height, int made_for_dpi, double rate) {
    if (made_for_dpi <= 0) return height;
    return round_half_away(static_cast<double>(height) * 96.0 * rate / made_for_dpi);
}

const std::vector<std::wstring>& preferred_chinese_faces() {
    // Windows' own Chinese UI faces first (by both of their names), then the sans-serif faces that
    // Linux distributions install for Chinese, for Wine.
    static const std::vector<std::wstring> faces = {
        L"Microsoft YaHei UI",
        L"Microsoft YaHei",
        L"微软雅黑",
        L"DengXian",
        L"等线",
        L"SimHei",
        L"黑体",
        L"SimSun",
        L"宋体",
        L"Noto Sans CJK SC",
        L"Source Han Sans SC",
        L"WenQuanYi Micro Hei",
        L"WenQuanYi Zen Hei",
        L"Droid Sans Fallback",
    };
    return faces;
}

std::vector<std::wstring> chinese_face_order(const std::vector<std::wstring>& installed) {
    std::vector<std::wstring> order;
    auto add = [&](const std::wstring& face) {
        if (face.empty() || face.front() == L'@') return;
        if (std::none_of(order.begin(), order.end(),
                         [&](const std::wstring& f) { return same_face(f, face); }))
            order.push_back(face);
    };
    for (const std::wstring& preferred : preferred_chinese_faces())
        for (const std::wstring& face : installed)
            if (same_face(face, preferred)) add(face);
    for (const std::wstring& face : installed)
        add(face);
    return order;
}

} // namespace logic
