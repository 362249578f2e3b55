// Building a Windows command line from an argument list, each argument one value.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace logic {

// Quotes one argument by the rules that CommandLineToArgvW and the C runtime read back:
// no quotes when it has no space, tab, newline, vertical tab or quote and is not empty;
// otherwise wrapped in quotes, with backslashes doubled before a quote and before the closing quote.
// Throws std::invalid_argument for an argument with a NUL character, which ends a command line.
std::wstring quote_argument(std::wstring_view argument);

// The program path followed by each argument (quoted as above), separated by single spaces. The
// program path is read back by other rules (a quote only delimits, a backslash is itself), so it
// is wrapped in quotes as it is when it is empty or has white space, and a path with a quote or
// a NUL character is refused with std::invalid_argument.
std::wstring build_command_line(std::wstring_view program, const std::vector<std::wstring>& arguments);

} // namespace logic
