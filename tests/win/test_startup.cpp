// Start-up of the real program: the window it opens, its one diagnostic line, and its failures.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "Project/logic/utf8.h"
#include "tests/win/support/support.h"

namespace {

using namespace std::chrono_literals;

support::ProcessOptions in(const support::ScratchDir& dir) {
    support::ProcessOptions options;
    options.working_directory = dir.path().wstring();
    options.capture_output = true;
    return options;
}

int count_of(const std::string& text, const std::string& piece) {
    int n = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size()))
        ++n;
    return n;
}

TEST(StartUp, OpensTheFixedWindowAtTheTopLeftWritesOneThreadLineAndEndsWithZeroOnClose) {
    support::ScratchDir dir;
    support::Process tool(support::program_path(), in(dir));
    HWND window = nullptr;
    ASSERT_TRUE(support::wait_until(
        [&] {
            return (window = support::find_top_window(L"KestrovaMain", L"Kestrova", tool.pid())) != nullptr &&
                   IsWindowVisible(window);
        },
        20s));
    // The line is written before the event loop runs, so it is there while the window is up.
    ASSERT_TRUE(support::wait_until([&] { return tool.output().find('\n') != std::string::npos; }, 10s));

    RECT frame = support::screen_rect(window);
    EXPECT_EQ(frame.left, 0);
    EXPECT_EQ(frame.top, 0);
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 800);
    EXPECT_EQ(client.bottom, 448);
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    EXPECT_EQ(style & (WS_THICKFRAME | WS_MAXIMIZEBOX), 0);

    PostMessageW(window, WM_CLOSE, 0, 0);
    const auto code = tool.wait(20s);
    ASSERT_TRUE(code.has_value()) << "closing the window ends the process";
    EXPECT_EQ(*code, 0u);

    const std::string out = tool.output();
    EXPECT_EQ(count_of(out, "当前运行的线程："), 1) << out;
    std::smatch match;
    ASSERT_TRUE(std::regex_search(out, match, std::regex("当前运行的线程： ([0-9]+)\r?\n"))) << out;
    // The main thread, the click worker and the hotkey watcher at least.
    EXPECT_GE(std::stoi(match[1].str()), 3);
    EXPECT_TRUE(tool.errors().empty()) << tool.errors();
}

// Copies started at the same moment from one folder write the same resized pictures at the same time;
// each must still start, show its window and end with status 0 when closed.
TEST(StartUp, ThreeCopiesStartedTogetherFromOneFolderAllShowTheirWindowAndEndWithZero) {
    // Under Wine the first window of a session starts the desktop process, which inherits its
    // starter's standard handles and outlives it: a window of the test's own makes the desktop exist
    // first, so that no copy's capture pipes stay open after the copy has ended.
    const platform::unique_window desktop(
        CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr));
    ASSERT_TRUE(desktop);
    support::ScratchDir dir;
    std::vector<std::unique_ptr<support::Process>> copies;
    for (int i = 0; i < 3; ++i)
        copies.push_back(std::make_unique<support::Process>(support::program_path(), in(dir)));
    std::vector<HWND> windows(copies.size(), nullptr);
    for (std::size_t i = 0; i < copies.size(); ++i) {
        support::Process& copy = *copies[i];
        const bool shown = support::wait_until(
            [&] {
                windows[i] = support::find_top_window(L"KestrovaMain", L"Kestrova", copy.pid());
                return (windows[i] != nullptr && IsWindowVisible(windows[i])) || !copy.running();
            },
            30s);
        EXPECT_TRUE(shown && copy.running()) << "copy " << i << " did not show its window: " << copy.errors();
    }
    for (std::size_t i = 0; i < copies.size(); ++i) {
        if (windows[i] != nullptr) PostMessageW(windows[i], WM_CLOSE, 0, 0);
        const auto code = copies[i]->wait(20s);
        ASSERT_TRUE(code.has_value()) << "copy " << i << " kept running";
        EXPECT_EQ(*code, 0u) << "copy " << i << ": " << copies[i]->errors();
        EXPECT_TRUE(copies[i]->errors().empty()) << "copy " << i << ": " << copies[i]->errors();
    }
}

struct Broken {
    const char* name;
    void (*arrange)(const std::filesystem::path& static_dir);
    const char* named_file;
};

void PrintTo(const Broken& b, std::ostream* os) {
    *os << b.name;
}

class StartUpFailure : public testing::TestWithParam<Broken> {};

// Starts the tool in dir with standard error redirected, expecting it to fail there: it shows no box
// (which would wait for someone to close it), no main window and no thread line (which comes only after
// every panel is built and both workers run), and ends with a non-zero status. err: its standard error.
void fail_to_start(const support::ScratchDir& dir, std::string& err) {
    support::Process tool(support::program_path(), in(dir));
    HWND box = nullptr;
    ASSERT_TRUE(support::wait_until(
        [&] {
            box = support::find_top_window(L"#32770", std::nullopt, tool.pid());
            return box != nullptr || !tool.running();
        },
        20s));
    EXPECT_EQ(box, nullptr) << "a box showed";
    if (box != nullptr) PostMessageW(box, WM_COMMAND, IDOK, 0);
    const auto code = tool.wait(20s);
    ASSERT_TRUE(code.has_value());
    EXPECT_NE(*code, 0u);
    err = tool.errors();
    EXPECT_EQ(tool.output().find("当前运行的线程"), std::string::npos) << tool.output();
    EXPECT_EQ(support::find_top_window(L"KestrovaMain", std::nullopt, tool.pid()), nullptr);
}

TEST_P(StartUpFailure, OneLineOnStandardErrorNamingTheFileNonZeroStatusNoThreadsNoWindow) {
    const Broken& c = GetParam();
    support::ScratchDir dir;
    c.arrange(dir.static_dir());
    std::string err;
    ASSERT_NO_FATAL_FAILURE(fail_to_start(dir, err));
    EXPECT_EQ(count_of(err, "\n"), 1) << err;
    EXPECT_NE(err.find(c.named_file), std::string::npos) << err;
}

INSTANTIATE_TEST_SUITE_P(
    Assets, StartUpFailure,
    testing::Values(Broken{"IconNotAnIcon",
                           [](const std::filesystem::path& d) {
                               std::ofstream(d / "favicon.ico", std::ios::binary) << "not an icon";
                           },
                           "favicon.ico"},
                    Broken{"IconMissing",
                           [](const std::filesystem::path& d) { std::filesystem::remove(d / "favicon.ico"); },
                           "favicon.ico"}),
    [](const testing::TestParamInfo<Broken>& info) { return std::string(info.param.name); });

// Neither the working folder nor the program's own has Project\static: standard error gets the whole
// message, both folders on lines of their own, and the start ends there, as above.
TEST(StartUpFailure, WithNoAssetFolderInEitherPlaceStandardErrorNamesBothFolders) {
    support::ScratchDir dir(support::ScratchDir::Assets::none);
    std::string err;
    ASSERT_NO_FATAL_FAILURE(fail_to_start(dir, err));
    EXPECT_EQ(err.rfind("kestrova: start-up failed: ", 0), 0u) << err;
    std::filesystem::path beside = std::filesystem::path(support::program_path()).parent_path();
    for (const std::filesystem::path& folder : {dir.path(), beside}) {
        std::wstring expected = (folder / L"Project" / L"static").wstring();
        std::replace(expected.begin(), expected.end(), L'/', L'\\');
        const std::string line = "\n" + logic::to_utf8(expected);
        const std::size_t at = err.find(line);
        const bool own_line = at != std::string::npos && at + line.size() < err.size() &&
                              (err[at + line.size()] == '\r' || err[at + line.size()] == '\n');
        EXPECT_TRUE(own_line) << "standard error does not name " << logic::to_utf8(expected)
                              << " on a line of its own:\n"
                              << err;
    }
}

} // namespace
