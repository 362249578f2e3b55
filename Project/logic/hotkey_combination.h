// Hotkeys with modifiers: a key pressed while Ctrl, Alt, Shift or the Windows key are held, named and
// read back as one text ("CTRL+F6", "CTRL+SHIFT+S").
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace logic {

// The modifiers held, either side of each, as bits.
enum modifier_bits : std::uint8_t {
    no_modifiers = 0,
    ctrl_held = 1,
    alt_held = 2,
    shift_held = 4,
    win_held = 8,
};

// Whether the key name (as key_name gives it, upper case) is one of the modifier keys themselves:
// "CTRL_L", "ALT_R", "SHIFT", "WIN_L", ...
bool is_modifier_name(std::wstring_view key_name);

// The hotkey's name: the held modifiers in the fixed order CTRL, ALT, SHIFT, WIN, each followed by
// "+", then the key's own name. No modifiers: the key's name alone, as a plain hotkey is named.
std::wstring combination_name(std::uint8_t modifiers, std::wstring_view key_name);

// A hotkey text read back: the modifiers its leading "CTRL+", "ALT+", "SHIFT+" and "WIN+" name, and
// where the key's own name begins. A text without them (every plain key, "CTRL_L" included) has no
// modifiers and its key begins at 0. A modifier named twice, out of order, or with nothing after it
// is no prefix: it stays part of the key's name, which then matches no key.
struct combination {
    std::uint8_t modifiers = no_modifiers;
    std::size_t key_at = 0;
};
combination split_combination(std::wstring_view text) noexcept;

} // namespace logic
