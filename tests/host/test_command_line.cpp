// Command lines built from argument lists, read back by the Windows rules.
#include "Project/logic/command_line.h"
#include "Project/logic/utf8.h"
#include "tests/host/windows_argv.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

namespace {

using namespace std::string_view_literals;

// Wide text becomes UTF-8 because assertion messages go to a narrow stream.
std::string shown(std::wstring_view text) {
    return logic::to_utf8(text);
}

TEST(QuoteArgument, QuotesOnlyWhatNeedsIt) {
    const struct {
        std::wstring_view argument;
        std::wstring_view quoted;
    } cases[] = {
        {L"abc", L"abc"},
        {L"/PID", L"/PID"},
        {L"", LR"("")"},
        {L"a b", LR"("a b")"},
        {L"a\tb", L"\"a\tb\""},
        {L"a\nb", L"\"a\nb\""},
        {L"a\vb", L"\"a\vb\""},
        {LR"(a\b)", LR"(a\b)"},
        {LR"(a\\b\)", LR"(a\\b\)"}, // no quote anywhere: backslashes stand for themselves
        {LR"(\)", LR"(\)"},
        {LR"(C:\a b\)", LR"("C:\a b\\")"}, // doubled before the closing quote
        {LR"(C:\a b\\)", LR"("C:\a b\\\\")"},
        {LR"(a"b)", LR"("a\"b")"},
        {LR"(a\"b)", LR"("a\\\"b")"},
        {LR"(a\\"b)", LR"("a\\\\\"b")"},
        {LR"(")", LR"("\"")"},
        {LR"("")", LR"("\"\"")"},
        {LR"(\")", LR"("\\\"")"},
        {LR"(a\ b)", LR"("a\ b")"}, // a backslash before anything but a quote stays single
        {L"中文 路径", L"\"中文 路径\""},
        {L"中文", L"中文"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(logic::quote_argument(c.argument), c.quoted) << shown(c.argument);
}

TEST(BuildCommandLine, ProgramAndArguments) {
    const struct {
        std::wstring_view program;
        std::vector<std::wstring> arguments;
        std::wstring_view line;
    } cases[] = {
        {LR"(C:\Windows\System32\taskkill.exe)",
         {L"/F", L"/T", L"/PID", L"1234"},
         LR"(C:\Windows\System32\taskkill.exe /F /T /PID 1234)"},
        {L"taskkill",
         {L"/F", L"/T", L"/IM", LR"(C:\Program Files\App\app.exe)"},
         LR"(taskkill /F /T /IM "C:\Program Files\App\app.exe")"},
        {LR"(C:\Program Files\Tool\tool.exe)", {}, LR"("C:\Program Files\Tool\tool.exe")"},
        {LR"(C:\a b\)", {L"x"}, LR"("C:\a b\" x)"}, // no escapes in a program name
        {LR"(C:\ab\)", {L"x"}, LR"(C:\ab\ x)"},
        {L"", {L"x"}, LR"("" x)"},
        {L"p", {L"", L"", L"a"}, LR"(p "" "" a)"},
        {L"p", {LR"(\\server\share\)"}, LR"(p \\server\share\)"},
        {L"p", {LR"(\\server\my share\)"}, LR"(p "\\server\my share\\")"},
    };
    // Parsing the line after comparing it also catches a wrong expectation in the table that the
    // builder happens to match.
    for (const auto& c : cases) {
        const std::wstring line = logic::build_command_line(c.program, c.arguments);
        EXPECT_EQ(line, c.line);
        const windows_argv::Reading back = windows_argv::read(line);
        EXPECT_FALSE(back.ambiguous) << shown(line);
        std::vector<std::wstring> expected{std::wstring(c.program)};
        expected.insert(expected.end(), c.arguments.begin(), c.arguments.end());
        EXPECT_EQ(back.arguments, expected) << shown(line);
    }
}

// A quote in the program has no escape that could carry it, and a NUL would end the line early.
TEST(BuildCommandLine, RefusesWhatNoCommandLineCanCarry) {
    EXPECT_THROW(logic::build_command_line(LR"(C:\a"b.exe)", {}), std::invalid_argument);
    EXPECT_THROW(logic::build_command_line(LR"("C:\a b.exe")", {}), std::invalid_argument);
    // The sv suffix keeps the embedded NUL; without it the view would stop at the NUL and hold
    // just the a.
    EXPECT_THROW(logic::build_command_line(L"a\0b"sv, {}), std::invalid_argument);
    EXPECT_THROW(logic::build_command_line(L"p", {std::wstring(L"a\0b"sv)}), std::invalid_argument);
    EXPECT_THROW(logic::quote_argument(L"\0"sv), std::invalid_argument);
}

// Random programs and arguments from the characters that matter, built and read back.
TEST(BuildCommandLine, RandomListsReadBackUnchanged) {
    // Repeats act as weights: three of the 15 characters are backslashes and two are quotes, so
    // backslashes often land before a quote.
    const std::wstring_view alphabet = L"ab\\\\\\\"\" \t\n\v/:中é";
    // No quote here: the builder would throw on it and the test would fail.
    const std::wstring_view program_alphabet = L"ab\\\\ \t/:中";
    std::mt19937 random(1218);
    // Lengths run from 0 to longest inclusive, so with 6 about one program in seven is empty.
    auto text = [&](std::wstring_view from, std::size_t longest) {
        std::wstring result(random() % (longest + 1), L' ');
        for (wchar_t& c : result)
            c = from[random() % from.size()];
        return result;
    };
    for (int n = 0; n < 50000; ++n) {
        const std::wstring program = text(program_alphabet, 6);
        std::vector<std::wstring> arguments(random() % 5);
        for (std::wstring& argument : arguments)
            argument = text(alphabet, 8);

        const std::wstring line = logic::build_command_line(program, arguments);
        const windows_argv::Reading back = windows_argv::read(line);
        // The first mismatch ends the test, instead of up to 50000 reports.
        ASSERT_FALSE(back.ambiguous) << shown(line);
        std::vector<std::wstring> expected{program};
        expected.insert(expected.end(), arguments.begin(), arguments.end());
        ASSERT_EQ(back.arguments, expected) << shown(line);
    }
}

} // namespace
