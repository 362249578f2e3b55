// The conversion of captured BGRX icon bits into an opaque colour picture.
#include "Project/logic/pixels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using bytes = std::vector<std::uint8_t>;

// The first three bytes of a pixel are copied in their order and the fourth is replaced, whatever
// it held: 10, 20, 30, 0 becomes 10, 20, 30, 255.
TEST(RgbFromBgrx, KeepsColourOrderAndRowsAndMakesEveryPixelOpaque) {
    // 2 x 2: each pixel distinct, fourth bytes deliberately not 255 (0, 1, 128, 254).
    const bytes bits = {10, 20, 30, 0,   40,  50,  60,  1, //
                        70, 80, 90, 128, 100, 110, 120, 254};
    const auto picture = logic::rgb_from_bgrx(bits, 2, 2);
    // Has to be an ASSERT: reading through an empty optional below would be undefined.
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->width, 2);
    EXPECT_EQ(picture->height, 2);
    const bytes expected = {10, 20, 30, 255, 40,  50,  60,  255, //
                            70, 80, 90, 255, 100, 110, 120, 255};
    EXPECT_EQ(picture->bgra, expected);
}

TEST(RgbFromBgrx, NonSquarePictureTakesRowsOfItsOwnWidth) {
    // 3 wide, 1 high, and 1 wide, 3 high, from the same bytes: sizes and pixels follow the arguments.
    bytes bits;
    // Twelve bytes are exactly three pixels. Rows carry no padding, so both shapes must give the
    // same bytes and differ only in width and height.
    for (std::uint8_t i = 0; i < 12; ++i)
        bits.push_back(i);
    const auto wide = logic::rgb_from_bgrx(bits, 3, 1);
    const auto tall = logic::rgb_from_bgrx(bits, 1, 3);
    ASSERT_TRUE(wide && tall);
    EXPECT_EQ(wide->width, 3);
    EXPECT_EQ(wide->height, 1);
    EXPECT_EQ(tall->width, 1);
    EXPECT_EQ(tall->height, 3);
    const bytes expected = {0, 1, 2, 255, 4, 5, 6, 255, 8, 9, 10, 255};
    EXPECT_EQ(wide->bgra, expected);
    EXPECT_EQ(tall->bgra, expected);
}

// One pixel needs 4 of the 9 bytes, and the surplus is not even a whole number of pixels.
TEST(RgbFromBgrx, IgnoresBytesPastThePicture) {
    // GetBitmapBits may hand back more than the picture covers; the extra must not shift or grow it.
    const bytes bits = {1, 2, 3, 4, 9, 9, 9, 9, 9};
    const auto picture = logic::rgb_from_bgrx(bits, 1, 1);
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->bgra, (bytes{1, 2, 3, 255}));
}

struct Refused {
    const char* what;
    std::size_t size;
    int width;
    int height;
};

class RgbFromBgrxRefuses : public testing::TestWithParam<Refused> {};

TEST_P(RgbFromBgrxRefuses, GivesNothing) {
    const Refused& c = GetParam();
    // Parentheses matter: braces would make a list of two elements instead of c.size bytes. The
    // content is the same throughout, so only the sizes can cause the refusal.
    const bytes bits(c.size, 0x7F);
    EXPECT_FALSE(logic::rgb_from_bgrx(bits, c.width, c.height).has_value()) << c.what;
}

// A length check alone would let some of these pass. A zero side needs 0 bytes, 4 by -4 comes to
// -64 in signed arithmetic, and the last case wraps to 4 in 32 bits, all within the 64 bytes
// given. The 24-bit buffer has 3072 of the 4096 bytes needed.
INSTANTIATE_TEST_SUITE_P(
    Cases, RgbFromBgrxRefuses,
    testing::Values(Refused{"one byte short", 32 * 32 * 4 - 1, 32, 32},
                    Refused{"24 bits per pixel", 32 * 32 * 3, 32, 32},
                    Refused{"16 bits per pixel", 40 * 40 * 2, 40, 40}, Refused{"empty buffer", 0, 1, 1},
                    Refused{"zero width", 64, 0, 4}, Refused{"zero height", 64, 4, 0},
                    Refused{"negative height (a bottom-up description)", 64, 4, -4},
                    Refused{"negative width", 64, -4, 4},
                    Refused{"size whose byte count overflows", 64, 0x7FFFFFFF, 0x7FFFFFFF}));

// The counterpart of the "one byte short" case: 4096 bytes pass where 4095 are refused. The source
// is all zero, so the 255 in the first and last pixel must come from the conversion.
TEST(RgbFromBgrx, AcceptsExactlyTheNeededSize) {
    const bytes bits(32 * 32 * 4, 0);
    const auto picture = logic::rgb_from_bgrx(bits, 32, 32);
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->bgra.size(), bits.size());
    EXPECT_EQ(picture->bgra[3], 255);
    EXPECT_EQ(picture->bgra.back(), 255);
}

} // namespace
