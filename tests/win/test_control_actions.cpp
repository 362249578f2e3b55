// The control actions that need no answer and move no focus: pinning the main window, and opening
// the folder of the target's executable; and the end of a process tree that holds the process ending it.
#include <gtest/gtest.h>

#include "Project/method/target_actions.h"
#include "Project/src/globals/store.h"
#include "Project/toolkit/toolkit.h"
#include "tests/win/support/program.h"
#include "tests/win/test_control_common.h"

namespace {

using control_test::OpenRecorder;
using control_test::StdoutCapture;

using support::set_target;

// The program as it starts: no main window, no target.
void start_afresh() {
    support::reset_program(1.0);
}

bool has_topmost_style(const toolkit::MainWindow& window) {
    const HWND hwnd = window.handle();
    return (GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

enum class Pin { on, off };

struct PinCase {
    const char* label;
    std::vector<Pin> presses;
};

void PrintTo(const PinCase& c, std::ostream* os) {
    *os << c.label;
}

class Pinning : public ::testing::TestWithParam<PinCase> {};

// Whatever the order and however often, the last press decides.
TEST_P(Pinning, LastPressDecides) {
    toolkit::MainWindow window;
    window.show();
    Store::init_window = &window;
    ASSERT_FALSE(has_topmost_style(window));
    for (std::size_t i = 0; i < GetParam().presses.size(); ++i) {
        const Pin press = GetParam().presses[i];
        if (press == Pin::on)
            method::set_yop_p();
        else
            method::set_down();
        EXPECT_EQ(has_topmost_style(window), press == Pin::on) << "after press " << i;
    }
    start_afresh();
}

INSTANTIATE_TEST_SUITE_P(
    Table, Pinning,
    ::testing::Values(PinCase{"on", {Pin::on}}, PinCase{"off_while_not_on", {Pin::off}},
                      PinCase{"on_twice", {Pin::on, Pin::on}}, PinCase{"on_off", {Pin::on, Pin::off}},
                      PinCase{"off_on_off_on", {Pin::off, Pin::on, Pin::off, Pin::on}},
                      PinCase{"on_on_off_off_on", {Pin::on, Pin::on, Pin::off, Pin::off, Pin::on}}),
    [](const auto& info) { return std::string(info.param.label); });

// Pinning before the main window exists has nothing to act on, and says nothing.
TEST(Pinning, WithoutMainWindowDoesNothing) {
    start_afresh();
    EXPECT_NO_THROW(method::set_yop_p());
    EXPECT_NO_THROW(method::set_down());
}

struct FolderCase {
    const char* label;
    std::wstring p_bin;
    std::wstring folder;
};

void PrintTo(const FolderCase& c, std::ostream* os) {
    *os << c.label;
}

class OpenFolder : public ::testing::TestWithParam<FolderCase> {};

// The folder is written as one UTF-8 line, then handed to the shell, the same text both times.
TEST_P(OpenFolder, PrintsTheFolderThenOpensIt) {
    OpenRecorder opens;
    set_target(support::stand_in_window, GetParam().p_bin, 77);
    StdoutCapture out;
    method::bin();
    const std::string printed = out.finish();
    EXPECT_EQ(printed, logic::to_utf8(GetParam().folder) + "\n");
    EXPECT_EQ(OpenRecorder::opened, std::vector<std::wstring>{GetParam().folder});
    start_afresh();
}

INSTANTIATE_TEST_SUITE_P(
    Table, OpenFolder,
    ::testing::Values(FolderCase{"normal", L"C:\\Windows\\System32\\notepad.exe", L"C:\\Windows\\System32"},
                      FolderCase{"spaces", L"C:\\Program Files\\My App\\my app.exe",
                                 L"C:\\Program Files\\My App"},
                      FolderCase{"drive_root", L"C:\\app.exe", L"C:\\"},
                      FolderCase{"chinese", L"D:\\工具 箱\\程序.exe", L"D:\\工具 箱"},
                      FolderCase{"slashes", L"C:/tools/bin/x.exe", L"C:/tools/bin"},
                      FolderCase{"share", L"\\\\server\\share\\dir\\x.exe", L"\\\\server\\share\\dir"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(OpenFolder, WithoutTargetPrintsAndOpensNothing) {
    OpenRecorder opens;
    start_afresh();
    StdoutCapture out;
    method::bin();
    EXPECT_EQ(out.finish(), "");
    EXPECT_TRUE(OpenRecorder::opened.empty());
}

// A failing open is not reported, and the line is already out.
TEST(OpenFolder, FailingOpenStaysSilent) {
    OpenRecorder opens;
    OpenRecorder::throw_on_open = true;
    set_target(support::stand_in_window, L"C:\\tools\\x.exe", 77);
    StdoutCapture out;
    EXPECT_NO_THROW(method::bin());
    EXPECT_EQ(out.finish(), "C:\\tools\n");
    EXPECT_EQ(OpenRecorder::opened.size(), 1u);
    start_afresh();
}

// The tool may be in the tree it ends (a user who picked a window of the program that started it):
// it ends itself last. The middle one of a chain of three ends the first one's tree; the third comes
// after it in the tree and is ended too, and the middle one by its own call, not by returning from it.
TEST(EndProcessTree, ACallerInTheTreeEndsTheRestAndThenItself) {
    control_test::ProcessTree tree(2, 1);
    tree.let_the_ender_go();
    EXPECT_TRUE(tree.all_end_within(support::milliseconds(20000)))
        << "a process of the tree still runs: the caller ended itself before it";
    const std::vector<DWORD> codes = tree.exit_codes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 1u), 3)
        << "every process of the tree, the caller too, is ended";
}

} // namespace
