// Reading the click interval that the user typed.
#pragma once
#include <optional>
#include <string_view>

namespace logic {

// Accepts exactly: optional white space; an optional sign; digits with an optional decimal point
// (digits on at least one side); an optional exponent (e or E, optional sign, digits); optional
// white space. White space is any character with the Unicode White_Space property (space, tab,
// newline, carriage return, vertical tab, form feed, the no-break and ideographic spaces, ...).
// Digits are ASCII digits only: full-width and other digits, hexadecimal, "inf", "nan", commas,
// thousands separators and NUL characters are refused. The value is the correctly rounded
// double of the whole text, however many digits it has; it is returned when it is greater than zero
// and at most longest_interval ("1e-400" reads as zero and is refused, a tiny subnormal is
// accepted; "1e7" and "1e400" are refused), nothing otherwise.
std::optional<double> read_interval(std::wstring_view text);

// The longest interval in seconds: 0xFFFFFFFE milliseconds, the longest wait that Windows' waits
// take (0xFFFFFFFF is INFINITE). A longer one would leave the worker in a wait that no stop ends.
constexpr double longest_interval = 4294967.294;

} // namespace logic
