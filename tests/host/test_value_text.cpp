// How values show as text: integers in decimal, doubles in their shortest form, points as "x y".
#include "Project/logic/value_text.h"
#include "Project/logic/utf8.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

TEST(ValueText, Integers) {
    EXPECT_EQ(logic::integer_text(0), L"0");
    EXPECT_EQ(logic::integer_text(7), L"7");
    EXPECT_EQ(logic::integer_text(-42), L"-42");
    EXPECT_EQ(logic::integer_text(1311768467463790320LL), L"1311768467463790320");
    EXPECT_EQ(logic::integer_text(std::numeric_limits<long long>::max()), L"9223372036854775807");
    EXPECT_EQ(logic::integer_text(std::numeric_limits<long long>::min()), L"-9223372036854775808");
    EXPECT_EQ(logic::unsigned_text(0), L"0");
    EXPECT_EQ(logic::unsigned_text(3), L"3");
    EXPECT_EQ(logic::unsigned_text(std::numeric_limits<unsigned long long>::max()), L"18446744073709551615");
}

TEST(ValueText, Doubles) {
    const struct {
        double value;
        std::wstring_view text;
    } cases[] = {
        {1.0, L"1"},
        {0.5, L"0.5"},
        {12.345678, L"12.345678"},
        {1e-07, L"1e-07"},
        {0.1, L"0.1"},
        {0.1 + 0.2, L"0.30000000000000004"},
        {1.0 / 3.0, L"0.3333333333333333"},
        {2.5, L"2.5"},
        {100.0, L"100"},
        {123456.0, L"123456"},
        {0.0, L"0"},
        {-0.0, L"-0"},
        {-1.5, L"-1.5"},
        {1e16, L"1e+16"},
        {1e21, L"1e+21"},
        {9007199254740993.0, L"9007199254740992"},
        {0.001, L"0.001"},
        {0.0001, L"1e-04"}, // the shorter of "0.0001" and "1e-04"
        {0.00012345, L"0.00012345"},
        {std::numeric_limits<double>::max(), L"1.7976931348623157e+308"},
        {std::numeric_limits<double>::min(), L"2.2250738585072014e-308"},
        {std::numeric_limits<double>::denorm_min(), L"5e-324"},
        {std::numeric_limits<double>::infinity(), L"inf"},
        {-std::numeric_limits<double>::infinity(), L"-inf"},
        {std::numeric_limits<double>::quiet_NaN(), L"nan"},
        {-std::numeric_limits<double>::quiet_NaN(), L"nan"},
        {std::numeric_limits<double>::signaling_NaN(), L"nan"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(logic::double_text(c.value), c.text) << c.value;
}

// The significant digits of a decimal text: no sign, point, exponent or leading and trailing zeros.
std::string significant_digits(const std::string& text) {
    std::string digits;
    for (const char c : text.substr(0, text.find('e'))) {
        if (c >= '0' && c <= '9') digits += c;
    }
    digits.erase(0, digits.find_first_not_of('0'));
    digits.erase(digits.find_last_not_of('0') + 1);
    return digits;
}

bool same_bits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Over many doubles of every magnitude: the text reads back to the same double, has no digit to
// spare (one significant digit fewer never reads back), and never ends in ".0".
TEST(ValueText, DoublesReadBackAndAreShortest) {
    std::mt19937_64 random(20261218);
    for (int n = 0; n < 200000; ++n) {
        std::uint64_t bits = random();
        // Every fourth value is a short decimal, where shortness is most often at stake.
        double value;
        if (n % 4 == 0) {
            value = static_cast<double>(static_cast<std::int64_t>(bits % 2000001) - 1000000) /
                    std::pow(10.0, static_cast<int>((bits >> 32) % 12));
        } else {
            std::memcpy(&value, &bits, sizeof value);
        }
        if (std::isnan(value) || std::isinf(value)) continue;

        const std::string text = logic::to_utf8(logic::double_text(value));
        char* end = nullptr;
        const double back = std::strtod(text.c_str(), &end);
        ASSERT_EQ(end, text.c_str() + text.size()) << text;
        ASSERT_TRUE(same_bits(back, value)) << text;
        ASSERT_FALSE(text.size() >= 2 && text.compare(text.size() - 2, 2, ".0") == 0) << text;
        ASSERT_EQ(text.find(".e"), std::string::npos) << text;

        // A whole number of 16 digits or more shows its exact digits: a fixed text of fewer
        // significant digits would be as long, and its exponent form is longer.
        const bool long_integer =
            text.find_first_of(".e") == std::string::npos && text.size() - (value < 0 ? 1 : 0) > 15;
        const std::size_t digits = significant_digits(text).size();
        if (digits > 1 && !long_integer) {
            char shorter[64];
            std::snprintf(shorter, sizeof shorter, "%.*e", static_cast<int>(digits) - 2, value);
            ASSERT_NE(std::strtod(shorter, nullptr), value) << text << " could be " << shorter;
        }
    }
}

TEST(ValueText, Points) {
    EXPECT_EQ(logic::point_text(0, 0), L"0 0");
    EXPECT_EQ(logic::point_text(640, 480), L"640 480");
    EXPECT_EQ(logic::point_text(-1920, -8), L"-1920 -8");
    EXPECT_EQ(logic::point_text(-5, 12), L"-5 12");
    const long low = std::numeric_limits<long>::min();
    const long high = std::numeric_limits<long>::max();
    EXPECT_EQ(logic::point_text(low, high), std::to_wstring(low) + L" " + std::to_wstring(high));
}

} // namespace
