// The hotkey in the real program: its watcher thread, started by start-up, answers a release of X
// made while another program has the focus.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>

#include "tests/win/support/support.h"

namespace {

using namespace std::chrono_literals;

TEST(HotkeyInTheProgram, ReleasingXWithoutATargetShowsTheNoWindowTip) {
    support::ScratchDir scratch;
    support::ProcessOptions options;
    options.working_directory = scratch.path().wstring();
    support::Process program(support::program_path(), options);
    // The window exists before its panels do: wait for the tip itself.
    HWND tip = nullptr;
    ASSERT_TRUE(support::wait_until(
        [&] {
            HWND main = support::find_top_window(std::nullopt, L"Kestrova", program.pid());
            if (main != nullptr) tip = support::find_child(main, L"Static", L"未获取到指定的窗口");
            return tip != nullptr;
        },
        10000ms));
    ASSERT_FALSE(IsWindowVisible(tip));

    support::ClickTarget other;
    ASSERT_TRUE(support::wait_until(
        [&] {
            if (GetForegroundWindow() != other.hwnd()) SetForegroundWindow(other.hwnd());
            return GetForegroundWindow() == other.hwnd();
        },
        5000ms));
    // The watcher's first read and the hook's installation follow the start of the event loop; a
    // release before them is not seen, so the key is tapped again every 200 ms until the tip shows.
    auto next_tap = std::chrono::steady_clock::now();
    EXPECT_TRUE(support::wait_until(
        [&] {
            if (GetWindowLongPtrW(tip, GWL_STYLE) & WS_VISIBLE) return true;
            if (std::chrono::steady_clock::now() >= next_tap) {
                support::tap('X');
                next_tap += 200ms;
            }
            return false;
        },
        10000ms));
    EXPECT_TRUE(program.running());
}

} // namespace
