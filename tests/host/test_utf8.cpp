// UTF-8 at the program's edges: valid text both ways, and invalid input as U+FFFD.
#include "Project/logic/utf8.h"

#include <gtest/gtest.h>

namespace {

using namespace std::string_view_literals;

// U+1F600 as the platform's wide text holds it: a surrogate pair in UTF-16, one unit in UTF-32.
std::wstring grinning() {
    if constexpr (sizeof(wchar_t) == 2) {
        return std::wstring{static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00)};
    } else {
        return std::wstring(1, static_cast<wchar_t>(0x1F600));
    }
}

TEST(Utf8, ValidTextBothWays) {
    const struct {
        std::wstring wide;
        std::string_view utf8;
    } cases[] = {
        {L"", ""},
        {L"Kestrova", "Kestrova"},
        {L"当前运行的线程：",
         "\xE5\xBD\x93\xE5\x89\x8D\xE8\xBF\x90\xE8\xA1\x8C\xE7\x9A\x84\xE7\xBA\xBF\xE7\xA8\x8B\xEF\xBC\x9A"},
        {L"\u00E9\u07FF\u0800\uFFFD\uFFFF", "\xC3\xA9\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBD\xEF\xBF\xBF"},
        {grinning(), "\xF0\x9F\x98\x80"},
        {std::wstring(L"a\0b"sv), "a\0b"sv},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(logic::to_utf8(c.wide), c.utf8);
        EXPECT_EQ(logic::from_utf8(c.utf8), c.wide);
    }
}

TEST(Utf8, InvalidBytesBecomeReplacementCharacters) {
    const struct {
        std::string_view utf8;
        std::wstring_view wide;
    } cases[] = {
        {"\x80", L"\uFFFD"},
        {"a\xFF"
         "b",
         L"a\uFFFD"
         L"b"},
        {"\xE4\xB8", L"\uFFFD"}, // cut short at the end
        {"\xE4\xB8"
         "A",
         L"\uFFFD"
         L"A"},                          // cut short before an ASCII letter, which is kept
        {"\xC0\xAF", L"\uFFFD"},         // an overlong '/'
        {"\xED\xA0\x80", L"\uFFFD"},     // a surrogate written in UTF-8
        {"\xF4\x90\x80\x80", L"\uFFFD"}, // beyond U+10FFFF
        {"\xF8\x88\x80\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(logic::from_utf8(c.utf8), c.wide);
}

TEST(Utf8, UnpairedSurrogatesBecomeReplacementCharacters) {
    const std::wstring lone_high(1, static_cast<wchar_t>(0xD800));
    const std::wstring lone_low(1, static_cast<wchar_t>(0xDC00));
    EXPECT_EQ(logic::to_utf8(lone_high), "\xEF\xBF\xBD");
    EXPECT_EQ(logic::to_utf8(lone_low + L"x"), "\xEF\xBF\xBDx");
    EXPECT_EQ(logic::to_utf8(L"x" + lone_high), "x\xEF\xBF\xBD");
    EXPECT_EQ(logic::to_utf8(lone_low + lone_high), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

} // namespace
