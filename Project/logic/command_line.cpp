// Command lines that CommandLineToArgvW and the C runtime split back into the same arguments.
#include "Project/logic/command_line.h"

#include <stdexcept>

namespace logic {
namespace {

// Space and tab split arguments; newline and vertical tab are quoted as well, since some
// readers split on them too and quoting costs nothing.
constexpr std::wstring_view needs_quotes = L" \t\n\v\"";
constexpr std::wstring_view program_white_space = L" \t\n\v";

void refuse_nul(std::wstring_view text, const char* what) {
    // A command line ends at its first NUL: everything after it would be lost without a word.
    if (text.find(L'\0') != std::wstring_view::npos) {
        throw std::invalid_argument(std::string(what) +
                                    " holds a NUL character, which no command line can carry");
    }
}

} // namespace

std::wstring quote_argument(std::wstring_view argument) {
    refuse_nul(argument, "a command-line argument");
    if (!argument.empty() && argument.find_first_of(needs_quotes) == std::wstring_view::npos) {
        // Without a quote in it, a backslash stands for itself.
        return std::wstring(argument);
    }
    std::wstring quoted;
    quoted.reserve(argument.size() + 2);
    quoted += L'"';
    for (std::size_t i = 0;; ++i) {
        std::size_t backslashes = 0;
        while (i < argument.size() && argument[i] == L'\\') {
            ++backslashes;
            ++i;
        }
        if (i == argument.size()) {
            // Backslashes before the closing quote are doubled, so that it stays a delimiter.
            quoted.append(2 * backslashes, L'\\');
            break;
        }
        if (argument[i] == L'"') {
            // 2n + 1 backslashes and a quote read back as n backslashes and a literal quote.
            quoted.append(2 * backslashes + 1, L'\\');
        } else {
            quoted.append(backslashes, L'\\');
        }
        quoted += argument[i];
    }
    quoted += L'"';
    return quoted;
}

std::wstring build_command_line(std::wstring_view program, const std::vector<std::wstring>& arguments) {
    // The program name is read by other rules than the arguments: a quote only opens or closes,
    // and a backslash is always itself. So it is quoted whole when it has white space (or is
    // empty, to keep its place), and a quote inside it cannot be written at all.
    refuse_nul(program, "the program path");
    if (program.find(L'"') != std::wstring_view::npos) {
        throw std::invalid_argument(
            "the program path holds a quote, which a command line cannot carry in it");
    }
    std::wstring line;
    if (program.empty() || program.find_first_of(program_white_space) != std::wstring_view::npos) {
        line += L'"';
        line += program;
        line += L'"';
    } else {
        line = program;
    }
    for (const std::wstring& argument : arguments) {
        line += L' ';
        line += quote_argument(argument);
    }
    return line;
}

} // namespace logic
