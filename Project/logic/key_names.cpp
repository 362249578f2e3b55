// Key names from virtual-key and scan codes, without the keyboard layout's characters.
#include "Project/logic/key_names.h"

#include <iterator>

namespace logic {
namespace {

// Virtual-key codes as Windows defines them (WinUser.h); written out so that this file needs no
// Windows header.
namespace vk {
// The trailing underscore in return_ and delete_ is needed because return and delete are C++
// keywords. A code with no constant here, such as 0x0A, reaches the default of the name switch and
// gets an empty name.
constexpr std::uint32_t cancel = 0x03, back = 0x08, tab = 0x09, clear = 0x0C, return_ = 0x0D;
constexpr std::uint32_t shift = 0x10, control = 0x11, menu = 0x12, pause = 0x13, capital = 0x14;
constexpr std::uint32_t kana = 0x15, ime_on = 0x16, junja = 0x17, final_ = 0x18, kanji = 0x19, ime_off = 0x1A;
constexpr std::uint32_t escape = 0x1B, convert = 0x1C, nonconvert = 0x1D, accept = 0x1E, modechange = 0x1F;
constexpr std::uint32_t space = 0x20, prior = 0x21, next = 0x22, end = 0x23, home = 0x24;
constexpr std::uint32_t left = 0x25, up = 0x26, right = 0x27, down = 0x28;
constexpr std::uint32_t select = 0x29, print = 0x2A, execute = 0x2B, snapshot = 0x2C;
constexpr std::uint32_t insert = 0x2D, delete_ = 0x2E, help = 0x2F;
// These codes equal the ASCII codes of the characters '0'..'9' and 'A'..'Z', which is what lets a
// name be made from the code by a cast. Only the ends of each run are needed, as the codes between
// are contiguous.
constexpr std::uint32_t digit_0 = 0x30, digit_9 = 0x39, letter_a = 0x41, letter_z = 0x5A;
constexpr std::uint32_t lwin = 0x5B, rwin = 0x5C, apps = 0x5D, sleep = 0x5F;
constexpr std::uint32_t numpad0 = 0x60, numpad9 = 0x69;
constexpr std::uint32_t multiply = 0x6A, add = 0x6B, separator = 0x6C, subtract = 0x6D, decimal = 0x6E,
                        divide = 0x6F;
// The run 0x70..0x87 holds exactly 24 codes, so the number of a function key follows from its
// distance to f1.
constexpr std::uint32_t f1 = 0x70, f24 = 0x87;
constexpr std::uint32_t numlock = 0x90, scroll = 0x91;
// The codes that already tell the side. The generic shift, control and menu above need the scan
// code or the extended flag for that.
constexpr std::uint32_t lshift = 0xA0, rshift = 0xA1, lcontrol = 0xA2, rcontrol = 0xA3, lmenu = 0xA4,
                        rmenu = 0xA5;
constexpr std::uint32_t browser_back = 0xA6, browser_forward = 0xA7, browser_refresh = 0xA8,
                        browser_stop = 0xA9, browser_search = 0xAA, browser_favorites = 0xAB,
                        browser_home = 0xAC;
constexpr std::uint32_t volume_mute = 0xAD, volume_down = 0xAE, volume_up = 0xAF;
constexpr std::uint32_t media_next_track = 0xB0, media_prev_track = 0xB1, media_stop = 0xB2,
                        media_play_pause = 0xB3;
constexpr std::uint32_t launch_mail = 0xB4, launch_media_select = 0xB5, launch_app1 = 0xB6,
                        launch_app2 = 0xB7;
constexpr std::uint32_t oem_1 = 0xBA, oem_plus = 0xBB, oem_comma = 0xBC, oem_minus = 0xBD, oem_period = 0xBE,
                        oem_2 = 0xBF, oem_3 = 0xC0;
constexpr std::uint32_t oem_4 = 0xDB, oem_5 = 0xDC, oem_6 = 0xDD, oem_7 = 0xDE, oem_8 = 0xDF, oem_102 = 0xE2;
constexpr std::uint32_t none = 0xFF; // what some keyboards report for a key without a virtual key
} // namespace vk

// Set-1 scan codes of the left and right Shift keys; the hook reports both with VK_SHIFT at times.
constexpr std::uint32_t scan_left_shift = 0x2A;
constexpr std::uint32_t scan_right_shift = 0x36;

// Appends a number of one or two digits to the prefix. The number must be below 100, as the tens
// digit is a single character; the callers pass 0..9 for the keypad and 1..24 for the function
// keys.
std::wstring numbered(const wchar_t* prefix, std::uint32_t number) {
    std::wstring name(prefix);
    // The tens digit is left out below 10, so 7 gives "F7" and not "F07", while 24 gives '2' and
    // then '4'.
    if (number >= 10) name += static_cast<wchar_t>(L'0' + number / 10);
    name += static_cast<wchar_t>(L'0' + number % 10);
    return name;
}

// Names by virtual key. The extended flag only matters where one virtual key stands for two keys.
std::wstring name_of_virtual_key(std::uint32_t key, std::uint32_t scan_code, bool extended) {
    // Only the upper-case codes are letters here: 0x61, which is 'a' in ASCII, is the keypad's 1
    // as a virtual key and is caught by the keypad range below.
    if (key >= vk::letter_a && key <= vk::letter_z) return std::wstring(1, static_cast<wchar_t>(key));
    if (key >= vk::digit_0 && key <= vk::digit_9) return std::wstring(1, static_cast<wchar_t>(key));
    if (key >= vk::numpad0 && key <= vk::numpad9) return numbered(L"NUMPAD", key - vk::numpad0);
    // The offset starts at 0 but the key names start at 1, hence the + 1: 0x7B - 0x70 + 1 = 12
    // gives "F12".
    if (key >= vk::f1 && key <= vk::f24) return numbered(L"F", key - vk::f1 + 1);
    // One key a line reads best here.
    // clang-format off
    switch (key) {
    // Windows gives both Enter keys the same virtual key, so the extended flag is the one thing
    // here that tells the keypad's from the main one.
    case vk::return_: return extended ? L"NUMPAD_ENTER" : L"ENTER";
    case vk::shift:
        // Either Shift: its scan code tells which, when there is one.
        if (scan_code == scan_left_shift) return L"SHIFT_L";
        if (scan_code == scan_right_shift) return L"SHIFT_R";
        // Any other scan code, 0 included, ends here. This name has no side, so it equals neither
        // "SHIFT_L" nor "SHIFT_R" in a comparison.
        return L"SHIFT";
    // There is no name without a side for Ctrl and Alt: an event without the extended flag counts
    // as the left key.
    case vk::control: return extended ? L"CTRL_R" : L"CTRL_L";
    case vk::menu: return extended ? L"ALT_R" : L"ALT_L";
    case vk::lshift: return L"SHIFT_L";
    case vk::rshift: return L"SHIFT_R";
    // A sided code settles the name alone, whatever the flag says, and gives the same text as the
    // generic code does for that side.
    case vk::lcontrol: return L"CTRL_L";
    case vk::rcontrol: return L"CTRL_R";
    case vk::lmenu: return L"ALT_L";
    case vk::rmenu: return L"ALT_R";
    case vk::lwin: return L"WIN_L";
    case vk::rwin: return L"WIN_R";
    case vk::apps: return L"MENU";
    case vk::cancel: return L"BREAK";
    case vk::back: return L"BACKSPACE";
    case vk::tab: return L"TAB";
    // The keypad's 5 sends this code while Num Lock is off; with Num Lock on it sends the code of
    // numpad5 and is named in the range test above.
    case vk::clear: return L"CLEAR";
    case vk::pause: return L"PAUSE";
    case vk::capital: return L"CAPS_LOCK";
    case vk::kana: return L"KANA";
    case vk::ime_on: return L"IME_ON";
    case vk::junja: return L"JUNJA";
    case vk::final_: return L"FINAL";
    case vk::kanji: return L"KANJI";
    case vk::ime_off: return L"IME_OFF";
    case vk::escape: return L"ESCAPE";
    case vk::convert: return L"CONVERT";
    case vk::nonconvert: return L"NONCONVERT";
    case vk::accept: return L"ACCEPT";
    case vk::modechange: return L"MODE_CHANGE";
    case vk::space: return L"SPACE";
    // The navigation keys keep their names also when the keypad sends them with Num Lock off.
    case vk::prior: return L"PAGE_UP";
    case vk::next: return L"PAGE_DOWN";
    case vk::end: return L"END";
    case vk::home: return L"HOME";
    case vk::left: return L"LEFT";
    case vk::up: return L"UP";
    case vk::right: return L"RIGHT";
    case vk::down: return L"DOWN";
    case vk::select: return L"SELECT";
    case vk::print: return L"PRINT";
    case vk::execute: return L"EXECUTE";
    // The Print Screen key sends this code; the print code 0x2A is another key and keeps its own
    // name.
    case vk::snapshot: return L"PRINT_SCREEN";
    case vk::insert: return L"INSERT";
    case vk::delete_: return L"DELETE";
    case vk::help: return L"HELP";
    case vk::sleep: return L"SLEEP";
    case vk::multiply: return L"NUMPAD_MULTIPLY";
    case vk::add: return L"NUMPAD_ADD";
    case vk::separator: return L"NUMPAD_SEPARATOR";
    case vk::subtract: return L"NUMPAD_SUBTRACT";
    case vk::decimal: return L"NUMPAD_DECIMAL";
    case vk::divide: return L"NUMPAD_DIVIDE";
    case vk::numlock: return L"NUM_LOCK";
    case vk::scroll: return L"SCROLL_LOCK";
    case vk::browser_back: return L"BROWSER_BACK";
    case vk::browser_forward: return L"BROWSER_FORWARD";
    case vk::browser_refresh: return L"BROWSER_REFRESH";
    case vk::browser_stop: return L"BROWSER_STOP";
    case vk::browser_search: return L"BROWSER_SEARCH";
    case vk::browser_favorites: return L"BROWSER_FAVORITES";
    case vk::browser_home: return L"BROWSER_HOME";
    case vk::volume_mute: return L"VOLUME_MUTE";
    case vk::volume_down: return L"VOLUME_DOWN";
    case vk::volume_up: return L"VOLUME_UP";
    // The media, volume, mail and browser home names also stand in the extended column of
    // scan_names. Change a text in both places, or one key gets two names depending on whether its
    // event carries a virtual key.
    case vk::media_next_track: return L"MEDIA_NEXT";
    case vk::media_prev_track: return L"MEDIA_PREVIOUS";
    case vk::media_stop: return L"MEDIA_STOP";
    case vk::media_play_pause: return L"MEDIA_PLAY_PAUSE";
    case vk::launch_mail: return L"LAUNCH_MAIL";
    case vk::launch_media_select: return L"LAUNCH_MEDIA";
    case vk::launch_app1: return L"LAUNCH_APP1";
    case vk::launch_app2: return L"LAUNCH_APP2";
    // The punctuation keys by what they show on a US keyboard, whatever the layout puts there.
    case vk::oem_1: return L"SEMICOLON";
    // Named for the unshifted character of the US key, so the plus of the main block is "EQUAL"
    // while the keypad's plus is "NUMPAD_ADD".
    case vk::oem_plus: return L"EQUAL";
    case vk::oem_comma: return L"COMMA";
    case vk::oem_minus: return L"MINUS";
    case vk::oem_period: return L"PERIOD";
    case vk::oem_2: return L"SLASH";
    case vk::oem_3: return L"GRAVE";
    case vk::oem_4: return L"BRACKET_LEFT";
    case vk::oem_5: return L"BACKSLASH";
    case vk::oem_6: return L"BRACKET_RIGHT";
    case vk::oem_7: return L"APOSTROPHE";
    case vk::oem_8: return L"OEM_8";
    case vk::oem_102: return L"OEM_102";
    // A virtual key that is present but unlisted gives an empty name. The scan code is not tried
    // as a second choice, even when scan_names has an entry for it.
    default: return {};
    }
    // clang-format on
}

// The one or two keys that share a set-1 scan code. The pointers refer to string literals, which
// live as long as the program, so nothing is owned; nullptr means that no key is named for that
// form.
struct ScanName {
    const wchar_t* plain;    // without the extended flag
    // The separate navigation keys share their codes with the keypad and differ by this prefix
    // alone: 0x47 is "NUMPAD7" without it and "HOME" with it.
    const wchar_t* extended; // with it (E0-prefixed)
};

// Set-1 scan codes 0x00..0x7B, for a key event that carries no virtual key. Each name is the one
// the virtual key of that key gives, so both ways of naming a key agree.
// Four codes a row, as the offsets on the left say.
// clang-format off
constexpr ScanName scan_names[] = {
    /* 00 */ {nullptr, nullptr}, {L"ESCAPE", nullptr}, {L"1", nullptr}, {L"2", nullptr},
    /* 04 */ {L"3", nullptr}, {L"4", nullptr}, {L"5", nullptr}, {L"6", nullptr},
    /* 08 */ {L"7", nullptr}, {L"8", nullptr}, {L"9", nullptr}, {L"0", nullptr},
    /* 0C */ {L"MINUS", nullptr}, {L"EQUAL", nullptr}, {L"BACKSPACE", nullptr}, {L"TAB", nullptr},
    /* 10 */ {L"Q", L"MEDIA_PREVIOUS"}, {L"W", nullptr}, {L"E", nullptr}, {L"R", nullptr},
    /* 14 */ {L"T", nullptr}, {L"Y", nullptr}, {L"U", nullptr}, {L"I", nullptr},
    /* 18 */ {L"O", nullptr}, {L"P", L"MEDIA_NEXT"}, {L"BRACKET_LEFT", nullptr}, {L"BRACKET_RIGHT", nullptr},
    /* 1C */ {L"ENTER", L"NUMPAD_ENTER"}, {L"CTRL_L", L"CTRL_R"}, {L"A", nullptr}, {L"S", nullptr},
    /* 20 */ {L"D", L"VOLUME_MUTE"}, {L"F", nullptr}, {L"G", L"MEDIA_PLAY_PAUSE"}, {L"H", nullptr},
    /* 24 */ {L"J", L"MEDIA_STOP"}, {L"K", nullptr}, {L"L", nullptr}, {L"SEMICOLON", nullptr},
    /* 28 */ {L"APOSTROPHE", nullptr}, {L"GRAVE", nullptr}, {L"SHIFT_L", nullptr}, {L"BACKSLASH", nullptr},
    /* 2C */ {L"Z", nullptr}, {L"X", nullptr}, {L"C", L"VOLUME_DOWN"}, {L"V", nullptr},
    /* 30 */ {L"B", L"VOLUME_UP"}, {L"N", nullptr}, {L"M", L"BROWSER_HOME"}, {L"COMMA", nullptr},
    /* 34 */ {L"PERIOD", nullptr}, {L"SLASH", L"NUMPAD_DIVIDE"}, {L"SHIFT_R", nullptr},
    /* 37 */ {L"NUMPAD_MULTIPLY", L"PRINT_SCREEN"},
    /* 38 */ {L"ALT_L", L"ALT_R"}, {L"SPACE", nullptr}, {L"CAPS_LOCK", nullptr}, {L"F1", nullptr},
    /* 3C */ {L"F2", nullptr}, {L"F3", nullptr}, {L"F4", nullptr}, {L"F5", nullptr},
    /* 40 */ {L"F6", nullptr}, {L"F7", nullptr}, {L"F8", nullptr}, {L"F9", nullptr},
    /* 44 */ {L"F10", nullptr}, {L"NUM_LOCK", L"NUM_LOCK"}, {L"SCROLL_LOCK", L"BREAK"}, {L"NUMPAD7", L"HOME"},
    /* 48 */ {L"NUMPAD8", L"UP"}, {L"NUMPAD9", L"PAGE_UP"}, {L"NUMPAD_SUBTRACT", nullptr}, {L"NUMPAD4", L"LEFT"},
    /* 4C */ {L"NUMPAD5", nullptr}, {L"NUMPAD6", L"RIGHT"}, {L"NUMPAD_ADD", nullptr}, {L"NUMPAD1", L"END"},
    /* 50 */ {L"NUMPAD2", L"DOWN"}, {L"NUMPAD3", L"PAGE_DOWN"}, {L"NUMPAD0", L"INSERT"},
    /* 53 */ {L"NUMPAD_DECIMAL", L"DELETE"},
    /* 54 */ {nullptr, nullptr}, {nullptr, nullptr}, {L"OEM_102", nullptr}, {L"F11", nullptr},
    /* 58 */ {L"F12", nullptr}, {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, L"WIN_L"},
    /* 5C */ {nullptr, L"WIN_R"}, {nullptr, L"MENU"}, {nullptr, nullptr}, {nullptr, L"SLEEP"},
    /* 60 */ {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr},
    /* 64 */ {L"F13", nullptr}, {L"F14", nullptr}, {L"F15", nullptr}, {L"F16", nullptr},
    /* 68 */ {L"F17", nullptr}, {L"F18", nullptr}, {L"F19", nullptr}, {L"F20", nullptr},
    /* 6C */ {L"F21", L"LAUNCH_MAIL"}, {L"F22", L"LAUNCH_MEDIA"}, {L"F23", nullptr}, {nullptr, nullptr},
    /* 70 */ {L"KANA", nullptr}, {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr},
    /* 74 */ {nullptr, nullptr}, {nullptr, nullptr}, {L"F24", nullptr}, {nullptr, nullptr},
    /* 78 */ {nullptr, nullptr}, {L"CONVERT", nullptr}, {nullptr, nullptr}, {L"NONCONVERT", nullptr},
};
// clang-format on
static_assert(std::size(scan_names) == 0x7C, "one entry per scan code, in order");

// Uses the scan code directly as the index into scan_names. The E0 prefix must come as the flag: a
// code with the prefix merged in, such as 0xE01C, lies past the table and gives an empty name.
std::wstring name_of_scan_code(std::uint32_t scan_code, bool extended) {
    // The table's last index is 0x7B, so 0x7C and above stop here instead of reading past its end.
    // The code is unsigned, so no lower bound is needed.
    if (scan_code >= std::size(scan_names)) return {};
    const ScanName& entry = scan_names[scan_code];
    // One column never stands in for the other: 0x1E is "A" without the flag and nameless with it.
    const wchar_t* name = extended ? entry.extended : entry.plain;
    // Building a std::wstring from a null pointer is undefined, so an empty entry has to be turned
    // into an empty string explicitly.
    return name != nullptr ? std::wstring(name) : std::wstring();
}

} // namespace

// Picks one of the two ways of naming and never mixes them. Keypad Enter shows that they meet:
// virtual key 0x0D with the extended flag and virtual key 0 with scan code 0x1C and the flag both
// give "NUMPAD_ENTER".
std::wstring key_name(std::uint32_t virtual_key, std::uint32_t scan_code, bool extended) {
    if (virtual_key == 0 || virtual_key == vk::none) return name_of_scan_code(scan_code, extended);
    // From here on the scan code matters only for the generic Shift.
    return name_of_virtual_key(virtual_key, scan_code, extended);
}

// Decides by the key alone, without the state of Shift or Ctrl, so a digit key counts even when
// Shift makes it type another character.
bool edits_a_number(std::uint32_t key) {
    if (key >= vk::digit_0 && key <= vk::digit_9) return true;
    if (key >= vk::numpad0 && key <= vk::numpad9) return true;
    // The run is 0x23..0x28. Page Up and Page Down are 0x21 and 0x22, just below it, and so stay
    // out.
    if (key >= vk::end && key <= vk::down) return true; // End, Home and the arrows
    switch (key) {
    // The comma key and the keypad's separator are not in this list, in line with read_interval,
    // which refuses commas.
    case vk::decimal:
    case vk::oem_period:
    case vk::add:
    case vk::oem_plus:
    case vk::subtract:
    case vk::oem_minus:
    // The virtual key of a letter is its upper-case ASCII code, 0x45 here, with or without Shift,
    // so this one case covers both "1e3" and "1E3".
    case 'E':
    case vk::space:
    case vk::back:
    case vk::delete_:
        return true;
    default:
        return false;
    }
}

// Works on a copy and keeps the length, so the caller's text is unchanged and an empty text gives
// an empty string. No locale is involved: "f12" becomes "F12" on every system, the form that
// key_name returns.
std::wstring upper(std::wstring_view text) {
    std::wstring result(text);
    for (wchar_t& c : result) {
        // The arithmetic is done in a wider type than wchar_t on Windows, hence the cast back. For
        // 'f' it is 0x66 - 0x61 + 0x41 = 0x46, which is 'F'.
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    }
    return result;
}

} // namespace logic
