// Fuzzes the command-line builder: every list it accepts reads back unchanged by the Windows
// rules, and it refuses exactly the lists that no command line can carry.
#include "Project/logic/command_line.h"
#include "Project/logic/utf8.h"
#include "tests/host/windows_argv.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr wchar_t separator = L'\x1F';

void fail(const char* what, const std::wstring& line) {
    std::fprintf(stderr, "%s: %s\n", what, logic::to_utf8(line).c_str());
    std::abort();
}

void check(const std::wstring& input) {
    // The program, then the arguments, split at each separator.
    std::vector<std::wstring> pieces(1);
    for (const wchar_t c : input) {
        if (c == separator) {
            pieces.emplace_back();
        } else {
            pieces.back() += c;
        }
    }
    const std::wstring program = pieces.front();
    const std::vector<std::wstring> arguments(pieces.begin() + 1, pieces.end());

    bool carriable = program.find(L'"') == std::wstring::npos;
    for (const std::wstring& piece : pieces)
        carriable = carriable && piece.find(L'\0') == std::wstring::npos;

    std::wstring line;
    try {
        line = logic::build_command_line(program, arguments);
    } catch (const std::invalid_argument&) {
        if (carriable) fail("refused a list a command line can carry", input);
        return;
    }
    if (!carriable) fail("built a command line for a list it cannot carry", input);
    const windows_argv::Reading back = windows_argv::read(line);
    if (back.ambiguous) fail("built a line that readers disagree on", line);
    if (back.arguments != pieces) fail("built a line that reads back differently", line);
}

// Each byte as one of the characters that matter to the rules.
const std::wstring_view alphabet{L"a\\\"\\ \t\n\v\x1F\0"
                                 L"b\"",
                                 12};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The rules act within a few characters; long inputs only slow the search down.
    if (size > 64) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    check(logic::from_utf8(bytes));
    std::wstring picked;
    for (const unsigned char b : bytes)
        picked += alphabet[b % alphabet.size()];
    check(picked);
    return 0;
}
