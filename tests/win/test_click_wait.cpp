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

namespace platform {
// Named in failures rather than shown as bytes.
void PrintTo(send_result result, std::ostream* os) {
    static constexpr const char* names[] = {"handled", "released", "gone", "refused", "hung", "left"};
    *os << names[static_cast<int>(result)];
}
} // namespace platform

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
        support::register_window_class(L"KestrovaBusyTarget", &Fixture::target_procedure);
        support::register_window_class(L"KestrovaCaptureHolder", &Fixture::holder_procedure);
        HWND made = CreateWindowExW(0, L"KestrovaBusyTarget", L"target", WS_POPUP, 0, 0, 50, 50, nullptr,
                                    nullptr, instance, nullptr);
        HWND holder = CreateWindowExW(0, L"KestrovaCaptureHolder", L"holder", WS_POPUP, 60, 0, 50, 50,
                                      nullptr, nullptr, instance, nullptr);
        SetCapture(holder);
        thread_id = GetCurrentThreadId();
        target = made;
        // Busy for a while, as a program drawing its pressed button is, and then taking messages.
        Sleep(300);
        support::run_messages_until_quit();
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

// Press handlers as controls have them, each on a thread of its own, and what the sender must give each.
// The release of a press that waits for the button comes posted, taken from the queue by the press's own
// loop; every other release comes sent, after the press has been handled.
enum class PressHandler {
    captures_and_works, // takes the capture, works 30 ms taking no message, returns (a combo box, a slider)
    waits_for_button,   // takes the capture and loops until a button-up comes (a list view's press)
    opens_move_loop,    // starts a move loop on its own window (WM_SYSCOMMAND, SC_MOVE)
    child_waits,        // gives the capture to its child and loops until the child has its button-up
    loops_with_child_holding_capture, // the child holds the capture already (the user's click in it);
                                      // the press runs a message loop of 300 ms and touches no capture
};

struct PressFixture {
    static inline PressHandler handler = PressHandler::captures_and_works;
    static inline std::chrono::milliseconds delay_before_loop{0}; // before waits_for_button's capture
    static inline HWND child = nullptr;
    // Button-ups that reached each window's procedure, how many of them came sent, and their codes.
    static inline std::atomic<int> parent_releases{0};
    static inline std::atomic<int> parent_sent_releases{0};
    static inline std::atomic<int> child_releases{0};
    static inline std::atomic<bool> loop_open{false};
    static inline std::atomic<bool> loop_ended_by_release{false};
    // Button-ups a loop took from the queue itself: their wParam and lParam.
    static inline std::atomic<int> taken_by_loop{0};
    static inline std::atomic<WPARAM> taken_wparam{0};
    static inline std::atomic<LPARAM> taken_lparam{-1};

    static void reset() {
        parent_releases = 0;
        parent_sent_releases = 0;
        child_releases = 0;
        loop_open = false;
        loop_ended_by_release = false;
        taken_by_loop = 0;
        taken_wparam = 0;
        taken_lparam = -1;
    }

    // Runs messages until done says so of one (which it is then given alone) or milliseconds have
    // passed; true when done said so.
    template <class Done> static bool loop(Done done, ULONGLONG milliseconds = 3000) {
        const ULONGLONG give_up = GetTickCount64() + milliseconds;
        MSG msg;
        while (GetTickCount64() < give_up) {
            if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                MsgWaitForMultipleObjectsEx(0, nullptr, 5, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
                continue;
            }
            if (done(msg)) return true;
            DispatchMessageW(&msg);
        }
        return false;
    }

    static void press(HWND window) {
        switch (handler) {
        case PressHandler::captures_and_works:
            SetCapture(window);
            Sleep(30);
            break;
        case PressHandler::waits_for_button:
            Sleep(static_cast<DWORD>(delay_before_loop.count()));
            SetCapture(window);
            loop_open = true;
            loop_ended_by_release = loop([](const MSG& msg) {
                if (msg.message != WM_LBUTTONUP) return false;
                ++taken_by_loop;
                taken_wparam = msg.wParam;
                taken_lparam = msg.lParam;
                return true;
            });
            loop_open = false;
            ReleaseCapture();
            break;
        case PressHandler::opens_move_loop:
            loop_open = true;
            // The keyboard's move, which a click or Enter or Escape ends; the mouse's needs the button held.
            DefWindowProcW(window, WM_SYSCOMMAND, SC_MOVE, 0);
            loop_open = false;
            break;
        case PressHandler::child_waits:
            SetCapture(child);
            loop_open = true;
            loop_ended_by_release = loop([](const MSG& msg) {
                if (msg.message != WM_LBUTTONUP || msg.hwnd != child) return false;
                DispatchMessageW(&msg);
                return true;
            });
            loop_open = false;
            ReleaseCapture();
            break;
        case PressHandler::loops_with_child_holding_capture:
            loop_open = true;
            loop([](const MSG&) { return false; }, 300);
            loop_open = false;
            break;
        }
    }

    static LRESULT CALLBACK parent_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
        if (message == WM_LBUTTONDOWN) {
            press(window);
            return 0;
        }
        if (message == WM_LBUTTONUP) {
            ++parent_releases;
            if (InSendMessage()) ++parent_sent_releases;
            return 0;
        }
        return DefWindowProcW(window, message, wparam, lparam);
    }
    static LRESULT CALLBACK child_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
        if (message == WM_LBUTTONUP) {
            ++child_releases;
            return 0;
        }
        return DefWindowProcW(window, message, wparam, lparam);
    }
};

// The fixture's windows on a thread of their own, as a target's are; the thread ends with the object.
class PressTarget {
  public:
    explicit PressTarget(PressHandler handler) {
        PressFixture::handler = handler;
        PressFixture::reset();
        thread_ = std::thread([this] { run(); });
        support::wait_until([&] { return parent_.load() != nullptr; }, 5s);
    }
    ~PressTarget() {
        PostThreadMessageW(thread_id_, WM_QUIT, 0, 0);
        thread_.join();
    }
    HWND parent() const { return parent_.load(); }
    // Ends a move loop as the keyboard would.
    void escape() const { PostMessageW(parent(), WM_KEYDOWN, VK_ESCAPE, 0); }

  private:
    void run() {
        const HINSTANCE instance = GetModuleHandleW(nullptr);
        support::register_window_class(L"KestrovaPressParent", &PressFixture::parent_procedure);
        support::register_window_class(L"KestrovaPressChild", &PressFixture::child_procedure);
        HWND parent =
            CreateWindowExW(0, L"KestrovaPressParent", L"press target", WS_POPUP | WS_CAPTION | WS_VISIBLE,
                            700, 600, 120, 80, nullptr, nullptr, instance, nullptr);
        PressFixture::child = CreateWindowExW(0, L"KestrovaPressChild", L"", WS_CHILD | WS_VISIBLE, 10, 10,
                                              40, 30, parent, nullptr, instance, nullptr);
        if (PressFixture::handler == PressHandler::loops_with_child_holding_capture)
            SetCapture(PressFixture::child);
        thread_id_ = GetCurrentThreadId();
        parent_ = parent;
        support::run_messages_until_quit();
        DestroyWindow(parent);
    }
    std::thread thread_;
    std::atomic<DWORD> thread_id_{0};
    std::atomic<HWND> parent_{nullptr};
};

struct PressCase {
    const char* name;
    PressHandler handler;
    platform::send_result press_result;
    int parent_releases, parent_sent_releases, child_releases, taken_by_loop;
};

void PrintTo(const PressCase& c, std::ostream* os) {
    *os << c.name;
}

class PressHandlers : public testing::TestWithParam<PressCase> {};

TEST_P(PressHandlers, GetTheirReleaseSentOrPostedAsTheirHandlingNeedsAndOnlyOnce) {
    using platform::button_action;
    using platform::mouse_button;
    using platform::send_result;
    const PressCase& c = GetParam();
    PressTarget target(c.handler);
    ASSERT_NE(target.parent(), nullptr);
    send_result press = send_result::gone;
    std::atomic<bool> pressed{false};
    // The sender on a thread of its own, so that a move loop can be looked at while the press waits.
    std::thread worker([&] {
        platform::mouse_sender own;
        press = own.send(target.parent(), mouse_button::left, button_action::press);
        if (press == send_result::handled)
            own.send(target.parent(), mouse_button::left, button_action::release);
        pressed = true;
    });
    if (c.handler == PressHandler::opens_move_loop) {
        // Long enough for many of the sender's looks: the loop must still be open, with no release.
        const bool ended = support::wait_until([&] { return pressed.load(); }, 400ms);
        EXPECT_FALSE(ended) << "the move loop ended before it was ended: a release was given to it";
        EXPECT_TRUE(PressFixture::loop_open.load()) << "the press opened no move loop";
        target.escape();
    }
    ASSERT_TRUE(support::wait_until([&] { return pressed.load(); }, 5s));
    worker.join();
    if (c.handler == PressHandler::waits_for_button || c.handler == PressHandler::child_waits) {
        EXPECT_TRUE(PressFixture::loop_ended_by_release.load()) << "the press's loop waited in vain";
    }
    EXPECT_EQ(press, c.press_result);
    EXPECT_EQ(PressFixture::parent_releases.load(), c.parent_releases) << "button-ups at the pressed window";
    EXPECT_EQ(PressFixture::parent_sent_releases.load(), c.parent_sent_releases)
        << "of them, sent ones (InSendMessage)";
    EXPECT_EQ(PressFixture::child_releases.load(), c.child_releases) << "button-ups at the child";
    EXPECT_EQ(PressFixture::taken_by_loop.load(), c.taken_by_loop) << "button-ups the press's loop took";
    if (c.taken_by_loop > 0) {
        // As the release of the table: the button's flag, the client origin.
        EXPECT_EQ(PressFixture::taken_wparam.load(), static_cast<WPARAM>(MK_LBUTTON))
            << "the posted release's wParam";
        EXPECT_EQ(PressFixture::taken_lparam.load(), 0) << "the posted release's lParam";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, PressHandlers,
                         testing::Values(PressCase{"CapturesAndWorks", PressHandler::captures_and_works,
                                                   platform::send_result::handled, 1, 1, 0, 0},
                                         PressCase{"WaitsForTheButton", PressHandler::waits_for_button,
                                                   platform::send_result::released, 0, 0, 0, 1},
                                         PressCase{"OpensAMoveLoop", PressHandler::opens_move_loop,
                                                   platform::send_result::handled, 1, 1, 0, 0},
                                         PressCase{"GivesTheCaptureToItsChild", PressHandler::child_waits,
                                                   platform::send_result::released, 0, 0, 1, 0},
                                         PressCase{"LoopsWhileTheChildHoldsTheUsersCapture",
                                                   PressHandler::loops_with_child_holding_capture,
                                                   platform::send_result::handled, 1, 1, 0, 0}),
                         [](const testing::TestParamInfo<PressCase>& info) { return info.param.name; });

// A press that begins to wait for the button only after the sender has stopped waiting for it (another
// window was picked): the waits between pairs give it its release, and when it has been handled it gets
// no second one.
TEST(PendingPress, ThatBeganToWaitForTheButtonGetsOneReleaseOnly) {
    using platform::button_action;
    using platform::mouse_button;
    using platform::send_result;
    PressTarget target(PressHandler::waits_for_button);
    ASSERT_NE(target.parent(), nullptr);
    // The loop begins a while after the press, when the sender, told at its first look that another
    // window is clicked now, has given up on the press.
    PressFixture::delay_before_loop = 30ms;
    platform::mouse_sender sender([](HWND) noexcept { return false; });
    EXPECT_EQ(sender.send(target.parent(), mouse_button::left, button_action::press), send_result::left);
    PressFixture::delay_before_loop = 0ms;
    ASSERT_TRUE(support::wait_until(
        [&] {
            sender.settle();
            return !sender.pending(target.parent());
        },
        5s))
        << "the press was never handled";
    // Whatever the sender does after it has been handled comes now.
    support::wait_until(
        [&] {
            sender.settle();
            return false;
        },
        200ms);
    EXPECT_TRUE(PressFixture::loop_ended_by_release.load());
    EXPECT_EQ(PressFixture::taken_by_loop.load() + PressFixture::parent_releases.load(), 1)
        << PressFixture::taken_by_loop.load() << " taken by the loop, "
        << PressFixture::parent_releases.load() << " at the window";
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
