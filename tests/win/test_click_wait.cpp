// The wait between two clicks: never shorter than asked, nothing for nothing, and waits too long for
// any timer are waited out rather than cut short; a run with such an interval clicks once and waits. The
// sender's own wait: a target that answers at once is waited for awake, one that takes long is asked
// whether it is still the window clicked; a run whose target hangs or ends in a release still ends at
// a stop.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "Project/method/click_engine.h"
#include "Project/platform/mouse_message.h"
#include "Project/platform/precise_wait.h"
#include "Project/src/globals/store.h"
#include "tests/win/support/support.h"

namespace {

using namespace std::chrono_literals;

double elapsed_since(std::int64_t start) {
    return static_cast<double>(platform::performance_counter() - start) /
           static_cast<double>(platform::performance_frequency());
}

class ShortWait : public testing::TestWithParam<double> {};

TEST_P(ShortWait, NeverEndsEarly) {
    const double seconds = GetParam();
    platform::precise_waiter waiter;
    // Repeated, so that the waiter's learned margin takes part, as in a run.
    for (int i = 0; i < 20; ++i) {
        const std::int64_t start = platform::performance_counter();
        waiter.wait(seconds);
        EXPECT_GE(elapsed_since(start), seconds) << "round " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Durations, ShortWait, testing::Values(1e-6, 1e-5, 1e-4, 5e-4, 1e-3, 2.5e-3, 0.02));

TEST(NoWait, ZeroNegativeAndNotANumberReturnAtOnce) {
    platform::precise_waiter waiter;
    for (double seconds : {0.0, -0.0, -1.0, -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()}) {
        const std::int64_t start = platform::performance_counter();
        waiter.wait(seconds);
        EXPECT_LT(elapsed_since(start), 0.5) << seconds;
    }
}

// Longer than one timer step, past what 100-nanosecond units or counter ticks can hold, and endless.
const double long_waits[] = {4000.0,
                             1e7,
                             1e12,
                             1e18,
                             1e300,
                             std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::infinity()};

TEST(LongWait, IsWaitedOutNotCutShort) {
    std::vector<std::shared_ptr<std::atomic<bool>>> returned;
    for (double seconds : long_waits) {
        auto done = std::make_shared<std::atomic<bool>>(false);
        returned.push_back(done);
        // These threads wait for ever; the process ends them.
        std::thread([seconds, done] {
            platform::precise_waiter waiter;
            waiter.wait(seconds);
            done->store(true);
        }).detach();
    }
    // A wait that overflows returns at once; none may return while we look.
    const bool any = support::wait_until(
        [&] {
            for (const auto& done : returned)
                if (done->load()) return true;
            return false;
        },
        500ms);
    EXPECT_FALSE(any);
    for (std::size_t i = 0; i < returned.size(); ++i)
        EXPECT_FALSE(returned[i]->load()) << long_waits[i];
}

// The wait that also looks for sent messages ends when one is sent to its thread, with true, and
// otherwise when its time has passed, with false. Sent again and again until the wait has ended, since
// the first may come before the wait begins.
TEST(WaitOrSentMessage, EndsWithTrueWhenAMessageIsSentToTheThreadAndWithFalseWhenTheTimeHasPassed) {
    platform::precise_waiter waiter;
    EXPECT_FALSE(waiter.wait_or_sent_message(0.02)) << "no message was sent";
    const HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                        GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    std::atomic<bool> ended{false};
    std::thread sender([&] {
        support::wait_until(
            [&] {
                SendNotifyMessageW(window, WM_NULL, 0, 0);
                return ended.load();
            },
            10000ms);
    });
    const std::int64_t start = platform::performance_counter();
    const bool woke = waiter.wait_or_sent_message(5.0);
    const double waited = elapsed_since(start);
    ended = true;
    sender.join();
    support::pump_messages();
    DestroyWindow(window);
    EXPECT_TRUE(woke) << "the wait went on for its " << waited << " s although messages were sent";
    EXPECT_LT(waited, 2.5);
}

// Waking for an answer costs about a tenth of a pair under Wine: a send looks for the answer awake first.
TEST(Sender, ATargetThatAnswersAtOnceIsWaitedForWithoutSleeping) {
    support::ClickTarget target;
    platform::mouse_sender sender;
    const HWND window = target.hwnd();
    auto pair = [&] {
        EXPECT_EQ(sender.send(window, platform::mouse_button::left, platform::button_action::press),
                  platform::send_result::handled);
        EXPECT_EQ(sender.send(window, platform::mouse_button::left, platform::button_action::release),
                  platform::send_result::handled);
    };
    // A target's first messages are slow to handle.
    for (int i = 0; i < 50; ++i)
        pair();
    const std::uint64_t slept_before = sender.sleeping_waits();
    const std::uint64_t awake_before = sender.answered_awake();
    constexpr int pairs = 100;
    for (int i = 0; i < pairs; ++i)
        pair();
    // A send that slept at once would find no answer awake; a busy machine (the test command runs
    // many programs at a time) keeps many an answer beyond the first millisecond, as it keeps the
    // target from running, but not nearly all: seen, 130 sleeping waits in 200 sends beside four builds.
    const std::uint64_t awake = sender.answered_awake() - awake_before;
    EXPECT_GE(awake, static_cast<std::uint64_t>(2 * pairs / 10))
        << "of " << 2 * pairs << " sends, " << awake << " found their answer awake; the sends slept "
        << sender.sleeping_waits() - slept_before << " times";
}

// While a press is handled the sender asks, now and then, whether the window is still the one being
// clicked: of the window the press went to, a child control as much as a top-level window. While the
// answer is yes, the wait lasts as long as the handling.
struct StillClickedQuestion {
    static inline std::atomic<HWND> clicked{nullptr};
    static inline std::atomic<int> asked{0};
    static inline std::atomic<int> asked_of_another{0};
    static inline std::atomic<HWND> another{nullptr};

    static bool still_clicked(HWND window) noexcept {
        ++asked;
        if (window != clicked.load()) {
            ++asked_of_another;
            another = window;
        }
        return window == clicked.load();
    }
};

TEST(Sender, WhileAPressIsHandledItAsksOfThatWindowWhetherItIsStillTheOneClicked) {
    using Question = StillClickedQuestion;
    support::ClickTargetOptions options;
    options.child = true;
    options.press_loop = 300ms;
    support::ClickTarget target(options);
    Question::clicked = target.child();
    Question::asked = 0;
    Question::asked_of_another = 0;
    platform::mouse_sender sender(&Question::still_clicked);
    EXPECT_EQ(sender.send(target.child(), platform::mouse_button::left, platform::button_action::press),
              platform::send_result::handled);
    EXPECT_GT(Question::asked.load(), 0) << "a handling of 0.3 s was waited for without the question";
    EXPECT_EQ(Question::asked_of_another.load(), 0)
        << "asked of " << Question::another.load() << " (" << support::class_name(Question::another.load())
        << ") instead of the child";
    EXPECT_EQ(sender.send(target.child(), platform::mouse_button::left, platform::button_action::release),
              platform::send_result::handled);
}

// A program whose other window holds the mouse while the target's thread is busy: the user has just
// clicked a button of that program, which keeps the capture until it takes the real release, and the
// press sent to the target waits in the queue meanwhile. That capture is no loop of the target's
// waiting for the button: the window that holds it gets no release from the sender, and the target's
// press and release arrive as sent.
struct BusyWithAnotherWindowsCapture {
    static inline std::atomic<int> releases_to_holder{0};
    static inline std::atomic<int> target_messages{0};

    static LRESULT CALLBACK target_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
        if (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP) ++target_messages;
        return DefWindowProcW(window, message, wparam, lparam);
    }
    static LRESULT CALLBACK holder_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
        if (message == WM_LBUTTONUP) ++releases_to_holder;
        return DefWindowProcW(window, message, wparam, lparam);
    }
};

TEST(Sender, AnotherWindowOfTheTargetsThreadHoldingTheMouseGetsNoRelease) {
    using Fixture = BusyWithAnotherWindowsCapture;
    Fixture::releases_to_holder = 0;
    Fixture::target_messages = 0;
    std::atomic<HWND> target{nullptr};
    std::atomic<DWORD> thread_id{0};
    std::thread owner([&] {
        const HINSTANCE instance = GetModuleHandleW(nullptr);
        for (const auto& [name, procedure] :
             {std::pair{L"KestrovaBusyTarget", &Fixture::target_procedure},
              std::pair{L"KestrovaCaptureHolder", &Fixture::holder_procedure}}) {
            WNDCLASSW c{};
            c.lpfnWndProc = procedure;
            c.hInstance = instance;
            c.lpszClassName = name;
            RegisterClassW(&c);
        }
        HWND made = CreateWindowExW(0, L"KestrovaBusyTarget", L"target", WS_POPUP, 0, 0, 50, 50, nullptr,
                                    nullptr, instance, nullptr);
        HWND holder = CreateWindowExW(0, L"KestrovaCaptureHolder", L"holder", WS_POPUP, 60, 0, 50, 50,
                                      nullptr, nullptr, instance, nullptr);
        SetCapture(holder);
        thread_id = GetCurrentThreadId();
        target = made;
        // Busy for a while, as a program drawing its pressed button is, and then taking messages.
        Sleep(300);
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0)
            DispatchMessageW(&msg);
        DestroyWindow(holder);
        DestroyWindow(made);
    });
    ASSERT_TRUE(support::wait_until([&] { return target.load() != nullptr; }, 5s));
    {
        platform::mouse_sender sender;
        const HWND window = target.load();
        EXPECT_EQ(sender.send(window, platform::mouse_button::left, platform::button_action::press),
                  platform::send_result::handled);
        EXPECT_EQ(sender.send(window, platform::mouse_button::left, platform::button_action::release),
                  platform::send_result::handled);
    }
    // Whatever was posted to the holder has been taken once a message posted after it has.
    ASSERT_TRUE(PostThreadMessageW(thread_id, WM_QUIT, 0, 0));
    owner.join();
    EXPECT_EQ(Fixture::releases_to_holder.load(), 0) << "the window that held the mouse was given a release";
    EXPECT_EQ(Fixture::target_messages.load(), 2);
}

// A stop ends a run after the pair under way; a target that hangs in that pair's release, or ends its
// process there, ends the pair too: the system counts the one as hung after about 5 seconds, and the
// other's window is gone.
class TroubleInTheRelease : public testing::TestWithParam<support::ClickTargetOptions::FirstRelease> {};

TEST_P(TroubleInTheRelease, DoesNotKeepAStoppedRunFromEnding) {
    support::ClickTargetOptions options;
    options.first_release = GetParam();
    auto target = std::make_shared<support::ClickTarget>(options);
    Store::hwnd = target->hwnd();
    Store::flag = true;
    auto returned = std::make_shared<std::atomic<bool>>(false);
    // Detached: a loop that never returns would hold the test for ever.
    std::thread([returned] {
        method::do_left_click(0.05);
        returned->store(true);
    }).detach();
    ASSERT_TRUE(target->log().wait_for_count(2, 5s));
    Store::flag = false;
    // The system's 5 seconds, and a margin for a busy machine.
    EXPECT_TRUE(support::wait_until([&] { return returned->load(); }, 5000ms + 3s))
        << "the run went on waiting for the release";
    EXPECT_EQ(target->log().count(), 2u);
    target->process().terminate();
}

INSTANTIATE_TEST_SUITE_P(Cases, TroubleInTheRelease,
                         testing::Values(support::ClickTargetOptions::FirstRelease::hang,
                                         support::ClickTargetOptions::FirstRelease::exit),
                         [](const testing::TestParamInfo<support::ClickTargetOptions::FirstRelease>& info) {
                             return info.param == support::ClickTargetOptions::FirstRelease::hang
                                        ? "Hangs"
                                        : "EndsItsProcess";
                         });

TEST(LongInterval, ARunClicksOnceAndThenWaits) {
    std::vector<std::unique_ptr<support::ClickTarget>> targets;
    Store::flag = true;
    for (double seconds : {1e7, 1e12, 1e300}) {
        targets.push_back(std::make_unique<support::ClickTarget>());
        Store::hwnd = targets.back()->hwnd();
        // The loop of a run that never sees its next pair; it holds its thread as the worker's would.
        std::thread([seconds] { method::do_left_click(seconds); }).detach();
        ASSERT_TRUE(targets.back()->log().wait_for_count(2, 5s)) << seconds;
    }
    // Looking a while longer: a wait that ended early would send the next pair now.
    support::wait_until([] { return false; }, 500ms);
    for (auto& target : targets)
        EXPECT_EQ(target->log().count(), 2u);
}

} // namespace
