// Values as the text a field shows them in.
#include "Project/logic/value_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <system_error>

namespace logic {
namespace {

// std::to_chars writes only ASCII, so widening is one character at a time.
std::wstring widen(const char* first, const char* last) {
    return std::wstring(first, last);
}

template <typename Number> std::wstring decimal(Number value) {
    std::array<char, 24> buffer{}; // 20 digits and a sign at most
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return widen(buffer.data(), result.ptr);
}

} // namespace

std::wstring integer_text(long long value) {
    return decimal(value);
}

std::wstring unsigned_text(unsigned long long value) {
    return decimal(value);
}

std::wstring double_text(double value) {
    // Every NaN shows the same, whatever its sign bit or payload.
    if (std::isnan(value)) return L"nan";
    // The shortest form: the fewest significant digits that read back to the same double, laid
    // out fixed or with an exponent, whichever is shorter ("1e-07", "0.5", "1e+16", "-0").
    std::array<char, 32> buffer{}; // "-2.2250738585072014e-308" is the longest, at 24
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return widen(buffer.data(), result.ptr);
}

std::wstring point_text(long x, long y) {
    return integer_text(x) + L' ' + integer_text(y);
}

} // namespace logic
