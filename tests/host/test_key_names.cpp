// Key names from the codes a low-level keyboard hook reports.
#include "Project/logic/key_names.h"
#include "Project/logic/utf8.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// Virtual-key codes as documented for Windows.
constexpr std::uint32_t VK_LBUTTON = 0x01, VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_SHIFT = 0x10,
                        VK_CONTROL = 0x11, VK_MENU = 0x12, VK_PAUSE = 0x13, VK_CAPITAL = 0x14,
                        VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23,
                        VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28,
                        VK_SNAPSHOT = 0x2C, VK_INSERT = 0x2D, VK_DELETE = 0x2E, VK_LWIN = 0x5B,
                        VK_RWIN = 0x5C, VK_APPS = 0x5D, VK_NUMPAD0 = 0x60, VK_NUMPAD9 = 0x69,
                        VK_MULTIPLY = 0x6A, VK_ADD = 0x6B, VK_SUBTRACT = 0x6D, VK_DECIMAL = 0x6E,
                        VK_DIVIDE = 0x6F, VK_F1 = 0x70, VK_F12 = 0x7B, VK_F24 = 0x87, VK_NUMLOCK = 0x90,
                        VK_SCROLL = 0x91, VK_LSHIFT = 0xA0, VK_RSHIFT = 0xA1, VK_LCONTROL = 0xA2,
                        VK_RCONTROL = 0xA3, VK_LMENU = 0xA4, VK_RMENU = 0xA5, VK_OEM_1 = 0xBA,
                        VK_OEM_PLUS = 0xBB, VK_OEM_COMMA = 0xBC, VK_OEM_MINUS = 0xBD, VK_OEM_PERIOD = 0xBE,
                        VK_OEM_2 = 0xBF, VK_OEM_3 = 0xC0, VK_OEM_4 = 0xDB, VK_OEM_5 = 0xDC, VK_OEM_6 = 0xDD,
                        VK_OEM_7 = 0xDE, VK_OEM_102 = 0xE2, VK_PACKET = 0xE7;

// Failure messages are narrow text, so a wide key name is turned into UTF-8 here before it is
// streamed.
std::string shown(const std::wstring& text) {
    return logic::to_utf8(text);
}

// The virtual key decides the name, and the scan code and extended flag only settle what it leaves
// open. VK_RETURN with scan 0x1C is ENTER, but NUMPAD_ENTER once extended. VK_SHIFT needs the scan
// code: 0x2A gives SHIFT_L, 0x36 gives SHIFT_R, and 0 leaves the plain SHIFT. VK_HOME stays HOME
// without the flag, although scan 0x47 alone would read as NUMPAD7.
TEST(KeyName, ByVirtualKey) {
    const struct {
        // The same number can mean different keys as a virtual key and as a scan code: 0x58 is X
        // here but F12 as a scan code. Swapped arguments would fail the first row, since virtual
        // key 0x2D is INSERT.
        std::uint32_t vk;
        std::uint32_t scan;
        // Tells apart two keys that send the same scan code, such as 0x1D for both Ctrl keys or
        // 0x35 for the slash and the keypad's divide.
        bool extended;
        // Empty where the key has no name. The last row carries scan 0x10, which alone would give
        // Q, and still expects nothing: an unnamed virtual key does not fall back to its scan
        // code.
        std::wstring_view name;
    } cases[] = {
        {0x58, 0x2D, false, L"X"},
        {'A', 0x1E, false, L"A"},
        {'Z', 0x2C, false, L"Z"},
        {'0', 0x0B, false, L"0"},
        {'9', 0x0A, false, L"9"},
        {VK_F1, 0x3B, false, L"F1"},
        {VK_F1 + 1, 0x3C, false, L"F2"},
        {VK_F12, 0x58, false, L"F12"},
        {VK_F24, 0x76, false, L"F24"},
        {VK_SPACE, 0x39, false, L"SPACE"},
        {VK_RETURN, 0x1C, false, L"ENTER"},
        {VK_RETURN, 0x1C, true, L"NUMPAD_ENTER"},
        {VK_TAB, 0x0F, false, L"TAB"},
        {VK_ESCAPE, 0x01, false, L"ESCAPE"},
        {VK_BACK, 0x0E, false, L"BACKSPACE"},
        {VK_LEFT, 0x4B, true, L"LEFT"},
        {VK_RIGHT, 0x4D, true, L"RIGHT"},
        {VK_UP, 0x48, true, L"UP"},
        {VK_DOWN, 0x50, true, L"DOWN"},
        {VK_INSERT, 0x52, true, L"INSERT"},
        {VK_DELETE, 0x53, true, L"DELETE"},
        {VK_HOME, 0x47, true, L"HOME"},
        {VK_END, 0x4F, true, L"END"},
        {VK_PRIOR, 0x49, true, L"PAGE_UP"},
        {VK_NEXT, 0x51, true, L"PAGE_DOWN"},
        {VK_HOME, 0x47, false, L"HOME"}, // the keypad's 7 with Num Lock off
        {VK_LSHIFT, 0x2A, false, L"SHIFT_L"},
        {VK_RSHIFT, 0x36, false, L"SHIFT_R"},
        {VK_SHIFT, 0x2A, false, L"SHIFT_L"},
        {VK_SHIFT, 0x36, false, L"SHIFT_R"},
        {VK_SHIFT, 0, false, L"SHIFT"},
        {VK_LCONTROL, 0x1D, false, L"CTRL_L"},
        {VK_RCONTROL, 0x1D, true, L"CTRL_R"},
        {VK_CONTROL, 0x1D, false, L"CTRL_L"},
        {VK_CONTROL, 0x1D, true, L"CTRL_R"},
        {VK_LMENU, 0x38, false, L"ALT_L"},
        {VK_RMENU, 0x38, true, L"ALT_R"},
        {VK_MENU, 0x38, false, L"ALT_L"},
        {VK_MENU, 0x38, true, L"ALT_R"},
        {VK_LWIN, 0x5B, true, L"WIN_L"},
        {VK_RWIN, 0x5C, true, L"WIN_R"},
        {VK_APPS, 0x5D, true, L"MENU"},
        {VK_CAPITAL, 0x3A, false, L"CAPS_LOCK"},
        {VK_NUMLOCK, 0x45, true, L"NUM_LOCK"},
        {VK_SCROLL, 0x46, false, L"SCROLL_LOCK"},
        {VK_SNAPSHOT, 0x37, true, L"PRINT_SCREEN"},
        {VK_PAUSE, 0x45, false, L"PAUSE"},
        {VK_NUMPAD0, 0x52, false, L"NUMPAD0"},
        {VK_NUMPAD9, 0x49, false, L"NUMPAD9"},
        {VK_MULTIPLY, 0x37, false, L"NUMPAD_MULTIPLY"},
        {VK_ADD, 0x4E, false, L"NUMPAD_ADD"},
        {VK_SUBTRACT, 0x4A, false, L"NUMPAD_SUBTRACT"},
        {VK_DECIMAL, 0x53, false, L"NUMPAD_DECIMAL"},
        {VK_DIVIDE, 0x35, true, L"NUMPAD_DIVIDE"},
        {VK_OEM_1, 0x27, false, L"SEMICOLON"},
        {VK_OEM_PLUS, 0x0D, false, L"EQUAL"},
        {VK_OEM_COMMA, 0x33, false, L"COMMA"},
        {VK_OEM_MINUS, 0x0C, false, L"MINUS"},
        {VK_OEM_PERIOD, 0x34, false, L"PERIOD"},
        {VK_OEM_2, 0x35, false, L"SLASH"},
        {VK_OEM_3, 0x29, false, L"GRAVE"},
        {VK_OEM_4, 0x1A, false, L"BRACKET_LEFT"},
        {VK_OEM_5, 0x2B, false, L"BACKSLASH"},
        {VK_OEM_6, 0x1B, false, L"BRACKET_RIGHT"},
        {VK_OEM_7, 0x28, false, L"APOSTROPHE"},
        {VK_OEM_102, 0x56, false, L"OEM_102"},
        // Keys without a name.
        {VK_LBUTTON, 0, false, L""},
        {0x07, 0, false, L""},
        {VK_PACKET, 0, false, L""},
        {0xFE, 0x10, false, L""},
    };
    // EXPECT lets the loop go on after a mismatch, so one run reports each wrong row. std::hex
    // stays set on the stream, so both numbers print in hexadecimal: the F24 row reads "vk 87 scan
    // 76".
    for (const auto& c : cases) {
        EXPECT_EQ(logic::key_name(c.vk, c.scan, c.extended), c.name)
            << std::hex << "vk " << c.vk << " scan " << c.scan << (c.extended ? " extended" : "");
    }
}

// A key event without a virtual key is named from its scan code, with the same names.
TEST(KeyName, ByScanCodeWhenTheVirtualKeyIsMissing) {
    // The function keys are not one continuous run of scan codes, so the rows stand at the breaks:
    // F10 is 0x44 but F11 is 0x57, F13 to F23 span 0x64 to 0x6E, and F24 jumps to 0x76.
    const struct {
        // Only the bare code is accepted: 0xE01C, with a prefix folded into the number, has no
        // name, since the extended key is told by the flag instead. 0xFFFFFFFF checks that a code
        // far beyond one byte gives an empty name as well.
        std::uint32_t scan;
        // With no virtual key to help, the flag alone separates the keypad from the navigation
        // keys: 0x47 is NUMPAD7 without it and HOME with it. It must not be ignored for other keys
        // either, as 0x2D is X but has no name when extended.
        bool extended;
        std::wstring_view name;
    } cases[] = {
        {0x2D, false, L"X"},
        {0x10, false, L"Q"},
        {0x1E, false, L"A"},
        {0x32, false, L"M"},
        {0x02, false, L"1"},
        {0x0B, false, L"0"},
        {0x01, false, L"ESCAPE"},
        {0x0E, false, L"BACKSPACE"},
        {0x0F, false, L"TAB"},
        {0x1C, false, L"ENTER"},
        {0x1C, true, L"NUMPAD_ENTER"},
        {0x39, false, L"SPACE"},
        {0x2A, false, L"SHIFT_L"},
        {0x36, false, L"SHIFT_R"},
        {0x1D, false, L"CTRL_L"},
        {0x1D, true, L"CTRL_R"},
        {0x38, false, L"ALT_L"},
        {0x38, true, L"ALT_R"},
        {0x5B, true, L"WIN_L"},
        {0x5C, true, L"WIN_R"},
        {0x5D, true, L"MENU"},
        {0x3B, false, L"F1"},
        {0x44, false, L"F10"},
        {0x57, false, L"F11"},
        {0x58, false, L"F12"},
        {0x64, false, L"F13"},
        {0x6E, false, L"F23"},
        {0x76, false, L"F24"},
        {0x47, false, L"NUMPAD7"},
        {0x47, true, L"HOME"},
        {0x48, true, L"UP"},
        {0x4B, true, L"LEFT"},
        {0x4D, true, L"RIGHT"},
        {0x50, true, L"DOWN"},
        {0x52, false, L"NUMPAD0"},
        {0x52, true, L"INSERT"},
        {0x53, false, L"NUMPAD_DECIMAL"},
        {0x53, true, L"DELETE"},
        {0x49, true, L"PAGE_UP"},
        {0x51, true, L"PAGE_DOWN"},
        {0x4F, true, L"END"},
        {0x37, false, L"NUMPAD_MULTIPLY"},
        {0x37, true, L"PRINT_SCREEN"},
        {0x35, false, L"SLASH"},
        {0x35, true, L"NUMPAD_DIVIDE"},
        {0x4A, false, L"NUMPAD_SUBTRACT"},
        {0x4E, false, L"NUMPAD_ADD"},
        {0x4C, false, L"NUMPAD5"},
        {0x3A, false, L"CAPS_LOCK"},
        {0x45, true, L"NUM_LOCK"},
        {0x46, false, L"SCROLL_LOCK"},
        {0x27, false, L"SEMICOLON"},
        {0x28, false, L"APOSTROPHE"},
        {0x29, false, L"GRAVE"},
        {0x2B, false, L"BACKSLASH"},
        {0x33, false, L"COMMA"},
        {0x34, false, L"PERIOD"},
        {0x0C, false, L"MINUS"},
        {0x0D, false, L"EQUAL"},
        {0x1A, false, L"BRACKET_LEFT"},
        {0x1B, false, L"BRACKET_RIGHT"},
        {0x56, false, L"OEM_102"},
        {0x00, false, L""},
        {0x2D, true, L""},
        {0x54, false, L""},
        {0x7C, false, L""},
        {0xE01C, false, L""},
        {0xFFFFFFFF, true, L""},
    };
    for (const auto& c : cases) {
        // Both 0 and 0xFF count as "no virtual key", so each row must give the same name for
        // either.
        for (const std::uint32_t vk : {0x00u, 0xFFu}) {
            EXPECT_EQ(logic::key_name(vk, c.scan, c.extended), c.name)
                << std::hex << "vk " << vk << " scan " << c.scan << (c.extended ? " extended" : "");
        }
    }
}

// Every name from a virtual key with a side belongs to one key only, and the extended flag
// changes a name only where one virtual key stands for two keys.
TEST(KeyName, NoTwoKeysShareAName) {
    // Maps each name to the first virtual key that gave it. The scan code loop at the end looks
    // names up here, so the map has to be filled before that loop runs.
    std::map<std::wstring, std::uint32_t> owner;
    // 0 and 0xFF are left out because they send key_name to the scan code instead.
    for (std::uint32_t vk = 1; vk < 0xFF; ++vk) {
        // A scan code of 0 gives no hint of the side, so the name can depend only on the virtual
        // key and the flag.
        const std::wstring plain = logic::key_name(vk, 0, false);
        const std::wstring extended = logic::key_name(vk, 0, true);
        // These three stand for two keys that the flag tells apart. VK_SHIFT is not among them:
        // its sides differ by scan code, so with scan 0 both calls must agree.
        if (vk != VK_RETURN && vk != VK_CONTROL && vk != VK_MENU) {
            EXPECT_EQ(plain, extended) << std::hex << "vk " << vk;
        }
        // The generic modifiers name the same keys as their sided codes.
        if (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU || plain.empty()) continue;
        // emplace leaves an existing entry alone and returns it with false, so on a clash
        // where->second is the earlier key and the message can show both.
        const auto [where, fresh] = owner.emplace(plain, vk);
        EXPECT_TRUE(fresh) << shown(plain) << std::hex << " for vk " << vk << " and " << where->second;
    }
    // Only plain names enter the map, and NUMPAD_ENTER comes only from VK_RETURN with the flag
    // set. That is why the scan code loop below has to skip it.
    EXPECT_FALSE(owner.count(L"NUMPAD_ENTER")) << "the keypad's Enter has no virtual key of its own";
    // The sided codes can be asked with the flag off even for the right-hand keys, because the
    // loop above has checked that the flag does not change their names.
    EXPECT_EQ(logic::key_name(VK_CONTROL, 0, false), logic::key_name(VK_LCONTROL, 0, false));
    EXPECT_EQ(logic::key_name(VK_CONTROL, 0, true), logic::key_name(VK_RCONTROL, 0, false));
    EXPECT_EQ(logic::key_name(VK_MENU, 0, false), logic::key_name(VK_LMENU, 0, false));
    EXPECT_EQ(logic::key_name(VK_MENU, 0, true), logic::key_name(VK_RMENU, 0, false));

    // Every name the scan codes give is one that a virtual key gives as well.
    for (std::uint32_t scan = 0; scan < 0x100; ++scan) {
        // Both flag values are tried for all 256 codes, since a code may have a name under just
        // one of them.
        for (const bool extended : {false, true}) {
            const std::wstring name = logic::key_name(0, scan, extended);
            if (name.empty() || name == L"NUMPAD_ENTER") continue;
            // The plain SHIFT was never put into the map, so a scan code that gave it instead of
            // SHIFT_L or SHIFT_R would fail here.
            EXPECT_TRUE(owner.count(name)) << shown(name) << std::hex << " from scan code " << scan;
        }
    }
}

// The row with @[`{ holds the neighbours of the two letter ranges. A range one character too wide
// would turn ` into @ or { into [, as lower and upper case lie 0x20 apart.
TEST(Upper, AsciiLettersOnly) {
    const struct {
        std::wstring_view text;
        std::wstring_view upper;
    } cases[] = {
        {L"", L""},
        {L"x", L"X"},
        {L"X", L"X"},
        {L"f2", L"F2"},
        {L"numpad_enter", L"NUMPAD_ENTER"},
        {L"Shift_r", L"SHIFT_R"},
        {L"az AZ @[`{", L"AZ AZ @[`{"},
        {L"中文x", L"中文X"},
        {L"äöüß", L"äöüß"},
        {L"\u0131i", L"\u0131I"}, // no Turkish rules: the dotless i stays, an ASCII i becomes I
        {L"ｘ", L"ｘ"},           // full-width letters unchanged
    };
    for (const auto& c : cases)
        EXPECT_EQ(logic::upper(c.text), c.upper) << logic::to_utf8(c.text);
}

} // namespace

// The keys that can edit an interval, and only those: every other key pressed as the hotkey in the
// interval field is kept from it.
TEST(EditsANumber, ExactlyTheDigitPointSignExponentSpaceAndMovingKeys) {
    // The function sees only the virtual key, not Shift, so VK_OEM_PLUS counts whichever character
    // it would type. Main keyboard and keypad codes are listed separately. The comma, Tab, Enter
    // and Escape are absent and must therefore give false.
    std::set<std::uint32_t> editing{
        VK_SPACE, VK_BACK,    VK_DELETE,     VK_HOME, VK_END,      VK_LEFT,     VK_RIGHT,     VK_UP,
        VK_DOWN,  VK_DECIMAL, VK_OEM_PERIOD, VK_ADD,  VK_OEM_PLUS, VK_SUBTRACT, VK_OEM_MINUS, 'E'};
    // The virtual keys of the digit row equal the ASCII digits, 0x30 to 0x39.
    for (std::uint32_t key = '0'; key <= '9'; ++key)
        editing.insert(key);
    for (std::uint32_t key = VK_NUMPAD0; key <= VK_NUMPAD9; ++key)
        editing.insert(key);
    // Going through all 256 codes catches an extra key as well as a lacking one: 16 listed keys
    // and two sets of ten digits make 36 that must give true, and the other 220 must give false.
    for (std::uint32_t key = 0; key <= 0xFF; ++key)
        EXPECT_EQ(logic::edits_a_number(key), editing.count(key) == 1) << std::hex << "virtual key 0x" << key;
}
