// The display's scale rate: physical width over reported width, rounded to two decimal places.
#pragma once
#include <stdexcept>

namespace logic {

// Thrown for a reported width that is zero or negative, or a physical width that is not positive.
class scale_rate_error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// W / S in double precision, then the two-decimal number nearest to the exact value of that double
// (an exact tie goes to the even last digit), returned as the double nearest to that number.
// 1.125 -> 1.12, 1.375 -> 1.38, 4/3 -> 1.33.
double compute_scale_rate(int physical_width, int reported_width);

// Rounds the exact value of x to two decimal places, ties to even; the result is the nearest double.
double round_half_even_2(double x);

// Layout units to whole pixels for the main window: the double product truncated toward zero.
int truncate_pixels(double units, double rate);

} // namespace logic
