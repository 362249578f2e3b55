// Reading the click interval: a strict decimal grammar, then one correctly rounded conversion.
#include "Project/logic/interval.h"

#include <charconv>
#include <string>
#include <system_error>

namespace logic {
namespace {

// The characters with the Unicode White_Space property: what typing or pasting can put around a
// number, the ideographic space of a Chinese input method included.
bool is_white_space(wchar_t c) {
    switch (c) {
    case L'\t':
    case L'\n':
    case L'\v':
    case L'\f':
    case L'\r':
    case L' ':
    case L'\u0085':
    case L'\u00A0':
    case L'\u1680':
    case L'\u2028':
    case L'\u2029':
    case L'\u202F':
    case L'\u205F':
    case L'\u3000':
        return true;
    default:
        return c >= L'\u2000' && c <= L'\u200A';
    }
}

// ASCII digits only: a full-width digit or any other script's digit is refused rather than
// guessed at, so what is accepted is exactly what the panel's hint shows.
bool is_digit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

// Appends a run of digits to out and returns how many there were.
std::size_t take_digits(std::wstring_view text, std::size_t& i, std::string& out) {
    const std::size_t start = i;
    while (i < text.size() && is_digit(text[i]))
        out += static_cast<char>(text[i++]);
    return i - start;
}

} // namespace

std::optional<double> read_interval(std::wstring_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && is_white_space(text[begin]))
        ++begin;
    while (end > begin && is_white_space(text[end - 1]))
        --end;
    const std::wstring_view number = text.substr(begin, end - begin);

    // The checked number is copied as ASCII for std::from_chars, which reads in the "C" notation
    // whatever the locale is, and rounds correctly however many digits there are.
    std::string ascii;
    ascii.reserve(number.size());
    std::size_t i = 0;
    bool negative = false;
    if (i < number.size() && (number[i] == L'+' || number[i] == L'-')) {
        // std::from_chars takes no leading '+', and no negative number is greater than zero
        // ("-0" included), so the sign never reaches the conversion.
        negative = number[i] == L'-';
        ++i;
    }
    std::size_t mantissa_digits = take_digits(number, i, ascii);
    if (i < number.size() && number[i] == L'.') {
        ascii += '.';
        ++i;
        mantissa_digits += take_digits(number, i, ascii);
    }
    if (mantissa_digits == 0) return std::nullopt;
    if (i < number.size() && (number[i] == L'e' || number[i] == L'E')) {
        ascii += 'e';
        ++i;
        if (i < number.size() && (number[i] == L'+' || number[i] == L'-'))
            ascii += static_cast<char>(number[i++]);
        if (take_digits(number, i, ascii) == 0) return std::nullopt;
    }
    if (i != number.size()) return std::nullopt;
    if (negative) return std::nullopt;

    double value = 0.0;
    const auto read =
        std::from_chars(ascii.data(), ascii.data() + ascii.size(), value, std::chars_format::general);
    // result_out_of_range means the correctly rounded value is infinite (1e400) or zero (1e-400):
    // both are refused, as is every value past the longest interval. A tiny value that rounds to a subnormal
    // double is still greater than zero.
    if (read.ec != std::errc{} || read.ptr != ascii.data() + ascii.size()) return std::nullopt;
    if (!(value > 0.0) || !(value <= longest_interval)) return std::nullopt;
    return value;
}

} // namespace logic
