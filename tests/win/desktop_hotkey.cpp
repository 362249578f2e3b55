// The hotkey with real keys: injected releases through the global hook while another program has the
// focus, holding a key, and the key capture of the hotkey field.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Project/method/click_engine.h"
#include "Project/method/hotkey.h"
#include "Project/platform/keyboard_hook.h"
#include "Project/platform/period_timer.h"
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

// The watcher's cycles on a thread of their own, every 10 ms, as the program runs them; the test's
// thread is the GUI thread and serves their hand-overs while it pumps.
class RunningWatcher {
  public:
    RunningWatcher()
        : thread_([this] {
              platform::period_timer timer;
              while (!stop_.load()) {
                  if (!method::hotkey_poll_cycle()) break;
                  ++cycles_;
                  timer.wait(10ms);
              }
              done_ = true;
          }) {}
    ~RunningWatcher() {
        stop_ = true;
        support::wait_until([&] { return done_.load(); }, 5000ms);
        thread_.join();
    }
    // Pumps until the watcher has run n more whole cycles.
    bool cycles(int n) {
        const int until = cycles_.load() + n + 1;
        return support::wait_until([&] { return cycles_.load() >= until; }, 5000ms);
    }

  private:
    std::atomic<bool> stop_{false}, done_{false};
    std::atomic<int> cycles_{0};
    std::thread thread_;
};

// How a key comes to the focused hotkey field, as real machines send it.
struct Press {
    const char* what;
    WORD vk;
    void (*send)(HWND field, WORD vk);
    const wchar_t* field_text;
    bool starts_clicking;
};

void PrintTo(const Press& press, std::ostream* out) {
    *out << press.what;
}

void press_then_release(HWND, WORD vk) {
    support::key_down(vk);
    if (support::wait_until([] { return platform::key_event_awaited(); }, 5000ms))
        support::key_up(vk);
    else
        support::key_up(vk);
}

// Held a little long: the keyboard repeats the press before the release.
void hold_with_repeats(HWND, WORD vk) {
    support::key_down(vk);
    support::wait_until([] { return platform::key_event_awaited(); }, 5000ms);
    // The hold itself is the input: half a second, with a repeated press every 50 ms as a keyboard
    // sends them, while the watcher goes on with its cycles.
    for (int i = 0; i < 10; ++i) {
        std::this_thread::sleep_for(50ms);
        support::key_down(vk);
    }
    support::key_up(vk);
}

// Press and release in one SendInput: both pass the hook before the field sees the press.
void press_and_release_together(HWND, WORD vk) {
    support::tap(vk);
}

// A key-down message with no key behind it.
void post_key_down(HWND field, WORD vk) {
    const LPARAM bits = 1 | (static_cast<LPARAM>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC)) << 16);
    PostMessageW(field, WM_KEYDOWN, vk, bits);
}

class Capture : public Hotkey, public ::testing::WithParamInterface<Press> {};

TEST_P(Capture, NamesTheKeyPressedInTheFieldAndTheWindowAnswersAtOnce) {
    const Press& press = GetParam();
    HWND main = hwnd_of(*panel.window);
    panel.give_target(main);
    ASSERT_TRUE(bring_to_front(main));
    panel.field().focus();
    ASSERT_TRUE(support::wait_until([&] { return GetFocus() == hwnd_of(panel.field()); }, 5000ms));
    RunningWatcher watcher;
    ASSERT_TRUE(watcher.cycles(1));

    std::atomic<bool> sent{false}, answered{false};
    std::thread finger([&] {
        press.send(hwnd_of(panel.field()), press.vk);
        DWORD_PTR result = 0;
        answered = SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &result) != 0;
        sent = true;
    });
    support::must_return(press.what, 5000ms, [&] {
        // The capture ends by moving the focus away from the field.
        EXPECT_TRUE(support::wait_until(
            [&] {
                return sent.load() && !platform::key_event_awaited() && GetFocus() != hwnd_of(panel.field());
            },
            4000ms));
        finger.join();
        ASSERT_TRUE(watcher.cycles(2));
    });
    EXPECT_TRUE(answered.load()) << "the window did not answer within a second of the key's release";
    EXPECT_EQ(panel.field().text(), press.field_text);
    EXPECT_EQ(Store::flag.load(), press.starts_clicking);
    EXPECT_EQ(*method::hotkey_in_force(), press.field_text);
}

std::string press_name(const testing::TestParamInfo<Press>& info) {
    static const char* const names[] = {"HeldWithRepeats", "PressAndReleaseInOneSendInput", "PostedKeyDown",
                                        "TheHotkeyInForce"};
    return names[info.index];
}

INSTANTIATE_TEST_SUITE_P(
    Keys, Capture,
    testing::Values(Press{"the capture of F2 held with repeated presses", VK_F2, hold_with_repeats, L"F2",
                          false},
                    Press{"the capture of F2 pressed and released in one SendInput", VK_F2,
                          press_and_release_together, L"F2", false},
                    Press{"the capture of a posted F2 key-down", VK_F2, post_key_down, L"F2", false},
                    Press{"the capture of the hotkey in force", 'X', press_then_release, L"X", true}),
    press_name);

} // namespace
