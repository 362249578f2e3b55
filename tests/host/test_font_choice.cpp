// Font heights for the layout's DPI and the order of Chinese faces.
#include "Project/logic/font_choice.h"

#include <gtest/gtest.h>

namespace {

struct HeightCase {
    double rate;
    long label;
};

class LabelFontHeight : public testing::TestWithParam<HeightCase> {};

TEST_P(LabelFontHeight, IsNinePointsAtNinetySixTimesTheRate) {
    EXPECT_EQ(logic::label_font_height(GetParam().rate), GetParam().label);
}

// 1.33 x 12 = 15.96 and 1.15 x 12 = 13.8 round up; 1.12 x 12 = 13.44 rounds down.
INSTANTIATE_TEST_SUITE_P(Rates, LabelFontHeight,
                         testing::Values(HeightCase{1.0, -12}, HeightCase{1.12, -13}, HeightCase{1.15, -14},
                                         HeightCase{1.25, -15}, HeightCase{1.33, -16}, HeightCase{1.5, -18},
                                         HeightCase{1.75, -21}, HeightCase{2.0, -24}));

struct RescaleCase {
    long height;
    int dpi;
    double rate;
    long expected;
};

class RescaleFontHeight : public testing::TestWithParam<RescaleCase> {};

TEST_P(RescaleFontHeight, GoesFromTheDpiItWasMadeForToTheLayoutDpi) {
    const RescaleCase c = GetParam();
    EXPECT_EQ(logic::rescale_font_height(c.height, c.dpi, c.rate), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RescaleFontHeight,
    testing::Values(
        // An ordinary scaled Windows display: the DPI and the rate agree, nothing changes.
        RescaleCase{-15, 120, 1.25, -15}, RescaleCase{-12, 96, 1.0, -12},
        // Wine at 144 DPI, or a program made DPI-aware on Windows: the rate stays 1.0.
        RescaleCase{-18, 144, 1.0, -12}, RescaleCase{-17, 144, 1.0, -11},
        // A 96-DPI font on a layout at 1.5; positive (cell) heights keep their sign.
        RescaleCase{-11, 96, 1.5, -17}, RescaleCase{16, 96, 1.5, 24},
        // No DPI known: the height is taken as it is.
        RescaleCase{-11, 0, 1.5, -11}));

TEST(ChineseFaceOrder, PreferredFacesLeadInTheirOrderThenTheRestAsInstalled) {
    const std::vector<std::wstring> installed = {L"AR PL UMing CN",      L"@WenQuanYi Micro Hei",
                                                 L"WenQuanYi Micro Hei", L"simsun",
                                                 L"Microsoft YaHei",     L"AR PL UMing CN"};
    const std::vector<std::wstring> expected = {L"Microsoft YaHei", L"simsun", L"WenQuanYi Micro Hei",
                                                L"AR PL UMing CN"};
    EXPECT_EQ(logic::chinese_face_order(installed), expected);
}

TEST(ChineseFaceOrder, NothingInstalledGivesNothing) {
    EXPECT_TRUE(logic::chinese_face_order({}).empty());
    EXPECT_TRUE(logic::chinese_face_order({L"@SimSun"}).empty());
}

TEST(ChineseFaceOrder, WindowsFacesLeadThePreferenceList) {
    const auto& faces = logic::preferred_chinese_faces();
    ASSERT_FALSE(faces.empty());
    EXPECT_EQ(faces.front(), L"Microsoft YaHei UI");
}

} // namespace
