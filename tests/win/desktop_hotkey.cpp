// The hotkey with real keys: injected releases through the global hook while another program has the
// focus, holding a key, and the key capture of the hotkey field.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Project/method/click_engine.h"
#include "Project/method/hotkey.h"
#include "Project/platform/keyboard_hook.h"
#include "tests/win/support/support.h"
#include "tests/win/test_hotkey_panel.h"

namespace {

using namespace std::chrono_literals;
using hotkey_test::hwnd_of;

// Waits until the hook has seen n more key events than `before`.
bool hook_saw(std::uint64_t before, std::uint64_t n) {
    return support::wait_until([&] { return platform::keyboard_hook_event_count() >= before + n; }, 5000ms);
}

bool bring_to_front(HWND window) {
    return support::wait_until(
        [&] {
            if (GetForegroundWindow() != window) SetForegroundWindow(window);
            return GetForegroundWindow() == window;
        },
        5000ms);
}

class Hotkey : public ::testing::Test {
  protected:
    void SetUp() override {
        // The watcher's first step installs the hook and registers the release callback.
        ASSERT_TRUE(method::start_hotkey_watch());
        ASSERT_EQ(*method::hotkey_in_force(), L"X");
    }

    // Taps a key and runs the watcher's next cycle once the hook has seen both events.
    void tap_then_cycle(WORD vk) {
        const std::uint64_t before = platform::keyboard_hook_event_count();
        support::tap(vk);
        ASSERT_TRUE(hook_saw(before, 2));
        ASSERT_TRUE(method::hotkey_poll_cycle());
    }

    // Presses key in the focused hotkey field and releases it once the capture waits for it; returns
    // when the capture has returned. The press arrives as WM_KEYDOWN at the field while this thread
    // pumps messages, and the capture then holds this thread until the release.
    void capture(WORD vk) {
        panel.field().focus();
        ASSERT_TRUE(support::wait_until([&] { return GetFocus() == hwnd_of(panel.field()); }, 5000ms));
        std::atomic<bool> released{false};
        std::thread finger([&] {
            support::key_down(vk);
            if (support::wait_until([] { return platform::key_event_awaited(); }, 5000ms)) {
                support::key_up(vk);
                released = true;
            } else {
                support::key_up(vk);
            }
        });
        // The capture ends by moving the focus away from the field.
        const bool done = support::wait_until(
            [&] {
                return released.load() && !platform::key_event_awaited() &&
                       GetFocus() != hwnd_of(panel.field());
            },
            5000ms);
        finger.join();
        ASSERT_TRUE(released.load()) << "the capture never waited for the key";
        ASSERT_TRUE(done);
    }

    hotkey_test::Panel panel{hotkey_test::Panel::Shown::yes};
};

TEST_F(Hotkey, ReleasingXTogglesWhileAnotherProgramHasTheFocusAndTheKeyStillReachesIt) {
    support::ClickTarget target;
    panel.give_target(target.hwnd());
    ASSERT_TRUE(bring_to_front(target.hwnd()));

    tap_then_cycle('X');
    EXPECT_TRUE(Store::flag.load());
    tap_then_cycle('X');
    EXPECT_FALSE(Store::flag.load());

    // The hook swallowed nothing: both presses and both releases reached the focused program.
    ASSERT_TRUE(target.log().wait_for_count(4, 5000ms));
    std::vector<UINT> keys;
    for (const support::ClickEntry& e : target.log().entries())
        if (e.wparam == 'X') keys.push_back(e.message);
    EXPECT_EQ(keys, (std::vector<UINT>{WM_KEYDOWN, WM_KEYUP, WM_KEYDOWN, WM_KEYUP}));
}

TEST_F(Hotkey, HoldingTheHotkeyDoesNothingUntilItsRelease) {
    support::ClickTarget target;
    panel.give_target(target.hwnd());
    ASSERT_TRUE(bring_to_front(target.hwnd()));

    const std::uint64_t before = platform::keyboard_hook_event_count();
    // A held key repeats its press.
    for (int i = 0; i < 5; ++i) {
        support::key_down('X');
        ASSERT_TRUE(hook_saw(before, i + 1));
        ASSERT_TRUE(method::hotkey_poll_cycle());
        EXPECT_FALSE(Store::flag.load());
        EXPECT_FALSE(Store::hwnd_tip->visible());
    }
    support::key_up('X');
    ASSERT_TRUE(hook_saw(before, 6));
    ASSERT_TRUE(method::hotkey_poll_cycle());
    EXPECT_TRUE(Store::flag.load());
}

TEST_F(Hotkey, WithoutATargetReleasingTheHotkeyShowsTheNoWindowTip) {
    support::ClickTarget other;
    ASSERT_TRUE(bring_to_front(other.hwnd()));
    tap_then_cycle('X');
    EXPECT_TRUE(Store::hwnd_tip->visible());
    EXPECT_FALSE(Store::flag.load());
}

TEST_F(Hotkey, CapturingF2MakesItTheHotkeyWithinOneCycleAndXNoLongerToggles) {
    panel.give_target(hotkey_test::hwnd_of(*panel.window));
    ASSERT_TRUE(bring_to_front(hwnd_of(*panel.window)));
    capture(VK_F2);
    EXPECT_EQ(panel.field().text(), L"F2");
    // The release that ended the capture was compared with X, the hotkey still in force.
    EXPECT_FALSE(Store::on_release_callback_flag.load());
    EXPECT_EQ(*method::hotkey_in_force(), L"X");
    ASSERT_TRUE(method::hotkey_poll_cycle());
    EXPECT_EQ(*method::hotkey_in_force(), L"F2");
    EXPECT_FALSE(Store::flag.load());

    tap_then_cycle('X');
    EXPECT_FALSE(Store::flag.load());
    tap_then_cycle(VK_F2);
    EXPECT_TRUE(Store::flag.load());
    tap_then_cycle(VK_F2);
    EXPECT_FALSE(Store::flag.load());
}

TEST_F(Hotkey, CapturingTheHotkeyInForceRaisesAStartRequest) {
    panel.give_target(hotkey_test::hwnd_of(*panel.window));
    ASSERT_TRUE(bring_to_front(hwnd_of(*panel.window)));
    capture('X');
    EXPECT_EQ(panel.field().text(), L"X");
    EXPECT_TRUE(Store::on_release_callback_flag.load());
    ASSERT_TRUE(method::hotkey_poll_cycle());
    EXPECT_TRUE(Store::flag.load());
}

TEST_F(Hotkey, CapturingAnotherKeyWithdrawsAPendingRequest) {
    ASSERT_TRUE(bring_to_front(hwnd_of(*panel.window)));
    method::on_release_callback(L"X");
    ASSERT_TRUE(Store::on_release_callback_flag.load());
    capture('Q');
    EXPECT_EQ(panel.field().text(), L"Q");
    EXPECT_FALSE(Store::on_release_callback_flag.load());
    ASSERT_TRUE(method::hotkey_poll_cycle());
    EXPECT_FALSE(Store::hwnd_tip->visible());
    EXPECT_FALSE(Store::flag.load());
}

} // namespace
