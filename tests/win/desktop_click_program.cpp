// The background-click panel of the shipped program, driven from another process as a user drives it:
// the interval typed, the start button pressed.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "Project/logic/utf8.h"
#include "tests/win/support/support.h"

namespace {

using namespace std::chrono_literals;

// kestrova.exe in a scratch folder with its assets, and the windows of its background-click panel.
class Program : public testing::Test {
  protected:
    // Controls are matched by class and text. A failed assertion here makes gtest skip the test
    // body, but TearDown still runs.
    void SetUp() override {
        support::ProcessOptions options;
        options.working_directory = scratch_.path().wstring();
        options.capture_output = true;
        program_.emplace(support::program_path(), options);
        ASSERT_TRUE(support::wait_until(
            [&] {
                main_ = support::find_top_window(std::nullopt, L"Kestrova", program_->pid());
                return main_ != nullptr && IsWindowVisible(main_);
            },
            10s));
        // The panel's own container: the window that holds the frame titled "后台点击".
        HWND frame = nullptr;
        ASSERT_TRUE(support::wait_until(
            [&] { return (frame = support::find_child(main_, L"Button", L"后台点击")); }, 5s));
        panel_ = GetParent(frame);
        start_ = support::find_child(panel_, L"Button", L"启动脚本");
        stop_ = support::find_child(panel_, L"Button", L"停止脚本");
        // Matched by its initial text "1", so the lookup has to come before type_interval changes
        // it.
        interval_ = support::find_child(panel_, L"Edit", L"1");
        time_tip_ = support::find_child(panel_, L"Static", L"请输入正确的值");
        hwnd_tip_ = support::find_child(panel_, L"Static", L"未获取到指定的窗口");
        // stop_ and both tips start hidden, so this proves only that they exist.
        ASSERT_TRUE(start_ && stop_ && interval_ && time_tip_ && hwnd_tip_);
    }
    // Closes the program as a user would, and ends it by force if it still runs after 5 s.
    // program_ is empty if SetUp failed before the start.
    void TearDown() override {
        if (program_ && program_->running()) {
            PostMessageW(main_, WM_CLOSE, 0, 0);
            if (!program_->wait(5000ms)) program_->terminate();
        }
    }

    // IsWindowVisible also requires every ancestor to be visible, so a control in a hidden panel
    // counts as not shown.
    static bool shown(HWND window) { return IsWindowVisible(window) != FALSE; }
    // Replaces the whole text. Windows marshals WM_SETTEXT between processes, so a pointer into
    // this one works.
    void type_interval(const wchar_t* text) {
        support::must_return("WM_SETTEXT to the interval field", 2000ms,
                             [&] { SendMessageW(interval_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)); });
    }
    // BM_CLICK is sent, not posted, so it returns only after the button's click handling is done.
    static void press(HWND button) {
        support::must_return("BM_CLICK on " + logic::to_utf8(support::window_text(button)), 2000ms,
                             [&] { SendMessageW(button, BM_CLICK, 0, 0); });
    }

    // Declared before program_, so it is destroyed after it and the folder outlasts the process
    // object.
    support::ScratchDir scratch_;
    std::optional<support::Process> program_;
    HWND main_ = nullptr, panel_ = nullptr;
    HWND start_ = nullptr, stop_ = nullptr, interval_ = nullptr, time_tip_ = nullptr, hwnd_tip_ = nullptr;
};

TEST_F(Program, AStartBeforeAnyWindowIsPickedShowsOnlyTheMissingWindowTip) {
    EXPECT_TRUE(shown(start_));
    EXPECT_FALSE(shown(stop_));
    EXPECT_FALSE(shown(hwnd_tip_));
    EXPECT_FALSE(shown(time_tip_));
    // Not a number, so both tips would have a cause; only the missing window may be reported.
    type_interval(L"abc");
    press(start_);
    EXPECT_TRUE(support::wait_until([&] { return shown(hwnd_tip_); }, 5s));
    EXPECT_FALSE(shown(time_tip_));
    EXPECT_TRUE(shown(start_));
    EXPECT_FALSE(shown(stop_));
}

} // namespace
