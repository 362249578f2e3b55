// Building a Windows command line from an argument list, each argument one value.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace logic {

// Quotes one argument by the rules that CommandLineToArgvW and the C runtime read back:
// no quotes when it has no space, tab, newline, vertical tab or quote and is not empty;
// otherwise wrapped in quotes, with backslashes doubled before a quote and before the closing quote.
std::wstring quote_argument(std::wstring_view argument);

// The program path (quoted as an argument) followed by each argument, separated by single spaces.
std::wstring build_command_line(std::wstring_view program, const std::vector<std::wstring>& arguments);

} // namespace logic
