// The click type chosen with the radio buttons: 1 left, any other value right.
#pragma once
#include <atomic>
#include <string_view>

namespace method {

// The click type: 1 the left button, any other value the right one; the left to begin with.
inline constexpr int r_v_at_start = 1;
inline std::atomic<int> r_v{r_v_at_start};

// Sets r_v from the radio variable's text ("1" or "2"); a text that is no whole number leaves it.
void radiobutton_value(std::wstring_view value);

} // namespace method
