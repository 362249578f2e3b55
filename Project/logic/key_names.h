// Stable, layout-independent names of keys, from virtual-key and scan codes.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace logic {

// The key's name in upper case, from the codes a low-level keyboard hook reports; extended is
// its LLKHF_EXTENDED flag. Letters "A".."Z", digits "0".."9", "F1".."F24", "SPACE", "ENTER" and
// "NUMPAD_ENTER" (the keypad's, told by the extended flag), "TAB", "ESCAPE", "BACKSPACE",
// "LEFT", "RIGHT", "UP", "DOWN", "INSERT", "DELETE", "HOME", "END", "PAGE_UP", "PAGE_DOWN"
// (also when the keypad sends them with Num Lock off), "SHIFT_L"/"SHIFT_R", "CTRL_L"/"CTRL_R",
// "ALT_L"/"ALT_R", "WIN_L"/"WIN_R", "MENU", "CAPS_LOCK", "NUM_LOCK", "SCROLL_LOCK",
// "PRINT_SCREEN", "PAUSE", "BREAK", "NUMPAD0".."NUMPAD9", "NUMPAD_MULTIPLY", "NUMPAD_ADD",
// "NUMPAD_SUBTRACT", "NUMPAD_DECIMAL", "NUMPAD_DIVIDE", the punctuation keys by what they show
// on a US keyboard ("SEMICOLON", "EQUAL", "COMMA", "MINUS", "PERIOD", "SLASH", "GRAVE",
// "BRACKET_LEFT", "BACKSLASH", "BRACKET_RIGHT", "APOSTROPHE", "OEM_8", "OEM_102"), and the
// browser, media, launch and input-method keys.
// The generic VK_CONTROL and VK_MENU take their side from the extended flag, VK_SHIFT from the
// scan code (0x2A left, 0x36 right; plain "SHIFT" for another). A virtual key of 0 or 0xFF is
// named from its set-1 scan code, with the same names. Empty for a key without a name; an empty
// name is never a hotkey.
std::wstring key_name(std::uint32_t virtual_key, std::uint32_t scan_code, bool extended);

// Whether the key, by its virtual-key code, can edit a number typed into a field: a digit of the
// main block or the keypad, the point, plus and minus keys of either, E (of an exponent), Space,
// Backspace, Delete, Home, End and the four arrows. The plus, minus and point keys are the ones
// Windows names so on every keyboard layout.
bool edits_a_number(std::uint32_t virtual_key);

// Upper case of a key name or a field text, for comparison (ASCII letters only; other text unchanged).
std::wstring upper(std::wstring_view text);

} // namespace logic
