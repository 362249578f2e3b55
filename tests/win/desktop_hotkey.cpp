// The hotkey with real keys: injected releases through the global hook while another program has the
// focus, holding a key, and the key capture of the hotkey field.
#include <windows.h>
#include <imm.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Project/logic/utf8.h"
#include "Project/method/click_engine.h"
#include "Project/method/hotkey.h"
#include "Project/platform/keyboard_hook.h"
#include "Project/platform/period_timer.h"
#include "Project/src/module/background_click_group.h"
#include "tests/win/support/std_capture.h"
#include "tests/win/support/support.h"
#include "tests/win/test_hotkey_panel.h"

namespace {

using namespace std::chrono_literals;

// Waits until the hook has seen n more key events than `before`.
bool hook_saw(std::uint64_t before, std::uint64_t n) {
    return support::wait_until([&] { return platform::keyboard_hook_event_count() >= before + n; }, 5000ms);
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
    // The capture looks for the release every 10 ms: the focus leaves the field well within 300 ms
    // of it, which a look every second would not.
    void capture(WORD vk) {
        panel.field().focus();
        ASSERT_TRUE(support::wait_until([&] { return GetFocus() == panel.field().handle(); }, 5000ms));
        std::atomic<bool> released{false};
        std::atomic<std::chrono::steady_clock::time_point> released_at{};
        std::thread finger([&] {
            support::key_down(vk);
            if (support::wait_until([] { return platform::key_event_awaited(); }, 5000ms)) {
                released_at = std::chrono::steady_clock::now();
                support::key_up(vk);
                released = true;
            } else {
                support::key_up(vk);
            }
        });
        // The capture ends by moving the focus away from the field.
        std::chrono::steady_clock::time_point left_at{};
        const bool done = support::wait_until(
            [&] {
                if (!released.load() || platform::key_event_awaited() || GetFocus() == panel.field().handle())
                    return false;
                left_at = std::chrono::steady_clock::now();
                return true;
            },
            5000ms);
        finger.join();
        ASSERT_TRUE(released.load()) << "the capture never waited for the key";
        ASSERT_TRUE(done);
        EXPECT_LE(std::chrono::duration_cast<std::chrono::milliseconds>(left_at - released_at.load()).count(),
                  300)
            << "the focus left the field this many ms after the key's release";
    }

    hotkey_test::Panel panel{hotkey_test::Panel::Shown::yes};
};

TEST_F(Hotkey, ReleasingXTogglesWhileAnotherProgramHasTheFocusAndTheKeyStillReachesIt) {
    support::ClickTarget target;
    panel.give_target(target.hwnd());
    ASSERT_TRUE(support::bring_to_front(target.hwnd()));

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
    ASSERT_TRUE(support::bring_to_front(target.hwnd()));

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
    ASSERT_TRUE(support::bring_to_front(other.hwnd()));
    tap_then_cycle('X');
    EXPECT_TRUE(Store::hwnd_tip->visible());
    EXPECT_FALSE(Store::flag.load());
}

TEST_F(Hotkey, CapturingF2MakesItTheHotkeyWithinOneCycleAndXNoLongerToggles) {
    panel.give_target(panel.window->handle());
    ASSERT_TRUE(support::bring_to_front(panel.window->handle()));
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
    panel.give_target(panel.window->handle());
    ASSERT_TRUE(support::bring_to_front(panel.window->handle()));
    capture('X');
    EXPECT_EQ(panel.field().text(), L"X");
    EXPECT_TRUE(Store::on_release_callback_flag.load());
    ASSERT_TRUE(method::hotkey_poll_cycle());
    EXPECT_TRUE(Store::flag.load());
}

TEST_F(Hotkey, CapturingAnotherKeyWithdrawsAPendingRequest) {
    ASSERT_TRUE(support::bring_to_front(panel.window->handle()));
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
    bool held_before_focus = false; // already down, and repeating, when the field gets the focus
};

void PrintTo(const Press& press, std::ostream* out) {
    *out << press.what;
}

// For a key held already, the press is the keyboard's repeat of it.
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
    HWND main = panel.window->handle();
    panel.give_target(main);
    ASSERT_TRUE(support::bring_to_front(main));
    if (press.held_before_focus) {
        const std::uint64_t before = platform::keyboard_hook_event_count();
        support::key_down(press.vk);
        ASSERT_TRUE(hook_saw(before, 1));
    }
    panel.field().focus();
    ASSERT_TRUE(support::wait_until([&] { return GetFocus() == panel.field().handle(); }, 5000ms));
    RunningWatcher watcher;
    ASSERT_TRUE(watcher.cycles(1));

    std::atomic<bool> sent{false}, answered{false};
    std::thread finger([&] {
        press.send(panel.field().handle(), press.vk);
        DWORD_PTR result = 0;
        answered = SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &result) != 0;
        sent = true;
    });
    support::must_return(press.what, 5000ms, [&] {
        // The capture ends by moving the focus away from the field.
        EXPECT_TRUE(support::wait_until(
            [&] {
                return sent.load() && !platform::key_event_awaited() && GetFocus() != panel.field().handle();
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
    static const char* const names[] = {"HeldWithRepeats", "PressAndReleaseInOneSendInput",
                                        "PostedKeyDown",   "TheHotkeyInForce",
                                        "RightShift",      "RightCtrl",
                                        "Delete",          "HeldAndRepeatingBeforeTheFocus"};
    return names[info.index];
}

INSTANTIATE_TEST_SUITE_P(
    Keys, Capture,
    testing::Values(Press{"the capture of F2 held with repeated presses", VK_F2, hold_with_repeats, L"F2",
                          false},
                    Press{"the capture of F2 pressed and released in one SendInput", VK_F2,
                          press_and_release_together, L"F2", false},
                    Press{"the capture of a posted F2 key-down", VK_F2, post_key_down, L"F2", false},
                    Press{"the capture of the hotkey in force", 'X', press_then_release, L"X", true},
                    // The side of Shift is in its scan code, the side of Ctrl in the extended flag;
                    // Delete is an extended key.
                    Press{"the capture of the right Shift", VK_RSHIFT, press_then_release, L"SHIFT_R", false},
                    Press{"the capture of the right Ctrl", VK_RCONTROL, press_then_release, L"CTRL_R", false},
                    Press{"the capture of Delete", VK_DELETE, press_then_release, L"DELETE", false},
                    Press{"the capture of F2 held and repeating before the field has the focus", VK_F2,
                          press_then_release, L"F2", false, true}),
    press_name);

// Asks the main window every 20 ms, from a thread of its own, whether it answers within 100 ms, until
// stopped; counts the questions, and the longest run of them left unanswered one after another. A
// window that waits on its own thread leaves every question unanswered while it waits; a single late
// answer is the machine pausing the test's own thread for a moment.
class AnswerProbe {
  public:
    explicit AnswerProbe(HWND window)
        : stop_(CreateEventW(nullptr, TRUE, FALSE, nullptr)), thread_([this, window] {
              int run = 0;
              do {
                  DWORD_PTR result = 0;
                  if (SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 100, &result) == 0) {
                      ++run;
                      if (run > unanswered_.load()) unanswered_ = run;
                  } else {
                      run = 0;
                  }
                  ++asked_;
              } while (WaitForSingleObject(stop_.get(), 20) == WAIT_TIMEOUT);
          }) {}
    ~AnswerProbe() { stop(); }
    void stop() {
        SetEvent(stop_.get());
        if (thread_.joinable()) thread_.join();
    }
    int asked() const { return asked_.load(); }
    // The longest run of questions left unanswered one after another.
    int unanswered() const { return unanswered_.load(); }

  private:
    platform::unique_kernel_handle stop_;
    std::atomic<int> asked_{0}, unanswered_{0};
    std::thread thread_;
};

// Holds key in the focused field for hold while the window is asked all along whether it answers;
// returns once the key is let go and the capture has ended.
void hold_in_field(hotkey_test::Panel& panel, WORD vk, std::chrono::milliseconds hold, int& unanswered,
                   int& asked) {
    HWND field = panel.field().handle();
    panel.field().focus();
    ASSERT_TRUE(support::wait_until([&] { return GetFocus() == field; }, 5000ms));
    support::key_down(vk);
    ASSERT_TRUE(support::wait_until([] { return platform::key_event_awaited(); }, 5000ms))
        << "the capture never took the press";
    AnswerProbe probe(panel.window->handle());
    const auto until = std::chrono::steady_clock::now() + hold;
    // The test's thread is the GUI thread: it runs the window while the key is held.
    support::wait_until([&] { return std::chrono::steady_clock::now() >= until; }, hold + 1000ms);
    // However long the hold, the capture still waits for this key, in the field.
    EXPECT_TRUE(platform::key_event_awaited()) << "the capture stopped waiting while the key was held";
    EXPECT_EQ(GetFocus(), field) << "the capture left the field while the key was held";
    support::key_up(vk);
    EXPECT_TRUE(
        support::wait_until([&] { return !platform::key_event_awaited() && GetFocus() != field; }, 5000ms))
        << "the capture did not end";
    probe.stop();
    unanswered = probe.unanswered();
    asked = probe.asked();
}

TEST_F(Hotkey, AKeyHeldInTheFieldForThreeSecondsLeavesTheWindowAnsweringAndIsCapturedOnItsRelease) {
    ASSERT_TRUE(support::bring_to_front(panel.window->handle()));
    int unanswered = -1, asked = 0;
    ASSERT_NO_FATAL_FAILURE(hold_in_field(panel, VK_F2, 3000ms, unanswered, asked));
    EXPECT_GT(asked, 10);
    EXPECT_LE(unanswered, 1) << "messages unanswered one after another, of " << asked
                             << " sent while the key was held";
    EXPECT_EQ(panel.field().text(), L"F2");
    EXPECT_FALSE(Store::on_release_callback_flag.load());
    ASSERT_TRUE(method::hotkey_poll_cycle());
    EXPECT_EQ(*method::hotkey_in_force(), L"F2");
}

// The capture waits for the key's release however long it is held (here beyond the five seconds
// an earlier bound allowed), with the window answering all along.
TEST_F(Hotkey, AKeyHeldInTheFieldForSixSecondsIsStillCapturedOnItsRelease) {
    ASSERT_TRUE(support::bring_to_front(panel.window->handle()));
    int unanswered = -1, asked = 0;
    ASSERT_NO_FATAL_FAILURE(hold_in_field(panel, VK_F4, 6000ms, unanswered, asked));
    EXPECT_LE(unanswered, 1) << "messages unanswered one after another, of " << asked
                             << " sent while the key was held";
    EXPECT_EQ(panel.field().text(), L"F4");
    ASSERT_TRUE(method::hotkey_poll_cycle());
    EXPECT_EQ(*method::hotkey_in_force(), L"F4");
    EXPECT_FALSE(Store::flag.load());
}

// A capture settles for 0.1 s: a key pressed in the field within it (a macro tool's, a quick
// typist's) changes nothing while the settle lasts and is taken when it ends, as a wait would take
// it: pressed and released together, it is captured at once; held, its release ends the capture.
TEST_F(Hotkey, AKeyPressedWithinATenthOfASecondOfACaptureIsCapturedWhenTheSettleEnds) {
    ASSERT_TRUE(support::bring_to_front(panel.window->handle()));
    using clock = std::chrono::steady_clock;
    const struct {
        const char* how;
        WORD vk;
        bool held;
        const wchar_t* name;
    } cases[] = {
        {"pressed and released together", VK_F3, false, L"F3"},
        {"pressed and held", VK_F4, true, L"F4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // The press must be looked at within the settle; a machine that paused this test for longer
        // has shown nothing, and the round is made again.
        bool within = false;
        for (int round = 0; round < 3 && !within; ++round) {
            panel.var_hotkey().set(L"X");
            ASSERT_NO_FATAL_FAILURE(capture(VK_F2));
            const clock::time_point ended = clock::now();
            ASSERT_EQ(panel.field().text(), L"F2");
            // The user clicks into the field again and presses the next key at once.
            panel.field().focus();
            const std::uint64_t before = platform::keyboard_hook_event_count();
            support::key_down(c.vk);
            if (!c.held) support::key_up(c.vk);
            const bool seen = hook_saw(before, c.held ? 1 : 2);
            support::pump_messages();
            within = clock::now() - ended < 80ms;
            if (!within) {
                if (c.held) support::key_up(c.vk);
                support::wait_until([] { return !platform::key_event_awaited(); }, 2000ms);
                continue;
            }
            ASSERT_TRUE(seen) << "the hook never saw the key";
            // While the settle lasts nothing is captured.
            EXPECT_FALSE(platform::key_event_awaited())
                << "a press within the settle began a capture at once";
            EXPECT_EQ(panel.field().text(), L"F2") << "a press within the settle was captured at once";
            if (c.held) {
                // The kept press begins its capture when the settle ends; the held key's release ends it.
                EXPECT_TRUE(support::wait_until([] { return platform::key_event_awaited(); }, 2000ms))
                    << "the press kept through the settle never began a capture";
                EXPECT_EQ(panel.field().text(), L"F2") << "the held key was captured before its release";
                EXPECT_EQ(GetFocus(), panel.field().handle()) << "the capture of the held key left the field";
                support::key_up(c.vk);
            }
            clock::time_point captured_at{};
            EXPECT_TRUE(support::wait_until(
                [&] {
                    if (panel.field().text() != c.name || GetFocus() == panel.field().handle()) return false;
                    captured_at = clock::now();
                    return true;
                },
                2000ms))
                << "the key pressed within the settle was lost: the field shows "
                << logic::to_utf8(panel.field().text());
            if (captured_at != clock::time_point{})
                EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(captured_at - ended).count(),
                          90)
                    << "the key was captured before the settle ended";
            EXPECT_FALSE(platform::key_event_awaited());
        }
        EXPECT_TRUE(within) << "this machine never let a press follow a capture within 80 ms";
    }
}

// A key pressed in the field while clicking runs is refused, and the refusal's 0.1 s settle is a
// timer, not a wait: the window answers a question sent right after the key within the settle. A
// machine that paused this test for longer has shown nothing, and the round is made again.
TEST_F(Hotkey, ARefusalsSettleLeavesTheWindowAnswering) {
    HWND main = panel.window->handle();
    panel.give_target(main);
    ASSERT_TRUE(support::bring_to_front(main));
    method::cycle_click();
    ASSERT_TRUE(Store::flag.load());
    support::StdCapture capture(STD_OUTPUT_HANDLE);
    std::string written;
    long long fastest = -1;
    for (int round = 0; round < 3 && (fastest < 0 || fastest >= 80); ++round) {
        panel.field().focus();
        ASSERT_TRUE(support::wait_until([&] { return GetFocus() == panel.field().handle(); }, 5000ms));
        std::atomic<long long> answer_ms{-1};
        std::atomic<bool> done{false};
        std::thread finger([&] {
            const auto pressed = std::chrono::steady_clock::now();
            support::key_down(VK_F2);
            DWORD_PTR result = 0;
            if (SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_NORMAL, 2000, &result) != 0)
                answer_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - pressed)
                                .count();
            support::key_up(VK_F2);
            done = true;
        });
        EXPECT_TRUE(support::wait_until([&] { return done.load(); }, 5000ms));
        finger.join();
        ASSERT_GE(answer_ms.load(), 0) << "the window did not answer within 2 s";
        if (fastest < 0 || answer_ms.load() < fastest) fastest = answer_ms.load();
        // The next round begins once a press is refused again, after this settle.
        // The capture hands over what was written since the last look.
        auto lines = [&] {
            written += capture.text();
            return std::count(written.begin(), written.end(), '\n');
        };
        const auto before = lines();
        ASSERT_TRUE(support::wait_until(
            [&] {
                module::get_key_value(panel.capture_builder(), toolkit::KeyPress{VK_F2});
                return lines() > before;
            },
            5000ms));
    }
    EXPECT_LT(fastest, 80) << "ms from the refused key to the window's answer, at best of the rounds";
    written += capture.text();
    EXPECT_NE(written.find("脚本启动中……"), std::string::npos);
    EXPECT_EQ(panel.field().text(), L"X");
    EXPECT_TRUE(Store::flag.load());
}

// What an input method does to a key pressed in a field that has an input context: the key-down
// message carries VK_PROCESSKEY, with the real key's scan code and extended flag.
LRESULT CALLBACK as_an_input_method(int code, WPARAM removed, LPARAM data) {
    auto& message = *reinterpret_cast<MSG*>(data);
    if (code == HC_ACTION && removed == PM_REMOVE &&
        (message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN))
        message.wParam = VK_PROCESSKEY;
    return CallNextHookEx(nullptr, code, removed, data);
}

struct TakenKey {
    const char* what;
    WORD vk;
    const wchar_t* name;
};

void PrintTo(const TakenKey& key, std::ostream* out) {
    *out << key.what;
}

class InputMethod : public Hotkey, public ::testing::WithParamInterface<TakenKey> {};

// The right Ctrl and the right Alt differ from the left ones only by the extended flag, and Delete
// from the keypad's point by it too: the key an input method took is named from its scan code with
// the extended prefix.
TEST_P(InputMethod, TheFieldTakesNoInputMethodAndAKeyItTookIsNamedFromItsScanCode) {
    const TakenKey& key = GetParam();
    HWND field = panel.field().handle();
    // A key field has no input context: an input method composes nothing in it.
    HIMC context = ImmGetContext(field);
    EXPECT_EQ(context, nullptr);
    if (context != nullptr) ImmReleaseContext(field, context);

    panel.give_target(panel.window->handle());
    ASSERT_TRUE(support::bring_to_front(panel.window->handle()));
    platform::unique_hook hook(
        SetWindowsHookExW(WH_GETMESSAGE, as_an_input_method, nullptr, GetCurrentThreadId()));
    ASSERT_TRUE(hook);
    capture(key.vk);
    hook.reset();
    EXPECT_EQ(panel.field().text(), key.name);
    // The release compared with X raised no request; after the cycle the key is in force.
    EXPECT_FALSE(Store::on_release_callback_flag.load());
    ASSERT_TRUE(method::hotkey_poll_cycle());
    EXPECT_FALSE(Store::flag.load());
    EXPECT_EQ(*method::hotkey_in_force(), key.name);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, InputMethod,
    testing::Values(TakenKey{"F2", VK_F2, L"F2"}, TakenKey{"RightCtrl", VK_RCONTROL, L"CTRL_R"},
                    TakenKey{"RightAlt", VK_RMENU, L"ALT_R"}, TakenKey{"Delete", VK_DELETE, L"DELETE"}),
    [](const testing::TestParamInfo<TakenKey>& info) { return std::string(info.param.what); });

} // namespace
