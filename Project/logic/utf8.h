// Conversion between the program's UTF-16 text and UTF-8 at its edges; invalid input becomes U+FFFD.
#pragma once
#include <string>
#include <string_view>

namespace logic {

std::string to_utf8(std::wstring_view text);
std::wstring from_utf8(std::string_view text);

} // namespace logic
