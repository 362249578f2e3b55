// Stable, layout-independent names of keys, from virtual-key and scan codes.
#pragma once
#include <cstdint>
#include <string>

namespace logic {

// The key's name in upper case: "X" for the X key, "F2", "SPACE", "ENTER", "LEFT", "SHIFT", "NUMPAD5", ...
// extended tells the hook's LLKHF_EXTENDED flag (it tells the keypad's Enter from the main one, and so on).
// Empty for a key without a name; an empty name is never a hotkey.
std::wstring key_name(std::uint32_t virtual_key, std::uint32_t scan_code, bool extended);

// Upper case of a key name or a field text, for comparison (ASCII letters only; other text unchanged).
std::wstring upper(std::wstring_view text);

} // namespace logic
