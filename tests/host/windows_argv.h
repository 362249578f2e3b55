// A reader of Windows command lines by the rules CommandLineToArgvW and the C runtime follow,
// written for the tests from those rules, to read back what the program builds.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace windows_argv {

struct Reading {
    std::vector<std::wstring> arguments; // the program name first
    // Two quotes in a row inside a quoted part: CommandLineToArgvW and the C runtime read that
    // differently, so a line the program builds must never contain it.
    bool ambiguous = false;
};

inline bool is_blank(wchar_t c) {
    return c == L' ' || c == L'\t';
}

inline Reading read(std::wstring_view line) {
    Reading reading;
    std::size_t i = 0;

    // The program name: a quote only opens or closes, a backslash is itself.
    std::wstring program;
    if (i < line.size() && line[i] == L'"') {
        ++i;
        while (i < line.size() && line[i] != L'"')
            program += line[i++];
        if (i < line.size()) ++i;
    } else {
        while (i < line.size() && !is_blank(line[i]))
            program += line[i++];
    }
    reading.arguments.push_back(program);

    for (;;) {
        while (i < line.size() && is_blank(line[i]))
            ++i;
        if (i == line.size()) break;
        std::wstring argument;
        bool in_quotes = false;
        while (i < line.size() && (in_quotes || !is_blank(line[i]))) {
            if (line[i] == L'\\') {
                std::size_t run = 0;
                while (i < line.size() && line[i] == L'\\')
                    ++run, ++i;
                if (i < line.size() && line[i] == L'"') {
                    // 2n backslashes and a quote: n backslashes, and the quote opens or closes;
                    // 2n + 1: n backslashes and a literal quote.
                    argument.append(run / 2, L'\\');
                    if (run % 2 == 1) {
                        argument += L'"';
                        ++i;
                    }
                } else {
                    argument.append(run, L'\\');
                }
            } else if (line[i] == L'"') {
                if (in_quotes && i + 1 < line.size() && line[i + 1] == L'"') reading.ambiguous = true;
                in_quotes = !in_quotes;
                ++i;
            } else {
                argument += line[i++];
            }
        }
        reading.arguments.push_back(argument);
    }
    return reading;
}

} // namespace windows_argv
