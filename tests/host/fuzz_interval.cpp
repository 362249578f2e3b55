// Fuzzes the interval reader against a second reading of the same grammar: a regular expression
// for the form and the C library's strtod for the value.
#include "Project/logic/interval.h"
#include "Project/logic/utf8.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <regex>
#include <string>

namespace {

// Unicode's White_Space characters, listed rather than tested.
const std::wstring_view blanks = L"\t\n\v\f\r \u0085\u00A0\u1680\u2000\u2001\u2002\u2003\u2004\u2005\u2006"
                                 L"\u2007\u2008\u2009\u200A\u2028\u2029\u202F\u205F\u3000";

std::optional<double> second_reading(std::wstring_view text) {
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::wstring_view::npos) return std::nullopt;
    const std::size_t last = text.find_last_not_of(blanks);
    const std::wstring_view number = text.substr(first, last - first + 1);

    std::string ascii;
    for (const wchar_t c : number) {
        if (c <= 0 || c >= 0x80) return std::nullopt;
        ascii += static_cast<char>(c);
    }
    // The expression sees each run of digits as one digit, which keeps its matcher shallow on
    // inputs of thousands of digits and changes nothing about the form.
    std::string shape;
    for (const char c : ascii) {
        const bool digit = c >= '0' && c <= '9';
        if (!digit || shape.empty() || shape.back() != '0') shape += digit ? '0' : c;
    }
    static const std::regex form(R"([+-]?([0-9]+(\.[0-9]*)?|\.[0-9]+)([eE][+-]?[0-9]+)?)");
    if (!std::regex_match(shape, form)) return std::nullopt;

    // The program never changes the locale, so strtod reads the "C" notation here.
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(ascii.c_str(), &end);
    if (end != ascii.c_str() + ascii.size()) {
        std::fprintf(stderr, "strtod stopped early in a text the expression accepted: %s\n", ascii.c_str());
        std::abort();
    }
    // No longer than 0xFFFFFFFE milliseconds, the longest wait that Windows takes.
    if (!std::isfinite(value) || !(value > 0.0) || value > 4294967294e-3) return std::nullopt;
    return value;
}

void check(const std::wstring& text) {
    const std::optional<double> shipped = logic::read_interval(text);
    const std::optional<double> expected = second_reading(text);
    const bool same = shipped.has_value() == expected.has_value() &&
                      (!shipped || std::memcmp(&*shipped, &*expected, sizeof(double)) == 0);
    if (!same) {
        std::fprintf(stderr, "read_interval disagrees on \"%s\": %s %.17g, expected %s %.17g\n",
                     logic::to_utf8(text).c_str(), shipped ? "accepted" : "refused", shipped ? *shipped : 0.0,
                     expected ? "accepted" : "refused", expected ? *expected : 0.0);
        std::abort();
    }
}

// The characters that matter to the grammar, and their look-alikes: each input byte picks one, so
// that most inputs are near-numbers rather than noise.
const std::wstring_view alphabet = L"0123456789..eE++--"
                                   L"\t\n\v\f\r \u0085\u00A0\u1680\u2000\u2001\u2002\u2003\u2004\u2005"
                                   L"\u2006\u2007\u2008\u2009\u200A\u2028\u2029\u202F\u205F\u3000"
                                   L"\u200B\uFEFF\u180E\u0084\u0086\u001F\u2027\u202A"
                                   L"\uFF10\uFF11\uFF0E\uFF0B\uFF0D\uFF45\u0660\u0966\u00B9\u2070"
                                   L",_xXpPinfaINFAd#\u0130\u212A";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // As typed text arrives in UTF-8 ...
    check(logic::from_utf8(bytes));
    // ... each byte as one character, which reaches U+0085 and U+00A0 and embedded NULs directly ...
    std::wstring widened;
    for (const unsigned char b : bytes)
        widened += static_cast<wchar_t>(b);
    check(widened);
    // ... and byte pairs as UTF-16 code units, which reach the other spaces and full-width digits.
    std::wstring units;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        units += static_cast<wchar_t>(data[i] | (data[i + 1] << 8));
    check(units);
    // ... and, most often useful, each byte as a letter of the grammar's alphabet.
    std::wstring picked;
    for (const unsigned char b : bytes)
        picked += b == 0xFF ? L'\0' : alphabet[b % alphabet.size()];
    check(picked);
    return 0;
}
