// Deadlines: a call that returns in time passes through; one that does not ends the test program with
// a message that names it, at once rather than at the test runner's timeout.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/win/support/support.h"

namespace {

using namespace std::chrono_literals;

std::wstring this_program() {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    return std::wstring(path, length);
}

TEST(Deadline, ACallThatReturnsInTimeGivesItsValue) {
    EXPECT_EQ(support::must_return("a quick call", 1000ms, [] { return 42; }), 42);
    int calls = 0;
    support::must_return("a call without a value", 1000ms, [&] { ++calls; });
    EXPECT_EQ(calls, 1);
}

TEST(Deadline, AnExceptionPassesThrough) {
    EXPECT_THROW(
        support::must_return("a throwing call", 1000ms, []() -> int { throw std::runtime_error("x"); }),
        std::runtime_error);
}

// Run only as a child of the test below: it hangs on purpose.
TEST(Deadline, DISABLED_HangsInACallThatNeverReturns) {
    support::must_return("a call that never returns", 200ms, [] { Sleep(INFINITE); });
}

TEST(Deadline, ACallThatDoesNotReturnEndsTheProgramWithAMessageNamingIt) {
    support::ProcessOptions options;
    options.arguments = {L"--gtest_also_run_disabled_tests",
                         L"--gtest_filter=Deadline.DISABLED_HangsInACallThatNeverReturns"};
    options.capture_output = true;
    support::Process child(this_program(), options);
    const auto code = child.wait(30s);
    ASSERT_TRUE(code.has_value()) << "the child still runs";
    EXPECT_EQ(*code, support::deadline_exit_code);
    for (const std::string& text : {child.output(), child.errors()}) {
        EXPECT_NE(text.find("a call that never returns did not return within 200 ms"), std::string::npos)
            << text;
        EXPECT_NE(text.find("Deadline.DISABLED_HangsInACallThatNeverReturns"), std::string::npos) << text;
        EXPECT_NE(text.find("test_deadline.cpp:"), std::string::npos) << text;
    }
}

} // namespace
