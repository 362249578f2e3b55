// The click type chosen with the radio buttons: 1 left, any other value right; and where the click
// lands, chosen with the radio buttons of "点击位置".
#pragma once
#include <atomic>
#include <string_view>

namespace method {

// The click type: 1 the left button, any other value the right one; the left to begin with.
inline constexpr int r_v_at_start = 1;
inline std::atomic<int> r_v{r_v_at_start};

// Sets r_v from the radio variable's text ("1" or "2"); a text that is no whole number leaves it.
void radiobutton_value(std::wstring_view value);

// Where the press and the release land: the client point (0, 0) of the target ("窗口左上角"), or the
// point where the finder was let go over it ("拾取时的位置"). The corner to begin with, as lParam 0.
enum class click_position : int { corner = 1, pick_point = 2 };
inline std::atomic<click_position> click_position_choice{click_position::corner};

// Sets click_position_choice from the radio variable's text: "2" the picked point, any other whole
// number the corner; a text that is no whole number leaves it. A run takes it when it begins.
void click_position_value(std::wstring_view value);

} // namespace method
