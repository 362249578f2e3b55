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
// double of the whole text, however many digits it has; it is returned when it is finite and
// greater than zero ("1e400" and "1e-400" are refused, a tiny subnormal is accepted), nothing
// otherwise.
std::optional<double> read_interval(std::wstring_view text);

} // namespace logic
