// The hotkey watcher and the release callback, cycle by cycle, without the keyboard: the callback is
// called as the hook calls it, and the watcher's poll cycle is run on the GUI thread, where its
// hand-overs run at once. No hook is installed here, so keys of other tests never reach these.
#include <windows.h>

#include <gtest/gtest.h>

#include "tests/win/support/std_capture.h"

#include <cctype>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Project/method/click_engine.h"
#include "Project/method/hotkey.h"
#include "Project/src/module/background_click_group.h"
#include "Project/toolkit/internal.h"
#include "tests/win/support/support.h"
#include "tests/win/test_hotkey_panel.h"

namespace {

using namespace std::chrono_literals;
using hotkey_test::Panel;

class Watcher : public ::testing::Test {
  protected:
    void SetUp() override {
        // The first cycle reads the field, as the watcher's first read does.
        ASSERT_TRUE(method::hotkey_poll_cycle());
        ASSERT_TRUE(method::hotkey_in_force());
        ASSERT_EQ(*method::hotkey_in_force(), L"X");
    }
    Panel panel;
};

struct Sequence {
    const char* what;
    std::vector<std::wstring> releases; // all within one poll cycle
    bool toggles;
};

class Releases : public Watcher, public ::testing::WithParamInterface<Sequence> {};

// The last release before the watcher looks decides; a request is taken once.
TEST_P(Releases, WithinOneCycleGiveAtMostOneToggle) {
    panel.give_target(panel.window->handle());
    for (const bool running : {false, true}) {
        SCOPED_TRACE(running ? "while clicking runs" : "while clicking is stopped");
        if (running) method::cycle_click();
        ASSERT_EQ(Store::flag.load(), running);
        for (const std::wstring& name : GetParam().releases)
            method::on_release_callback(name);
        ASSERT_TRUE(method::hotkey_poll_cycle());
        EXPECT_EQ(Store::flag.load(), GetParam().toggles ? !running : running);
        EXPECT_FALSE(Store::on_release_callback_flag.load());
        // Nothing left over for the next cycle.
        ASSERT_TRUE(method::hotkey_poll_cycle());
        EXPECT_EQ(Store::flag.load(), GetParam().toggles ? !running : running);
        method::clear_cycle_click();
    }
}

INSTANTIATE_TEST_SUITE_P(Cycle, Releases,
                         testing::Values(Sequence{"none", {}, false}, Sequence{"hotkey", {L"X"}, true},
                                         Sequence{"hotkey twice", {L"X", L"X"}, true},
                                         Sequence{"hotkey then another", {L"X", L"Q"}, false},
                                         Sequence{"another then hotkey", {L"Q", L"X"}, true},
                                         Sequence{"hotkey then a key without a name", {L"X", L""}, false},
                                         Sequence{"a name that only begins like the hotkey", {L"XX"}, false},
                                         Sequence{"another key only", {L"F2"}, false}),
                         [](const testing::TestParamInfo<Sequence>& info) {
                             std::string name;
                             for (const char c : std::string(info.param.what))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

// Reads of the hotkey field, and whether each came from the field's own thread or was sent across.
WNDPROC field_procedure = nullptr;
std::atomic<int> reads{0}, sent_reads{0};
LRESULT CALLBACK count_reads(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_GETTEXT) {
        ++reads;
        if (InSendMessage()) ++sent_reads;
    }
    return CallWindowProcW(field_procedure, window, message, w, l);
}

// From its own thread the watcher runs no request itself: it is handed to the GUI thread, and the
// cycle returns once it has run there. The field's new text is in force without a read of the field.
TEST_F(Watcher, ACycleOnTheWatchersThreadRunsItsRequestOnTheGuiThreadAndReadsNoField) {
    field_procedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(panel.field().handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&count_reads)));
    reads = 0;
    sent_reads = 0;
    panel.var_hotkey().set(L"F2");
    method::on_release_callback(L"X");
    std::atomic<bool> done{false}, served{false};
    std::thread watcher([&] {
        served = method::hotkey_poll_cycle();
        // Everything the cycle handed over has run by now.
        EXPECT_TRUE(Store::hwnd_tip->visible());
        done = true;
    });
    EXPECT_TRUE(support::wait_until([&] { return done.load(); }, std::chrono::milliseconds(5000)));
    watcher.join();
    EXPECT_TRUE(served.load());
    EXPECT_EQ(reads.load(), 0);
    EXPECT_EQ(sent_reads.load(), 0);
    EXPECT_EQ(*method::hotkey_in_force(), L"F2");
}

// At rest the watcher's cycle wakes the window's thread not at all: cycles on the watcher's thread
// run to their end while the GUI thread takes no message, and a change of the field is in force
// after the next of them.
TEST_F(Watcher, CyclesWithoutARequestNeedNothingOfTheGuiThread) {
    std::atomic<int> cycles{0};
    std::atomic<bool> served{true};
    auto run_cycles = [&](int n) {
        const platform::unique_kernel_handle done(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        std::thread watcher([&] {
            for (int i = 0; i < n; ++i) {
                served = served && method::hotkey_poll_cycle();
                ++cycles;
            }
            SetEvent(done.get());
        });
        // This thread, the GUI thread, waits without taking any message.
        const bool ended = WaitForSingleObject(done.get(), 5000) == WAIT_OBJECT_0;
        // A watcher held up by a hand-over is let go, so that the test can end.
        if (!ended) support::wait_until([&] { return cycles.load() == n; }, std::chrono::milliseconds(5000));
        watcher.join();
        return ended;
    };
    EXPECT_TRUE(run_cycles(100)) << "the cycles waited for the GUI thread; " << cycles.load() << " ran";
    EXPECT_TRUE(served.load());
    panel.var_hotkey().set(L"F7");
    EXPECT_TRUE(run_cycles(1));
    EXPECT_EQ(*method::hotkey_in_force(), L"F7");
}

TEST_F(Watcher, EveryReleaseTurnsTheRequestOnOrOff) {
    method::on_release_callback(L"X");
    EXPECT_TRUE(Store::on_release_callback_flag.load());
    method::on_release_callback(L"Q");
    EXPECT_FALSE(Store::on_release_callback_flag.load());
}

TEST_F(Watcher, WithoutATargetTheHotkeyShowsTheNoWindowTip) {
    ASSERT_FALSE(Store::hwnd_tip->visible());
    method::on_release_callback(L"X");
    ASSERT_TRUE(method::hotkey_poll_cycle());
    EXPECT_TRUE(Store::hwnd_tip->visible());
    EXPECT_EQ(Store::hwnd_tip->text(), L"未获取到指定的窗口");
    EXPECT_FALSE(Store::flag.load());
}

TEST_F(Watcher, ABadIntervalShowsItsTipAndDoesNotStart) {
    panel.give_target(panel.window->handle());
    SetWindowTextW(Store::background_click_entry_var_time->handle(), L"abc");
    method::on_release_callback(L"X");
    ASSERT_TRUE(method::hotkey_poll_cycle());
    EXPECT_TRUE(Store::time_tip->visible());
    EXPECT_FALSE(Store::flag.load());
}

// The field's text is put in force, in upper case, by the next cycle and not before.
TEST_F(Watcher, TheFieldsTextIsInForceAfterTheNextCycle) {
    panel.var_hotkey().set(L"f2");
    method::on_release_callback(L"F2");
    EXPECT_FALSE(Store::on_release_callback_flag.load());
    ASSERT_TRUE(method::hotkey_poll_cycle());
    ASSERT_TRUE(method::hotkey_in_force());
    EXPECT_EQ(*method::hotkey_in_force(), L"F2");
    method::on_release_callback(L"F2");
    EXPECT_TRUE(Store::on_release_callback_flag.load());
    method::on_release_callback(L"X");
    EXPECT_FALSE(Store::on_release_callback_flag.load());
}

// An empty field never makes a nameless key the hotkey.
TEST_F(Watcher, AnEmptyFieldMatchesNoKey) {
    panel.var_hotkey().set(L"");
    ASSERT_TRUE(method::hotkey_poll_cycle());
    method::on_release_callback(L"");
    EXPECT_FALSE(Store::on_release_callback_flag.load());
}

TEST_F(Watcher, CaptureWhileClickingRunsKeepsTheFieldAndSaysWhy) {
    panel.give_target(panel.window->handle());
    method::cycle_click();
    ASSERT_TRUE(Store::flag.load());
    std::string out;
    {
        support::StdCapture capture(STD_OUTPUT_HANDLE);
        support::must_return("get_key_value while clicking runs", std::chrono::milliseconds(1000), [&] {
            module::get_key_value(panel.capture_builder(), toolkit::KeyPress{VK_F2});
        });
        out = capture.text();
    }
    EXPECT_EQ(out, "脚本启动中……\n");
    EXPECT_EQ(panel.field().text(), L"X");
    EXPECT_EQ(*method::hotkey_in_force(), L"X");
    EXPECT_TRUE(Store::flag.load());
}

// A refusal settles for 0.1 s: a press right after it is part of it, and once the GUI thread's timer
// has ended the settle, a press is refused again.
TEST_F(Watcher, ARefusalSettlesForAMomentAndThenRefusesAgain) {
    panel.give_target(panel.window->handle());
    method::cycle_click();
    ASSERT_TRUE(Store::flag.load());
    support::StdCapture capture(STD_OUTPUT_HANDLE);
    support::must_return("two presses while clicking runs", std::chrono::milliseconds(1000), [&] {
        module::get_key_value(panel.capture_builder(), toolkit::KeyPress{VK_F2});
        module::get_key_value(panel.capture_builder(), toolkit::KeyPress{VK_F2});
    });
    EXPECT_EQ(capture.text(), "脚本启动中……\n");
    std::string later;
    EXPECT_TRUE(support::wait_until(
        [&] {
            module::get_key_value(panel.capture_builder(), toolkit::KeyPress{VK_F2});
            later += capture.text();
            return !later.empty();
        },
        std::chrono::milliseconds(2000)));
    EXPECT_EQ(later, "脚本启动中……\n");
    EXPECT_EQ(panel.field().text(), L"X");
}

// The watcher stopped by the system at any point of changing the hotkey (pre-empted on a busy
// machine) must never hold up the release callback, which every key on the system waits for.
TEST(HotkeyInForce, TheReleaseCallbackNeverWaitsForAWatcherStoppedMidChange) {
    std::atomic<bool> stop{false};
    std::atomic<HANDLE> handle{nullptr};
    std::thread watcher([&] {
        handle = OpenThread(THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT, FALSE, GetCurrentThreadId());
        // Both texts fit in a string without allocation, so a stopped watcher holds no heap lock
        // that this test's own thread might need.
        for (bool f2 = false; !stop.load(); f2 = !f2)
            method::put_hotkey_in_force(f2 ? L"F2" : L"X");
    });
    // The callback's own thread, made before any stop: making a thread while the watcher is
    // stopped could wait for a lock the watcher holds.
    HANDLE go = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE returned = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    std::atomic<bool> quit{false};
    std::thread hook([&] {
        for (;;) {
            WaitForSingleObject(go, INFINITE);
            if (quit.load()) return;
            method::on_release_callback(L"X");
            method::on_release_callback(L"F2");
            SetEvent(returned);
        }
    });
    while (handle.load() == nullptr)
        std::this_thread::yield();
    constexpr int stops = 3000;
    int stalled = 0, suspended = 0;
    for (int i = 0; i < stops && stalled == 0; ++i) {
        if (SuspendThread(handle) == static_cast<DWORD>(-1)) break;
        ++suspended;
        // SuspendThread only asks; reading the context waits until the thread has stopped.
        CONTEXT context{};
        context.ContextFlags = CONTEXT_CONTROL;
        GetThreadContext(handle, &context);
        SetEvent(go);
        if (WaitForSingleObject(returned, 1000) != WAIT_OBJECT_0) ++stalled;
        ResumeThread(handle);
        if (stalled != 0) WaitForSingleObject(returned, INFINITE);
    }
    stop = true;
    watcher.join();
    quit = true;
    SetEvent(go);
    hook.join();
    CloseHandle(go);
    CloseHandle(returned);
    CloseHandle(handle);
    if (stalled == 0) {
        EXPECT_EQ(suspended, stops) << "the watcher could not be stopped";
    }
    EXPECT_EQ(stalled, 0)
        << "on_release_callback did not return within a second while the watcher was stopped";
}

// Windows refuses a post to a queue that holds 10,000 messages. A refused hand-over is tried again:
// the watcher's cycle runs once the GUI thread takes work again, and goes on.
TEST_F(Watcher, ARefusedHandOverIsTriedAgain) {
    method::on_release_callback(L"X");
    // Fills the GUI thread's queue where the system limits it; where it does not (Wine), the next
    // posts of the hand-over fail as they would.
    HWND sink = panel.window->handle();
    int queued = 0;
    while (queued < 10001 && PostMessageW(sink, WM_NULL, 0, 0))
        ++queued;
    const bool full = queued < 10001;
    if (!full) toolkit::detail::refuse_next_posts(3);
    std::atomic<bool> done{false}, served{false};
    std::thread watcher([&] {
        served = method::hotkey_poll_cycle();
        done = true;
    });
    // Ten thousand queued messages come first; on a machine running two whole test runs side by side
    // their dispatch alone took over five seconds. A hand-over that is never tried again never ends.
    EXPECT_TRUE(support::wait_until([&] { return done.load(); }, 30000ms)) << "the hand-over never ran";
    watcher.join();
    toolkit::detail::refuse_next_posts(0);
    EXPECT_TRUE(served.load()) << (full ? "a full queue" : "refused posts")
                               << " ended the watcher's hand-overs";
    EXPECT_TRUE(Store::hwnd_tip->visible());
}

} // namespace
