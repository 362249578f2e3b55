// The actions behind the click-type and the click-position radio buttons.
#include "Project/method/click_type.h"

#include <charconv>
#include <optional>
#include <string>

namespace method {
namespace {

std::optional<int> whole_number(std::wstring_view value) {
    std::string digits;
    for (wchar_t c : value) {
        if (c > 0x7F) return std::nullopt;
        digits += static_cast<char>(c);
    }
    int number = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (ec != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    return number;
}

} // namespace

void radiobutton_value(std::wstring_view value) {
    if (const std::optional<int> number = whole_number(value)) r_v.store(*number);
}

void click_position_value(std::wstring_view value) {
    if (const std::optional<int> number = whole_number(value))
        click_position_choice.store(*number == 2 ? click_position::pick_point : click_position::corner);
}

} // namespace method
