// The scale rate's rounding and the main window's size in pixels.
#include "Project/logic/scale_rate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct RateCase {
    int physical;
    int reported;
    double rate;
};

TEST(ScaleRate, QuotientRoundedToTwoDecimals) {
    const RateCase cases[] = {
        {1920, 1920, 1.0},
        {2400, 1920, 1.25},
        {2560, 1920, 1.33},
        {2880, 1920, 1.5},
        {3840, 1920, 2.0},
        {1125, 1000, 1.12}, // an exact tie, to the even digit
        {1375, 1000, 1.38}, // an exact tie, to the even digit
        {1, 40, 0.03},      // the quotient lies just above 0.025, though its product with 100 rounds to 2.5
        {3, 40, 0.07},      // the quotient lies just below 0.075, though its product with 100 rounds to 7.5
        {2208, 1920, 1.15},
        {3000, 1600, 1.88},
        {1366, 1366, 1.0},
        {5120, 2194, 2.33},
        {1, 3, 0.33},
        {2, 3, 0.67},
        {1, 1000, 0.0},
        {5, 1000, 0.01}, // 0.005 lies above the tie
        {2147483647, 1, 2147483647.0},
    };
    for (const RateCase& c : cases) {
        EXPECT_EQ(logic::compute_scale_rate(c.physical, c.reported), c.rate)
            << c.physical << " / " << c.reported;
    }
}

TEST(ScaleRate, RoundsTheExactValueOfTheDouble) {
    struct Case {
        double x;
        double rounded;
    };
    const Case cases[] = {
        {1.125, 1.12},
        {1.375, 1.38},
        {0.125, 0.12},
        {0.375, 0.38},
        {2.5, 2.5},
        {1.005, 1.0},  // the double nearest 1.005 lies below it
        {1.015, 1.01}, // and this one too
        {1.025, 1.02}, // and this one
        {2.675, 2.67}, // the classic: 2.67499999999999982236431605997495353221893310546875
        {1.3333333333333333, 1.33},
        {0.995, 0.99},
        {0.9951, 1.0},
        {9.995, 9.99},
        {9.9951, 10.0},
        {99.999, 100.0},
        {-1.125, -1.12},
        {-1.375, -1.38},
        {-2.675, -2.67},
        {0.0, 0.0},
        {1e-300, 0.0},
        {0.004999, 0.0},
        {0.00625, 0.01},
        {1e20 + 0.125, 1e20},
        {1.7976931348623157e308, 1.7976931348623157e308},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(logic::round_half_even_2(c.x), c.rounded) << std::hexfloat << c.x;
    }
    EXPECT_TRUE(std::signbit(logic::round_half_even_2(-0.0)));
    EXPECT_TRUE(std::signbit(logic::round_half_even_2(-0.001)));
    EXPECT_TRUE(std::isnan(logic::round_half_even_2(std::nan(""))));
    EXPECT_EQ(logic::round_half_even_2(std::numeric_limits<double>::infinity()),
              std::numeric_limits<double>::infinity());
}

// Every quotient of small widths: the result is a whole number of hundredths, at most half a
// hundredth from the quotient, and exactly half only when the hundredths are even.
TEST(ScaleRate, EveryResultIsTheNearestHundredth) {
    for (int reported = 1; reported <= 400; ++reported) {
        for (int physical = 1; physical <= 1000; physical += 7) {
            const double quotient = static_cast<double>(physical) / reported;
            const double rate = logic::compute_scale_rate(physical, reported);
            const double hundredths = std::round(rate * 100.0);
            ASSERT_EQ(rate, hundredths / 100.0) << physical << " / " << reported;
            // long double keeps the difference exact enough to see which side of the tie it is.
            const long double distance = std::fabs(static_cast<long double>(quotient) * 100.0L - hundredths);
            ASSERT_LE(distance, 0.5L) << physical << " / " << reported;
            if (distance == 0.5L) ASSERT_EQ(std::fmod(hundredths, 2.0), 0.0) << physical << " / " << reported;
        }
    }
}

TEST(ScaleRate, RefusesWidthsThatAreNotPositive) {
    const struct {
        int physical;
        int reported;
        const char* says;
    } cases[] = {
        {1920, 0, "reported screen width is 0"}, {1920, -1, "reported screen width is -1"},
        {0, 1920, "physical screen width is 0"}, {-1920, 1920, "physical screen width is -1920"},
        {0, 0, "reported screen width is 0"},
    };
    for (const auto& c : cases) {
        try {
            logic::compute_scale_rate(c.physical, c.reported);
            ADD_FAILURE() << "accepted " << c.physical << " / " << c.reported;
        } catch (const logic::scale_rate_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
}

TEST(TruncatePixels, MainWindowSizes) {
    const struct {
        double rate;
        int width;
        int height;
    } cases[] = {
        {1.0, 800, 448},  {1.25, 1000, 560}, {1.33, 1064, 595}, // 448 * 1.33 = 595.84
        {1.15, 919, 515},                                       // 800 * 1.15 lies just below 920
        {1.5, 1200, 672}, {1.75, 1400, 784}, {2.0, 1600, 896},  {1.12, 896, 501}, {1.38, 1104, 618},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(logic::truncate_pixels(800, c.rate), c.width) << c.rate;
        EXPECT_EQ(logic::truncate_pixels(448, c.rate), c.height) << c.rate;
    }
    // The rate computed from widths feeds the same product.
    EXPECT_EQ(logic::truncate_pixels(448, logic::compute_scale_rate(2560, 1920)), 595);
    // Toward zero on both sides.
    EXPECT_EQ(logic::truncate_pixels(-10.5, 1.0), -10);
    EXPECT_EQ(logic::truncate_pixels(0.99, 1.0), 0);
}

TEST(TruncatePixels, RefusesProductsBeyondInt) {
    EXPECT_THROW(logic::truncate_pixels(3e9, 1.0), std::out_of_range);
    EXPECT_THROW(logic::truncate_pixels(-3e9, 1.0), std::out_of_range);
    EXPECT_THROW(logic::truncate_pixels(std::nan(""), 1.0), std::out_of_range);
    EXPECT_THROW(logic::truncate_pixels(1.0, std::numeric_limits<double>::infinity()), std::out_of_range);
    EXPECT_EQ(logic::truncate_pixels(2147483647.5, 1.0), 2147483647);
    EXPECT_EQ(logic::truncate_pixels(-2147483648.5, 1.0), -2147483647 - 1);
}

} // namespace
