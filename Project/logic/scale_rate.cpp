// The display's scale rate, rounded on the exact decimal value of the quotient.
#include "Project/logic/scale_rate.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <system_error>

namespace logic {
namespace {

// A double is m * 2^e with e >= -1074, so its exact decimal expansion never has more than 1074
// fractional digits, and its integer part never more than 309 digits. Printing with that
// precision is therefore exact: no rounding happens before ours.
constexpr int exact_fraction_digits = 1074;
constexpr std::size_t exact_text_size = 1 + 309 + 1 + exact_fraction_digits + 8;

} // namespace

double round_half_even_2(double x) {
    if (!std::isfinite(x) || x == 0.0) return x;

    std::array<char, exact_text_size> buffer{};
    const double magnitude = std::fabs(x);
    const auto printed = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude,
                                       std::chars_format::fixed, exact_fraction_digits);
    if (printed.ec != std::errc{}) throw std::logic_error("round_half_even_2: the exact value does not fit");
    const std::string_view exact(buffer.data(), static_cast<std::size_t>(printed.ptr - buffer.data()));

    const std::size_t point = exact.find('.');
    // Digits kept: the integer part and two fractional digits, without the point.
    std::string kept(exact.substr(0, point));
    kept.append(exact.substr(point + 1, 2));
    const char decider = exact[point + 3];
    const std::string_view rest = exact.substr(point + 4);
    const bool rest_is_zero = rest.find_first_not_of('0') == std::string_view::npos;

    bool round_up = false;
    if (decider > '5') {
        round_up = true;
    } else if (decider == '5') {
        // Only an exact tie looks at the evenness of the last kept digit.
        round_up = !rest_is_zero || ((kept.back() - '0') % 2 != 0);
    }
    if (round_up) {
        std::size_t i = kept.size();
        while (i > 0) {
            --i;
            if (kept[i] == '9') {
                kept[i] = '0';
            } else {
                ++kept[i];
                break;
            }
            if (i == 0) kept.insert(kept.begin(), '1');
        }
    }

    std::string text(kept, 0, kept.size() - 2);
    text += '.';
    text.append(kept, kept.size() - 2, 2);

    double rounded = 0.0;
    const auto read = std::from_chars(text.data(), text.data() + text.size(), rounded);
    if (read.ec == std::errc::result_out_of_range) {
        // Only a value next to the largest double can round up beyond the finite range.
        rounded = std::numeric_limits<double>::infinity();
    } else if (read.ec != std::errc{} || read.ptr != text.data() + text.size()) {
        throw std::logic_error("round_half_even_2: the rounded text does not read back");
    }
    return std::signbit(x) ? -rounded : rounded;
}

double compute_scale_rate(int physical_width, int reported_width) {
    if (reported_width <= 0) {
        throw scale_rate_error("the reported screen width is " + std::to_string(reported_width) +
                               ", so the display scale rate cannot be computed");
    }
    if (physical_width <= 0) {
        throw scale_rate_error("the physical screen width is " + std::to_string(physical_width) +
                               ", so the display scale rate cannot be computed");
    }
    return round_half_even_2(static_cast<double>(physical_width) / static_cast<double>(reported_width));
}

int truncate_pixels(double units, double rate) {
    const double product = units * rate;
    // Converting a value outside int's range is undefined, so it is refused instead.
    if (!(product > static_cast<double>(std::numeric_limits<int>::min()) - 1.0 &&
          product < static_cast<double>(std::numeric_limits<int>::max()) + 1.0)) {
        throw std::out_of_range("truncate_pixels: " + std::to_string(units) + " units at the rate " +
                                std::to_string(rate) + " are no whole number of pixels that fits");
    }
    return static_cast<int>(product);
}

} // namespace logic
