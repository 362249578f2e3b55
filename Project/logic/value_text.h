// How a text variable shows a value: integers in decimal, doubles as the shortest text that reads back.
#pragma once
#include <cstdint>
#include <string>

namespace logic {

std::wstring integer_text(long long value);
std::wstring unsigned_text(unsigned long long value);

// The shortest decimal text that reads back as the same double, in the form a user reads
// (1 -> "1", 0.5 -> "0.5", 12.345678 -> "12.345678", 1e-07 -> "1e-07"; never a trailing ".0").
// Of the fixed and the exponent form, the shorter shows (0.0001 -> "1e-04", 1e16 -> "1e+16").
// Negative zero shows "-0", infinities "inf" and "-inf", every NaN "nan".
std::wstring double_text(double value);

// A point as "x y".
std::wstring point_text(long x, long y);

} // namespace logic
