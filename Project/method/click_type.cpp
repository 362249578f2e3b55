// The action behind the click-type radio buttons.
#include "Project/method/click_type.h"

#include <charconv>
#include <string>

namespace method {

void radiobutton_value(std::wstring_view value) {
    std::string digits;
    for (wchar_t c : value) {
        // Narrowing would keep only the low byte, turning U+0131 into the digit "1" (0x31).
        if (c > 0x7F) return;
        digits += static_cast<char>(c);
    }
    int number = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // Empty or overflowing text sets ec; "2x" parses as 2 but stops end at the x.
    if (ec != std::errc{} || end != digits.data() + digits.size()) return;
    r_v.store(number);
}

} // namespace method
