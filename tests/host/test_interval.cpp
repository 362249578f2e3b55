// Reading the click interval: what is accepted, what is refused, and the value read.
#include "Project/logic/interval.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

std::string shown(std::wstring_view text) {
    std::string out;
    for (wchar_t c : text) {
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            out += "\\u{" + std::to_string(static_cast<unsigned long>(c)) + "}";
        }
    }
    return out;
}

TEST(ReadInterval, AcceptsDecimalNumbers) {
    const struct {
        std::wstring_view text;
        double value;
    } cases[] = {
        {L"1", 1.0},
        {L"0.5", 0.5},
        {L" 2 ", 2.0},
        {L"+3", 3.0},
        {L".5", 0.5},
        {L"5.", 5.0},
        {L"1e-3", 0.001},
        {L"1E3", 1000.0},
        {L"\t7\n", 7.0},
        {L"\r\n\v\f 8 \f\v\n\r", 8.0},
        {L"10", 10.0},
        {L"0010.2500", 10.25},
        {L"2.5e+1", 25.0},
        {L"+.5e-0", 0.5},
        {L"1e0000000000000000000000000000001", 10.0},
        {L"0.1", 0.1}, // the double nearest to a tenth, not a sum of tenths
        {L"\u3000"
         L"3\u3000",
         3.0}, // the ideographic space of a Chinese input method
        {L"\u00A0"
         L"4\u2003\u202F",
         4.0}, // no-break and em spaces, from pasted text
        // The longest wait Windows' waits take, 0xFFFFFFFE milliseconds, is the longest interval.
        {L"4294967.294", 4294967.294},
        {L"4294967.2939999", 4294967.2939999},
        {L"4.294967294e6", 4294967.294},
        {L"4.9406564584124654e-324", std::numeric_limits<double>::denorm_min()},
        {L"3e-324", std::numeric_limits<double>::denorm_min()}, // above half the least subnormal
        {L"2.2250738585072011e-308", 2.2250738585072009e-308},
        // 1 + 2^-53, a tie between two doubles, to the even one.
        {L"1.00000000000000011102230246251565404236316680908203125", 1.0},
    };
    for (const auto& c : cases) {
        const std::optional<double> value = logic::read_interval(c.text);
        ASSERT_TRUE(value.has_value()) << shown(c.text);
        EXPECT_EQ(*value, c.value) << shown(c.text);
    }
}

TEST(ReadInterval, RefusesEverythingElse) {
    using namespace std::string_view_literals;
    const std::wstring_view cases[] = {
        L"",
        L" ",
        L"\t\n",
        L"abc",
        L"1,5",
        L"1 000",
        L"0",
        L"-0",
        L"0.0",
        L"0e10",
        L"+0",
        L"-3",
        L"-1e-3",
        L"inf",
        L"-inf",
        L"infinity",
        L"nan",
        L"NaN(1)",
        L"1e400",
        L"1e-400",
        L".",
        L"+.",
        L"e3",
        L".e3",
        L"1e",
        L"1e+",
        L"1e-",
        L"1e1.5",
        L"++1",
        L"+-1",
        L"-+1",
        L"0x10",
        L"0x1p3",
        L"1 2",
        L"1.2.3",
        L"1..2",
        L"1f",
        L"1s",
        L"1d",
        L"١",
        L"\uFF11",
        L"\uFF11\uFF10",
        L"1\uFF10",
        L"\uFF0E5",
        L"\uFF0B1",
        L"1 e3",
        L"1e 3",
        L"- 1",
        L"1\u200B", // a zero-width space is no white space
        L"\uFEFF"
        L"1", // nor is a byte-order mark
        L"1\0"sv,
        L"\0"
        L"1"sv,
        L"1\0"
        L"2"sv,
        L"2.4703282292062327e-324", // below half the least subnormal: reads as zero
        // Longer than any wait Windows' waits take: the worker would wait for good after one pair.
        L"4294967.2940001",
        L"4294967.295",
        L"4294968",
        L"1e7",
        L"1e308",
        L"1.7976931348623157e308",
        L"9007199254740993",
    };
    for (const std::wstring_view text : cases) {
        EXPECT_FALSE(logic::read_interval(text).has_value()) << shown(text);
    }
}

TEST(ReadInterval, LongDigitStringsRoundCorrectly) {
    // A tiny positive number far past the shortest form is still a number greater than zero.
    EXPECT_EQ(logic::read_interval(L"0." + std::wstring(300, L'0') + L"1"), 1e-301);
    // Beyond the least subnormal it reads as zero, however it is written.
    EXPECT_FALSE(logic::read_interval(L"0." + std::wstring(5000, L'0') + L"1").has_value());
    EXPECT_FALSE(logic::read_interval(L"1" + std::wstring(400, L'0')).has_value());
    // Thousands of digits that cancel through the exponent.
    EXPECT_EQ(logic::read_interval(L"1" + std::wstring(5000, L'0') + L"e-5000"), 1.0);
    EXPECT_EQ(logic::read_interval(L"0." + std::wstring(5000, L'0') + L"25e5001"), 2.5);
    // A tie broken only by the last of many digits: 1 + 2^-53 is a tie, a bit more is not.
    const std::wstring tie = L"1.00000000000000011102230246251565404236316680908203125";
    EXPECT_EQ(logic::read_interval(tie + std::wstring(3000, L'0')), 1.0);
    EXPECT_EQ(logic::read_interval(tie + std::wstring(3000, L'0') + L"1"), std::nextafter(1.0, 2.0));
    // The bound holds however the number is written.
    EXPECT_EQ(logic::read_interval(L"4294967294" + std::wstring(3000, L'0') + L"e-3003"), 4294967.294);
    EXPECT_FALSE(logic::read_interval(L"4294967295" + std::wstring(3000, L'0') + L"e-3003").has_value());
    // An exponent too long for any integer still gives the right value or zero.
    EXPECT_EQ(logic::read_interval(L"1" + std::wstring(400, L'0') + L"e-400"), 1.0);
    EXPECT_EQ(logic::read_interval(L"0." + std::wstring(400, L'0') + L"1e401"), 1.0);
    EXPECT_FALSE(logic::read_interval(L"1e-99999999999999999999").has_value());
    EXPECT_FALSE(logic::read_interval(L"1e99999999999999999999").has_value());
    // Long white space around a number.
    EXPECT_EQ(logic::read_interval(std::wstring(10000, L' ') + L"6" + std::wstring(10000, L'\u3000')), 6.0);
}

} // namespace
